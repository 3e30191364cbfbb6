/*
 * Builds or refreshes a portal installation under one root folder: settings, programs, web files,
 * and a program folder and data folders for each payroll year. install checks the root and the
 * years before it creates anything, then calls the helpers in order, and the first failure ends it
 * with an exception. It can be run again: settings, INI files and data folders with content are
 * kept, while programs and web files are replaced. Data folders and pictures are made by child
 * processes. The group is applied last, so that it reaches everything made before.
 */
#include "tools/install/layout.h"

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "engine/error.h"
#include "framework/files.h"
#include "server/programs.h"
#include "server/request_folder.h"
#include "server/settings.h"
#include "statements/stub_template.h"

extern char **environ;

namespace install {
namespace fs = std::filesystem;
namespace {

void fail(const std::string &what) { throw std::runtime_error(what); }

// The outcome is judged by whether the folder is there afterwards; the error code only supplies
// the text of the message.
void make_dir(const fs::path &p) {
  std::error_code ec;
  fs::create_directories(p, ec);
  if (!fs::is_directory(p)) fail("cannot create folder " + p.string() + ": " + ec.message());
}

// Returns two hex digits for each byte, so 32 bytes give 64 characters. getrandom may deliver
// fewer bytes than asked or be interrupted, hence the loop.
std::string random_hex(size_t bytes) {
  std::string raw(bytes, '\0');
  size_t got = 0;
  while (got < bytes) {
    ssize_t n = getrandom(raw.data() + got, bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(std::string("no random numbers: ") + std::strerror(errno));
    got += static_cast<size_t>(n);
  }
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  // The high half of the byte comes first: 0xA7 becomes "a7".
  for (unsigned char c : raw) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

// The local calendar year, moved by offset, as two digits: tm_year 126 is 2026 and gives "26", and
// 2009 gives "09".
std::string this_year(int offset) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", (tm.tm_year + 1900 + offset) % 100);
  return buf;
}

// Writes a file that is not there yet; an existing one is the bureau's and stays.
bool write_new(const fs::path &p, const std::string &text, mode_t mode) {
  if (fs::exists(p)) return false;
  // O_EXCL makes the open fail if the file has appeared since the check above, so existing content
  // is not overwritten.
  int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) fail("cannot create " + p.string() + ": " + std::strerror(errno));
  // A short write counts as a failure. close is called in either case, and its error counts too.
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = close(fd) == 0 && ok;
  if (!ok) fail("cannot write " + p.string());
  return true;
}

void write_settings(const Options &o, std::ostream &log) {
  fs::path conf = fs::path(o.root) / "portal.conf";
  std::string text =
      "# Settings of this portal installation (key = value). Keep this file private:\n"
      "# it holds the installation secret that signs every sign-in proof.\n"
      "secret = " +
      random_hex(32) +
      "\n"
      "listen_address = 127.0.0.1\n"
      "port = " +
      (o.port.empty() ? std::string("8080") : o.port) +
      "\n"
      "# seconds a page program may run before it is stopped\n"
      "program_timeout = 120\n"
      "max_body_bytes = 8388608\n"
      "max_header_bytes = 16384\n"
      "# the group that may read the data, logs and documents (the desktop product's,\n"
      "# say); run portal-install again after setting it\n"
      "# file_group = payroll\n";
  // The text, with its fresh secret, is used only when there is no settings file yet. A later run
  // keeps the old secret, and a port given then does not change the file.
  if (write_new(conf, text, 0600))
    log << "settings: " << conf.string() << " (new installation secret)\n";
  else
    log << "settings: " << conf.string() << " kept\n";
  // Applied to a kept file as well, so its mode goes back to owner only on each run.
  chmod(conf.c_str(), 0600);
}

void place_program(const fs::path &from, const fs::path &to, bool copy) {
  std::error_code ec;
  // The old entry goes first: it may be a link into the build folder, and a copy written through
  // it would change the built program itself.
  fs::remove(to, ec);
  if (copy) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::permissions(to, fs::perms(0755), ec);
  } else {
    // The target is made absolute because a relative one would be looked up from the link's own
    // folder.
    fs::create_symlink(fs::absolute(from), to, ec);
  }
  if (ec) fail("cannot place " + to.string() + ": " + ec.message());
}

// Puts each listed program that was built into the folder and takes out the
// ones of an earlier installation that are no longer built.
int place_programs(const Options &o, const fs::path &folder, std::span<const std::string_view> names) {
  int placed = 0;
  for (std::string_view name : names) {
    fs::path built = fs::path(o.bin_dir) / name;
    fs::path there = folder / name;
    // Only a program that is there and executable is placed; for the others the entry in the
    // folder is removed, and it is no error if there was none.
    if (access(built.c_str(), X_OK) == 0) {
      place_program(built, there, o.copy_programs);
      ++placed;
    } else {
      std::error_code ec;
      fs::remove(there, ec);
    }
  }
  return placed;
}

// Files of the same name are overwritten, and others already in the target stay. A source folder
// that does not exist is passed over without an error.
void copy_tree(const fs::path &from, const fs::path &to) {
  if (!fs::is_directory(from)) return;
  make_dir(to);
  std::error_code ec;
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) fail("cannot copy " + from.string() + " to " + to.string() + ": " + ec.message());
}

