// Small text helpers of the server (ASCII only: names, keys, extensions).
#pragma once

#include <string>
#include <string_view>

namespace server {

std::string lower(std::string_view s);
// Without blanks, tabs and line-end bytes at either end.
std::string_view trim_view(std::string_view s);

}  // namespace server
