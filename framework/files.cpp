/*
 * Small helpers over POSIX file calls that report failure as an empty result, without the cause.
 * They share no state, except that use_portal_file_modes changes the mask of the whole process and
 * affects only files created afterwards.
 */
#include "framework/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "framework/text.h"

namespace framework {

// The mask only removes bits: a file asked for with 0666 gets 0640, a folder with 0777 gets 0750.
void use_portal_file_modes() { ::umask(kFileModeMask); }

std::optional<std::string> read_whole_file(const std::string& path, std::size_t max_bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<unsigned long long>(st.st_size) > max_bytes) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  // The size is only a hint for the allocation; the loop reads until the end of the file.
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    if (out.size() + static_cast<size_t>(n) > max_bytes) {  // grew while we read
      ::close(fd);
      return std::nullopt;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

std::optional<std::string> find_file_nocase(const std::string& folder, const std::string& name) {
  std::string dir = folder.empty() ? "." : folder;
  // An empty folder adds no prefix, so the result is the bare name and not "./name".
  std::string prefix = folder.empty() ? "" : (folder.back() == '/' ? folder : folder + "/");
  struct stat st;
  if (::stat((prefix + name).c_str(), &st) == 0) return prefix + name;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = ::readdir(d)) {
    // When several entries differ only in case, the first one the directory yields wins.
    if (iequals(e->d_name, name)) {
      found = prefix + e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace framework
