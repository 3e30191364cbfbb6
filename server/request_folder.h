// The private folder of one request: the data file, the content file, the
// [Form External] value files and the output file live in it, and it is
// removed with everything in it when the request is done.
#pragma once

#include <string>

namespace server {

class RequestFolder {
 public:
  // Creates <spool>/rXXXXXX with mode 0700; throws std::runtime_error.
  explicit RequestFolder(const std::string &spool_dir);
  ~RequestFolder();
  RequestFolder(const RequestFolder &) = delete;
  RequestFolder &operator=(const RequestFolder &) = delete;

  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Removes request folders left behind by a server that did not stop cleanly.
void remove_stale_request_folders(const std::string &spool_dir);

// Writes the whole text to a new file (mode 0600); throws std::runtime_error.
void write_file(const std::string &path, const std::string &text);

// Appends one line to a log file, ignoring failures (logging must not fail a request).
void write_file_append(const std::string &path, const std::string &text);

// Reads a whole file; false when it cannot be read.
bool read_file(const std::string &path, std::string &text);

}  // namespace server
