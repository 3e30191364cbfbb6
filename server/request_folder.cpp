#include "server/request_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace server {

RequestFolder::RequestFolder(const std::string &spool_dir) {
  std::string tmpl = spool_dir + "/rXXXXXX";
  if (!mkdtemp(tmpl.data()))
    throw std::runtime_error("cannot create a request folder in " + spool_dir + ": " + std::strerror(errno));
  path_ = tmpl;
}

RequestFolder::~RequestFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);  // does not follow symbolic links
}

void remove_stale_request_folders(const std::string &spool_dir) {
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator(spool_dir, ec)) {
    std::string name = entry.path().filename().string();
    if (name.size() == 7 && name[0] == 'r') std::filesystem::remove_all(entry.path(), ec);
  }
}

void write_file(const std::string &path, const std::string &text) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}

void write_file_append(const std::string &path, const std::string &text) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
  if (fd < 0) return;
  ssize_t n = write(fd, text.data(), text.size());
  (void)n;
  close(fd);
}

bool read_file(const std::string &path, std::string &text) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  text.clear();
  struct stat st {};
  if (fstat(fd, &st) == 0 && st.st_size > 0) text.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

}  // namespace server
