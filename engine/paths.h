// File names resolved case-insensitively inside their folder. The desktop product
// runs on Windows and writes upper- or mixed-case names; a name that matches two
// files differing only in case is refused rather than guessed.
#pragma once

#include <optional>
#include <string>

#include "engine/settings.h"

namespace engine {

// The existing file `name` (a path: every component is matched ignoring case when
// the exact spelling does not exist). Relative names are tried in the default folder
// and then along the search path. nullopt when there is none; throws RtError when
// a component is ambiguous.
std::optional<std::string> find_existing(const Settings& settings, const std::string& name);

// Where a new file `name` goes: relative names in the default folder; folders that
// exist in another case are followed. The last component keeps the case it was
// given, unless a file of that name exists in another case: then that file.
std::string path_for_new(const Settings& settings, const std::string& name);

// `name` with ".dbf" added when its last component has no extension.
std::string with_default_extension(const std::string& name, const char* ext = ".dbf");

// The last component of a path, and everything before it ("" when none).
std::string base_name(const std::string& path);
std::string dir_name(const std::string& path);
// `name` inside the folder `dir` ("" for the working folder).
std::string join_path(const std::string& dir, const std::string& name);

}  // namespace engine