bool empty_folder(const fs::path &p) {
  std::error_code ec;
  return fs::is_directory(p) && fs::is_empty(p, ec);
}

// Runs a program and waits for it. args[0] must be its path, since PATH is not searched. Returns
// the exit code, or -1 if the program could not be started or was ended by a signal. The argv
// pointers refer to the strings in args, which outlive the call.
int run(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes two folders for a year, for "26" DATA26 and DEMO26. The tool runs only for an empty
// folder, because it would write its tables over those already there. Without the tool the folder
// stays empty, and a later run can still fill it.
void make_data_folders(const Options &o, const std::string &yy, std::ostream &log) {
  fs::path tool = fs::path(o.bin_dir) / data_tool_name;
  bool have_tool = access(tool.c_str(), X_OK) == 0;
  for (bool demo : {false, true}) {
    fs::path folder = fs::path(o.root) / "data" / ((demo ? "DEMO" : "DATA") + yy);
    make_dir(folder);
    if (!empty_folder(folder)) {
      log << "data: " << folder.string() << " holds data; kept\n";
      continue;
    }
    if (!have_tool) {
      log << "data: " << data_tool_name << " is not built; " << folder.string() << " stays empty\n";
      continue;
    }
    std::vector<std::string> args = {tool.string(), "create", "--dir", folder.string(), "--year", yy};
    if (demo) args.push_back("--demo");
    // The child writes its own output, so what is waiting in the log goes out first to keep the
    // lines in order.
    log.flush();
    if (run(args) != 0) fail(std::string(data_tool_name) + " could not make " + folder.string());
    log << "data: " << folder.string() << " made by " << data_tool_name << "\n";
  }
}

// Goes through write_new, so INI files already in the folder keep their content, and a new version
// text does not reach them.
void write_ini_files(const Options &o, const fs::path &folder, const std::string &yy) {
  fs::path data = fs::path(o.root) / "data";
  write_new(folder / "PATH.INI", "[PATHS]\r\ndbfpath=" + (data / ("DATA" + yy)).string() + "\r\n", 0644);
  write_new(folder / "PATHDEMO.INI", "[PATHS]\r\ndbfpath=" + (data / ("DEMO" + yy)).string() + "\r\n", 0644);
  // Without a version text, year "26" gives "2026.1".
  std::string version = o.version_text.empty() ? "20" + yy + ".1" : o.version_text;
  // The readers take the text from the ninth character of the line on.
  write_new(folder / "VERSION.INI", "[VERSION]\r\nversion=" + version + "\r\n", 0644);
}

bool plain_path(const std::string &p) {
  for (char c : p)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' || c == '-'))
      return false;
  return true;
}

// The group the installation names (setting file_group) gets the folders the portal
// writes in (data, logs, state, the year folders with their documents) and what they
// hold, and those folders pass it on (set-group-ID) to every file and folder made in
// them later. The modes stay those of the portal's files (0640, folders 0750).
void apply_file_group(const fs::path &root, std::ostream &log) {
  std::string name = server::Settings::load((root / "portal.conf").string()).get_or("file_group", "");
  if (name.empty()) return;
  // The entry belongs to the C library and may be overwritten by a later lookup, so the group
  // number is copied out of it.
  struct group *g = getgrnam(name.c_str());
  if (!g) fail("the group \"" + name + "\" of the setting file_group does not exist");
  gid_t gid = g->gr_gid;
  auto give = [&](const fs::path &p, bool folder) {
    // An owner of -1 leaves the owner as it is, and lchown changes a link itself, not its target.
    if (lchown(p.c_str(), static_cast<uid_t>(-1), gid) != 0)
      fail("cannot give " + p.string() + " to the group " + name + ": " + std::strerror(errno));
    // The mode is set after the change of group, because changing the group can clear the
    // set-group-ID bit. The other permission bits are kept.
    struct stat st {};
    if (folder && stat(p.c_str(), &st) == 0) chmod(p.c_str(), (st.st_mode & 07777) | S_ISGID);
  };
  for (const char *sub : {"data", "logs", "state", "exes"}) {
    fs::path top = root / sub;
    give(top, true);
    // The iterator does not go into linked folders by default, so the walk stays inside the
    // installation.
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_symlink()) continue;  // programs linked from the build
      give(it->path(), it->is_directory());
    }
  }
  log << "group: " << name << " owns the data, logs, state and year folders\n";
}

}  // namespace

