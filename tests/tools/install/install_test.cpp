// The installation tool: layout, settings and secret, programs, INI files,
// and what a second run keeps.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/settings.h"
#include "statements/stub_template.h"
#include "tools/install/layout.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Owns one scratch folder per test and removes it with everything in it when the test ends, also
// when an ASSERT returns early.
struct Temp {
  fs::path dir;
  Temp() {
    // mkdtemp writes the unique name over the X characters, so the template has to be a writable
    // array and not a pointer to a literal.
    char tmpl[] = "/tmp/portal-install-test-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  ~Temp() { fs::remove_all(dir); }
};

// The execute bits matter: later checks ask for X_OK, and the mode check tells a program from a
// data file by its owner execute bit.
void fake_program(const fs::path &p) {
  std::ofstream(p) << "#!/bin/sh\n";
  fs::permissions(p, fs::perms(0755));
}

TEST(Install, LaysOutAnInstallationAndKeepsTheBureausFilesOnARerun) {
  Temp t;
  fs::path bin = t.dir / "bin", web = t.dir / "web", root = t.dir / "portal";
  fs::create_directories(bin);
  // Four files go in, and the checks below expect gatehouse and wagesheet in each year's folder,
  // portalgate once directly under exes, and notaprogram in no year's folder.
  for (const char *p : {"gatehouse", "wagesheet", "portalgate", "notaprogram"}) fake_program(bin / p);
  fs::create_directories(web / "www");
  fs::create_directories(web / "htms");
  std::ofstream(web / "www/velnor.htm") << "start";
  std::ofstream(web / "htms/qanswer.htm") << "help";

  install::Options o;
  o.root = root.string();
  o.bin_dir = bin.string();
  o.web_dir = web.string();
  o.years = {"25", "26"};
  o.port = "9090";
  o.pictures = false;
  std::ostringstream log;
  install::install(o, log);

  // Settings: private, with a fresh 256-bit secret.
  struct stat st {};
  ASSERT_EQ(stat((root / "portal.conf").c_str(), &st), 0);
  // The mask drops the file type bits, so the comparison sees permissions alone: read and write
  // for the owner, nothing for anyone else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  server::Settings s = server::Settings::load((root / "portal.conf").string());
  std::string secret = s.get_or("secret", "");
  // 64 hexadecimal digits at 4 bits each make the 256 bits; the next check rejects capitals as
  // well as other characters.
  EXPECT_EQ(secret.size(), 64u);
  EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(s.get_or("port", ""), "9090");

  for (const char *yy : {"25", "26"}) {
    fs::path year = root / "exes" / (std::string("dlls") + yy);
    EXPECT_TRUE(fs::is_symlink(year / "gatehouse"));
    EXPECT_TRUE(fs::exists(year / "wagesheet"));
    EXPECT_FALSE(fs::exists(year / "notaprogram"));
    EXPECT_FALSE(fs::exists(year / "portalgate"));
    EXPECT_EQ(slurp(year / "PATH.INI"),
              "[PATHS]\r\ndbfpath=" + (root / "data" / (std::string("DATA") + yy)).string() + "\r\n");
    EXPECT_EQ(slurp(year / "PATHDEMO.INI"),
              "[PATHS]\r\ndbfpath=" + (root / "data" / (std::string("DEMO") + yy)).string() + "\r\n");
    // Read from the ninth character of the line after the header.
    EXPECT_EQ(slurp(year / "VERSION.INI").substr(11 + 8), std::string("20") + yy + ".1\r\n");
    EXPECT_EQ(slurp(year / "wageleaf_velnor1.fr3"), statements::FR3_MEM_WAGELEAF_VELNOR1());
    EXPECT_EQ(slurp(root / "www/htms" / (std::string("htms") + yy) / "qanswer.htm"), "help");
    EXPECT_TRUE(fs::is_directory(root / "data" / (std::string("DATA") + yy)));
    EXPECT_TRUE(fs::is_directory(root / "data" / (std::string("DEMO") + yy)));
  }
  EXPECT_TRUE(fs::is_symlink(root / "exes/portalgate"));
  EXPECT_FALSE(fs::exists(root / "exes/gatehouse"));
  EXPECT_EQ(slurp(root / "www/velnor.htm"), "start");

  // The bureau points PATH.INI elsewhere, a data folder fills, a program goes.
  std::ofstream(root / "exes/dlls26/PATH.INI") << "[PATHS]\r\ndbfpath=/mnt/bureau/DATA26\r\n";
  std::ofstream(root / "data/DATA26/PRTAX.dbf") << "x";
  // With its source gone, the program must also disappear from the year's folder on the second
  // run, while the edited INI file and the filled data folder have to survive it.
  fs::remove(bin / "wagesheet");
  o.port = "7070";
  // The first run left symbolic links; this run has to replace them with real files that can still
  // be executed.
  o.copy_programs = true;
  install::install(o, log);
  EXPECT_EQ(server::Settings::load((root / "portal.conf").string()).get_or("secret", ""), secret);
  EXPECT_EQ(slurp(root / "exes/dlls26/PATH.INI"), "[PATHS]\r\ndbfpath=/mnt/bureau/DATA26\r\n");
  EXPECT_EQ(slurp(root / "data/DATA26/PRTAX.dbf"), "x");
  EXPECT_FALSE(fs::exists(root / "exes/dlls26/wagesheet"));
  EXPECT_FALSE(fs::is_symlink(root / "exes/dlls26/gatehouse"));  // copied this time
  EXPECT_EQ(access((root / "exes/dlls26/gatehouse").c_str(), X_OK), 0);
}

// What the tool makes where the portal keeps data, logs and documents is its owner's and
// the group's (programs aside), whatever mask it was started with; a group named in the settings gets the
// folders the portal writes in, and they pass it on to what is made in them later.
TEST(Install, MakesFilesForTheOwnerAndTheGroupAndHandsThemToTheNamedGroup) {
  Temp t;
  fs::path bin = t.dir / "bin", web = t.dir / "web", root = t.dir / "portal";
  fs::create_directories(bin);
  fake_program(bin / "gatehouse");
  fs::create_directories(web / "www");
  std::ofstream(web / "www/velnor.htm") << "start";
  install::Options o;
  o.root = root.string();
  o.bin_dir = bin.string();
  o.web_dir = web.string();
  o.years = {"26"};
  o.pictures = false;
  // Copies are needed for the mode check: lstat reports a link's own mode, which is 0777 on Linux,
  // and that would fail the test for group write and access by others.
  o.copy_programs = true;
  std::ostringstream log;
  // With an empty mask nothing is held back by the system, so a file or folder made with too wide
  // a mode shows up in the check.
  const mode_t was = ::umask(0);
  install::install(o, log);
  // umask returns the mask it replaces, so this one call restores the test's own mask and proves
  // that the tool left 0 behind.
  EXPECT_EQ(::umask(was), 0u);  // the caller's mask is back
  auto check_modes = [&] {
    for (const char *top : {"data", "logs", "state", "exes"})
      for (const auto &e : fs::recursive_directory_iterator(root / top)) {
        struct stat st {};
        ASSERT_EQ(lstat(e.path().c_str(), &st), 0);
        if (S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR)) continue;  // a program
        // 0027 covers write for the group and everything for others: 0640 and 0750 pass, 0660
        // fails on the group's write bit. The walk visits what lies below each top folder, not the
        // top folder itself.
        EXPECT_EQ(st.st_mode & 0027, 0u) << e.path() << " " << std::oct << (st.st_mode & 07777);
      }
  };
  check_modes();

