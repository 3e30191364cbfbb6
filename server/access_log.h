// One line per request: time, address, method, path, status, size, duration.
// Query strings, form values and cookies are never written: they carry the
// page state and sign-in proofs.
#pragma once

#include <cstddef>
#include <string>

namespace server {

class AccessLog {
 public:
  AccessLog() = default;
  ~AccessLog();
  // Opens (creates) the log file for appending; throws std::runtime_error.
  void open(const std::string &path);
  AccessLog(const AccessLog &) = delete;
  AccessLog &operator=(const AccessLog &) = delete;

  // The path is written without its query; control bytes become "?".
  void write(const std::string &remote, const std::string &method, const std::string &path, int status,
             std::size_t bytes, double milliseconds) const;

 private:
  int fd_ = -1;
};

}  // namespace server