std::string default_web_dir() { return std::string(PORTAL_SOURCE_DIR) + "/web"; }

void install(const Options &given, std::ostream &log) {
  Options o = given;
  if (o.root.empty()) fail("no installation folder given");
  // Made absolute before the check below, so the characters of the current folder count as well.
  // "/srv/a/../portal/" becomes "/srv/portal/", and the loop then takes off the last slash.
  o.root = fs::absolute(o.root).lexically_normal().string();
  while (o.root.size() > 1 && o.root.back() == '/') o.root.pop_back();
  // The server writes paths below it into the programs' data files, which
  // decode "+" and "%" and cut at blanks.
  if (!plain_path(o.root)) fail("the installation folder may hold only letters, digits and / . _ -");
  // Without a given year the current one is installed. All years are checked before the first
  // folder is made, so a bad one leaves nothing half done.
  if (o.years.empty()) o.years = {this_year(0)};
  for (const auto &y : o.years)
    if (y.size() != 2 || !std::isdigit(static_cast<unsigned char>(y[0])) ||
        !std::isdigit(static_cast<unsigned char>(y[1])))
      fail("a payroll year is two digits, not \"" + y + "\"");

  // What the tool makes is the owner's and the installation group's, as the portal's own
  // (the caller's mask is back afterwards).
  struct Mask {
    // The mask also passes to the child processes started below, the data tool among them. The
    // destructor puts the old one back when an exception leaves the function, too.
    mode_t was = ::umask(framework::kFileModeMask);
    ~Mask() { ::umask(was); }
  } mask;
  fs::path root = o.root;
  for (const char *sub : {"www", "www/htms", "exes", "data", "logs", "state"}) make_dir(root / sub);
  // Must come before apply_file_group, which reads the group's name from this file.
  write_settings(o, log);

  int signin = place_programs(o, root / "exes", server::signin_programs());
  log << "programs: " << signin << " sign-in programs in " << (root / "exes").string() << "\n";
  copy_tree(fs::path(o.web_dir) / "www", root / "www");
  for (const auto &yy : o.years) {
    // Each year has its own program folder, for "26" exes/dlls26, so years are installed side by
    // side.
    fs::path folder = root / "exes" / ("dlls" + yy);
    make_dir(folder);
    int n = place_programs(o, folder, server::year_programs());
    write_ini_files(o, folder, yy);
    // The pay-stub template the viewer loads, made from the one built into the programs.
    try {
      // The engine's error is turned into the runtime_error that the other steps throw, with the
      // folder added to the message.
      statements::write_stub_template_file(folder.string());
    } catch (const engine::RtError &e) {
      fail("cannot write the pay-stub template in " + folder.string() + ": " + e.what());
    }
    copy_tree(fs::path(o.web_dir) / "htms", root / "www" / "htms" / ("htms" + yy));
    log << "programs: " << n << " in " << folder.string() << "\n";
    make_data_folders(o, yy, log);
  }

  if (o.pictures) {
    std::vector<std::string> args = {(fs::path(o.web_dir) / "pictures" / "make-pictures").string(),
                                     (fs::path(o.web_dir) / "pictures" / "pictures.list").string(), o.root};
    args.insert(args.end(), o.years.begin(), o.years.end());
    log.flush();
    if (run(args) != 0) fail("the pictures could not be made (is ImageMagick installed?)");
    log << "pictures: made from " << args[1] << "\n";
  }
  // Runs on every installation, so a group entered in portal.conf later takes effect with the next
  // run, also for data that was kept.
  apply_file_group(root, log);
  log << "installed in " << o.root << "\n";
}

}  // namespace install
