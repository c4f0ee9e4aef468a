// A bad token as a message shows it, quoted.
#pragma once

#include <string>
#include <string_view>

namespace matchcount {

// A token quoted for a message: cut after kShown bytes with "...", and unprintable bytes, quotes
// and backslashes escaped as \xHH, \" and \\.
std::string quote(std::string_view text);

}  // namespace matchcount
