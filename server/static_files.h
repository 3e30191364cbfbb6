// Finding a served file inside its folder. Names are matched exactly first
// and then ignoring case, because the pages were written for a server on a
// case-blind file system; the file found must be a regular file that really
// lies inside the folder (a link leading out of it is not followed).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace server {

std::optional<std::string> resolve_served_file(const std::string &base,
                                               const std::vector<std::string> &segments);

}  // namespace server
