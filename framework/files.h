// File helpers of the framework: whole-file reads and case-insensitive names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace framework {

// The portal's files hold pay and social-security numbers: every file it creates
// (tables, indexes, exports, logs, documents, work tables) is readable by its owner and
// the installation's group only (0640), every folder 0750. The mode mask of the process,
// which every creation honours; set first thing by every program and by the server.
inline constexpr unsigned kFileModeMask = 027;
void use_portal_file_modes();

// The whole content of a regular file, or nothing when it cannot be opened or read,
// is not a regular file, or is larger than max_bytes.
std::optional<std::string> read_whole_file(const std::string& path, std::size_t max_bytes = SIZE_MAX);

// The path of `name` inside `folder` ("" = the working folder), matched ignoring
// the case of ASCII letters: the desktop product writes upper- or mixed-case names.
// An exact match wins; nothing when no entry matches.
std::optional<std::string> find_file_nocase(const std::string& folder, const std::string& name);

// The folder part of a path ("." when it has none).
std::string folder_of(const std::string& path);

}  // namespace framework
