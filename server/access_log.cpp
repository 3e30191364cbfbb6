/*
 * Appends one line to the log for each call of write, once open has succeeded; until then write
 * does nothing. The object owns its descriptor and closes it on reopening and on destruction.
 */
#include "server/access_log.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace server {

void AccessLog::open(const std::string &path) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
  if (fd_ < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
}

AccessLog::~AccessLog() {
  if (fd_ >= 0) close(fd_);
}

void AccessLog::write(const std::string &remote, const std::string &method, const std::string &path,
                      int status, std::size_t bytes, double milliseconds) const {
  if (fd_ < 0) return;
  // Without a "?" find gives npos and the whole path stays; "/a?x=1" becomes "/a".
  std::string shown = path.substr(0, path.find('?'));
  if (shown.size() > 300) shown.resize(300);
  // Blanks are replaced too, since blanks separate the fields of a line.
  for (char &c : shown)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) c = '?';
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills a local tm, so parallel requests share no buffer.
  localtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  char tail[96];
  std::snprintf(tail, sizeof tail, " %d %zu %.1fms\n", status, bytes, milliseconds);
  std::string line = std::string(stamp) + " " + remote + " " + method.substr(0, 10) + " " + shown + tail;
  // One write per line on an O_APPEND file: lines of parallel requests do not mix.
  ssize_t n = ::write(fd_, line.data(), line.size());
  (void)n;
}

}  // namespace server