  // The process's own group is used because an ordinary user may hand files to a group they belong
  // to, so the test does not need root.
  const struct group *g = getgrgid(getgid());
  ASSERT_NE(g, nullptr);
  std::ofstream(root / "portal.conf", std::ios::app) << "file_group = " << g->gr_name << "\n";
  std::ofstream(root / "data/DATA26/ABC_CO.dbf") << "x";
  // The mode is set explicitly, since the stream creates the file under whatever mask the test
  // runs with and check_modes looks at this file too.
  fs::permissions(root / "data/DATA26/ABC_CO.dbf", fs::perms(0640));
  install::install(o, log);
  check_modes();
  for (const char *p : {"data", "data/DATA26", "logs", "state", "exes/dlls26"}) {
    struct stat st {};
    ASSERT_EQ(stat((root / p).c_str(), &st), 0) << p;
    EXPECT_EQ(st.st_gid, g->gr_gid) << p;
    // On a folder the set-group-ID bit makes new entries inherit the folder's group. An ordinary
    // file takes the group but must not get the bit, as checked for ABC_CO.dbf below.
    EXPECT_TRUE(st.st_mode & S_ISGID) << p;
  }
  struct stat st {};
  ASSERT_EQ(stat((root / "data/DATA26/ABC_CO.dbf").c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, g->gr_gid);
  EXPECT_FALSE(st.st_mode & S_ISGID);

  // The settings now hold two file_group lines; the test expects the later, unknown name to count
  // and to stop the installation.
  std::ofstream(root / "portal.conf", std::ios::app) << "file_group = no-such-group-here\n";
  EXPECT_THROW(install::install(o, log), std::runtime_error);
}

TEST(Install, RefusesUnusableInput) {
  Temp t;
  install::Options o;
  o.bin_dir = o.web_dir = t.dir.string();
  o.pictures = false;
  std::ostringstream log;
  o.root = (t.dir / "with blank").string();
  EXPECT_THROW(install::install(o, log), std::runtime_error);
  // The root is made acceptable before the year is spoiled, so the second exception can only come
  // from the four-digit year.
  o.root = (t.dir / "ok").string();
  o.years = {"2026"};
  EXPECT_THROW(install::install(o, log), std::runtime_error);
}

}  // namespace

