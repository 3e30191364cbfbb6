// The installation's settings file: its syntax and where it is found.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "framework/settings.h"
#include "tests/harness/cgi_harness.h"

using namespace framework;

namespace {

// Keys are compared without regard to case, and a line is split at its first "=", so "a=b=c"
// survives as a value. Spaces around the value go, those inside it stay.
TEST(Settings, Syntax) {
  Settings s = Settings::parse(
      "# banner\n"
      "banner1 = ACME  Payroll \r\n"
      "   # indented comment = no\n"
      "\n"
      "Support_Name=Help Desk\n"
      "support_address = help@acme.example # not a comment\n"
      "no equals sign here\n"
      " = orphan value\n"
      "secret = a=b=c\n"
      "debug = first\n"
      "DEBUG = On\n"
      "empty =\n");
  EXPECT_EQ(s.get("banner1"), "ACME  Payroll");
  EXPECT_EQ(s.get("SUPPORT_NAME"), "Help Desk");
  // "#" starts a comment only as the first visible character of a line; behind a value it is part
  // of the text.
  EXPECT_EQ(s.get("support_address"), "help@acme.example # not a comment");
  EXPECT_EQ(s.get("secret"), "a=b=c");
  EXPECT_TRUE(s.flag("debug"));  // the last line of a key wins
  EXPECT_TRUE(s.has("empty"));
  // The fallback is for missing keys, so a key set to nothing yields the empty text.
  EXPECT_EQ(s.get("empty", "fallback"), "");
  EXPECT_FALSE(s.has("# indented comment"));
  EXPECT_EQ(s.get("missing", "fallback"), "fallback");
  EXPECT_EQ(s.get("missing"), "");
}

// Words are matched in any case. Whatever is not a known word, including an empty value, yields
// the fallback, so "maybe" gives true or false depending on the caller.
TEST(Settings, Flags) {
  const struct {
    const char* value;
    bool fallback;
    bool result;
  } cases[] = {{"on", false, true},   {"YES", false, true},    {"true", false, true},  {"1", false, true},
               {"off", true, false},  {"No", true, false},     {"FALSE", true, false}, {"0", true, false},
               {"maybe", true, true}, {"maybe", false, false}, {"", true, true}};
  for (const auto& c : cases) {
    Settings s;
    s.set("debug", c.value);
    EXPECT_EQ(s.flag("debug", c.fallback), c.result) << c.value;
  }
  EXPECT_TRUE(Settings().flag("debug", true));
}

// The search runs in a fresh folder tree <root>/exes/dlls24 with PORTAL_SETTINGS unset.
class SettingsLocation : public ::testing::Test {
 protected:
  void SetUp() override {
    // The text is copied into a string before unsetenv, after which the pointer from getenv may no
    // longer be valid.
    const char* env = ::getenv("PORTAL_SETTINGS");
    if (env) saved_env_ = env;
    ::unsetenv("PORTAL_SETTINGS");
    ::mkdir((root_.path() + "/exes").c_str(), 0700);
    ::mkdir((root_.path() + "/exes/dlls24").c_str(), 0700);
    // Entered only now because the folder must exist first; this is why in_ is an optional.
    in_.emplace(root_.path() + "/exes/dlls24");
  }
  void TearDown() override {
    // Leaves the tree before root_ is destroyed and its folders are deleted.
    in_.reset();
    if (saved_env_)
      ::setenv("PORTAL_SETTINGS", saved_env_->c_str(), 1);
    else
      ::unsetenv("PORTAL_SETTINGS");
  }
  harness::TempDir root_{"inst"};
  std::optional<harness::InFolder> in_;
  // Empty if the variable was not set, in which case TearDown removes it again instead of setting
  // it to an empty text.
  std::optional<std::string> saved_env_;
};

TEST_F(SettingsLocation, NoFileGivesDefaults) {
  EXPECT_FALSE(Settings::locate());
  Settings s = Settings::load_installed();
  EXPECT_EQ(s.get("support_name", "dflt"), "dflt");
  EXPECT_EQ(s.source(), "");
}

// Files are added from the farthest folder to the nearest, and each new one hides those before it,
// which proves the search order.
TEST_F(SettingsLocation, InstallationRootTwoFoldersUp) {
  root_.write("portal.conf", "support_name = Root\n");
  EXPECT_EQ(Settings::locate(), "../../portal.conf");
  EXPECT_EQ(Settings::load_installed().get("support_name"), "Root");
  root_.write("exes/portal.conf", "support_name = Parent\n");
  EXPECT_EQ(Settings::load_installed().get("support_name"), "Parent");
  root_.write("exes/dlls24/portal.conf", "support_name = Here\n");
  EXPECT_EQ(Settings::load_installed().get("support_name"), "Here");
}

// A variable naming a missing file ends the search: the result is "dflt" although portal.conf with
// "Here" lies in the working folder.
TEST_F(SettingsLocation, EnvironmentWinsAndAMissingFileGivesDefaults) {
  root_.write("exes/dlls24/portal.conf", "support_name = Here\n");
  std::string elsewhere = root_.write("other.conf", "support_name = Env\n");
  ::setenv("PORTAL_SETTINGS", elsewhere.c_str(), 1);
  EXPECT_EQ(Settings::load_installed().get("support_name"), "Env");
  ::setenv("PORTAL_SETTINGS", root_.file("missing.conf").c_str(), 1);
  EXPECT_EQ(Settings::load_installed().get("support_name", "dflt"), "dflt");
  ::setenv("PORTAL_SETTINGS", "", 1);  // set but empty: as if unset
  EXPECT_EQ(Settings::load_installed().get("support_name"), "Here");
}

}  // namespace
