// The installation's own state: small files, one per key, in a folder outside every
// served folder and apart from the data folders the desktop product shares. What has
// to outlast a request and belongs to no shared table lives here: the sign-offs of
// users (signoff.h) and the failed sign-ins of names and addresses (the login hub's
// throttle).
//
//   proof::StateFiles f(proof::state_folder(settings_file, setting("state_dir")) + "/signoff");
//   f.read(key);                          // the text kept for key, or nothing
//   f.update(key, [](auto old) { ... return new_text; });
//
// A key may be any text: its file is named by a hash of it. A value is replaced whole
// (written beside it, then renamed over it), so a reader sees the old text or the new,
// never a part; update() holds a lock of the key while it reads and writes, so that
// parallel requests do not lose each other's changes. The folders are made on the
// first write, with the process's file mode mask (the portal's 0750).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace proof {

namespace keys {
inline constexpr std::string_view kStateDir = "state_dir";
}  // namespace keys

// The state folder: the setting state_dir (relative to the settings file's folder),
// or "state" beside the settings file when it is empty.
std::string state_folder(std::string_view settings_file, std::string_view state_dir_setting);

class StateFiles {
 public:
  explicit StateFiles(std::string folder) : folder_(std::move(folder)) {}

  const std::string& folder() const { return folder_; }
  // The text kept for `key`; nothing when there is none (or it cannot be read).
  std::optional<std::string> read(std::string_view key) const;
  // Replaces the key's text by what `change` makes of it (its argument: the text kept
  // so far, or nothing), under the key's lock. False when the folder cannot be
  // written; `change` then may not have run.
  bool update(std::string_view key,
              const std::function<std::string(const std::optional<std::string>&)>& change) const;
  // Forgets the key's text.
  void remove(std::string_view key) const;

 private:
  std::string path_of(std::string_view key) const;
  std::string folder_;
};

}  // namespace proof
