// What a failed run of matchcount says: the text of every message, after "matchcount: ".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "parse/failure.hpp"

namespace matchcount {

// The message for a failure in reading the length or lists of `size` entries each.
std::string message(const Failure& failure, std::uint64_t size);

}  // namespace matchcount
