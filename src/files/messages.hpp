// What matchcount-files says: its usage, its version, and the text of every message.
#pragma once

#include <string>
#include <string_view>

#include "parse/failure.hpp"

namespace matchcount {

// The text of --help and of --version.
extern const std::string_view kFilesUsage;
std::string files_version();

// The message for a failure in reading the file `name`, after "matchcount-files: ".
std::string file_message(const Failure& failure, std::string_view name);

}  // namespace matchcount
