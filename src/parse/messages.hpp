// What a failed run says: the text of every message, after "matchcount: ".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "parse/reader.hpp"

namespace matchcount {

// A token quoted for a message: cut after kShown bytes with "...", and unprintable bytes, quotes
// and backslashes escaped.
std::string quote(std::string_view text);

// Why the read of the named item failed: result is anything but a number or the end. The reader
// counts its lines after lines_before others.
std::string bad_token(Reader& reader, Read result, std::string_view item,
                      std::uint64_t lines_before = 0);

std::string negative_length(Reader& reader);
std::string ended_before_length();
// The input ended after `given` of the `total` entries of the named list.
std::string ended_in_list(std::size_t given, std::size_t total, std::string_view list);
std::string read_error(int error);
std::string write_error(int error);
std::string out_of_memory();

// "entry K of the first list", for the entry numbered from 1.
std::string entry(std::size_t number, std::string_view list);

}  // namespace matchcount