namespace {

// Every picture of the list is made, and its bytes are of the kind its name
// says (the server sends the type by the extension).
TEST(Pictures, EveryListedPictureIsMadeInItsFormat) {
  if (access("/usr/bin/convert", X_OK) != 0) GTEST_SKIP() << "ImageMagick is not installed";
  Temp t;
  fs::path web = install::default_web_dir();
  std::string cmd = (web / "pictures/make-pictures").string() + " " +
                    (web / "pictures/pictures.list").string() + " " + t.dir.string() + " 26 > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  std::ifstream list(web / "pictures/pictures.list");
  std::string line;
  int count = 0;
  while (std::getline(list, line)) {
    std::istringstream in(line);
    std::string folder, name;
    // Blank lines and lines of one word fail the extraction and are passed over; the test of the
    // first character runs only after two words were read.
    if (!(in >> folder >> name) || folder[0] == '#') continue;
    for (std::string *s : {&folder, &name})
      for (auto at = s->find("{yy}"); at != std::string::npos; at = s->find("{yy}")) s->replace(at, 4, "26");
    // A missing file reads as empty and still fails: the GIF and JPEG comparisons do not match,
    // and for PNG taking a substring from position 1 of an empty string throws.
    std::string bytes = slurp(t.dir / folder / name).substr(0, 8);
    std::string ext = name.substr(name.rfind('.') + 1);
    if (ext == "gif")
      EXPECT_EQ(bytes.substr(0, 4), "GIF8") << name;
    else if (ext == "jpg")
      EXPECT_EQ(bytes.substr(0, 3), "\xff\xd8\xff") << name;
    else if (ext == "png")
      EXPECT_EQ(bytes.substr(1, 3), "PNG") << name;
    else
      ADD_FAILURE() << "unexpected picture type " << name;
    ++count;
  }
  // Guards against a list that yields no entries, with which the loop would check nothing.
  EXPECT_GT(count, 0);
}

}  // namespace
