// PATH.INI, PATHDEMO.INI and VERSION.INI by the fixed line rule.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "framework/config.h"
#include "tests/harness/cgi_harness.h"

using namespace framework;

namespace {

struct IniCase {
  const char* name;
  std::string text;
  // No value means the header was not found; an empty string means it was found with nothing after
  // it.
  std::optional<std::string> value;  // under [PATHS]
};

TEST(ConfigValue, LineRule) {
  // 12 + 120 + 7 = 139 characters, well past column 100 once the eight of "dbfpath=" come before
  // it.
  const std::string long_path = "/srv/bureau/" + std::string(120, 'p') + "/DATA24";
  // The value starts at the ninth character, so "path=/data/DATA24" loses "path=/da" and leaves
  // "ta/DATA24". Tab stops count from the start of the line, not of the value: "a" is in column 9,
  // the tab fills columns 10 to 12, and "b" follows three blanks later.
  const IniCase cases[] = {
      {"header in lower case", "[paths]\r\ndbfpath=D:\\PAYDATA\\DATA24\r\n", "D:\\PAYDATA\\DATA24"},
      {"leading blanks and tabs before header and value", "   [PATHS]  \r\n\t  dbfpath=/data/DATA24  \r\n",
       "/data/DATA24"},
      {"the key is never compared: always the ninth character on", "[PATHS]\r\npath=/data/DATA24\r\n",
       "ta/DATA24"},
      {"a blank before '=' shifts the value", "[PATHS]\r\ndbfpath = /x\r\n", "= /x"},
      {"a value line of eight characters or less", "[PATHS]\r\ndbfpath=\r\n", ""},
      {"header on the last line", "[PATHS]", ""},
      {"the first header wins; what follows is not read",
       "[OTHER]\r\ndbfpath=/no\r\n[PATHS]\r\ndbfpath=/yes\r\n[PATHS]\r\ndbfpath=/later\r\n", "/yes"},
      {"the line right after the header, even when empty", "[PATHS]\r\n\r\ndbfpath=/x\r\n", ""},
      {"line feeds alone", "[PATHS]\ndbfpath=/lf\n", "/lf"},
      {"a line longer than 100 columns is read whole", "[PATHS]\r\ndbfpath=" + long_path + "\r\n", long_path},
      {"a tab inside the value counts up to the next third column", "[PATHS]\r\ndbfpath=a\tb\r\n", "a   b"},
      {"header with more text on its line is not the header", "[PATHS] x\r\ndbfpath=/no\r\n", std::nullopt},
      {"no header", "dbfpath=/no\r\n", std::nullopt},
      {"empty file", "", std::nullopt},
  };
  for (const IniCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(config_value(c.text, "[PATHS]"), c.value);
  }
}

class ConfigFiles : public ::testing::Test {
 protected:
  harness::TempDir dir_{"ini"};
  // Built from dir_'s path, so it must be declared after dir_.
  harness::InFolder in_{dir_.path()};
};

TEST_F(ConfigFiles, MissingFilesGiveTheBlankResults) {
  // A missing path file gives 100 blanks, not an empty string, whereas a missing version gives a
  // single blank. Callers testing for emptiness would miss both.
  EXPECT_EQ(GIVEMEPATH("1"), std::string(100, ' '));
  EXPECT_EQ(GIVEMEPATH("0"), std::string(100, ' '));
  EXPECT_EQ(GIVEMEVERSION(), " ");
  // The file now exists but lacks the [VERSION] header, which must give the same blank as no file.
  dir_.write("VERSION.INI", "[OTHER]\r\nversion1=x\r\n");
  EXPECT_EQ(GIVEMEVERSION(), " ");
}

TEST_F(ConfigFiles, RegisteredDemoAndVersionFilesAnyCase) {
  dir_.write("path.ini", "[paths]\r\ndbfpath=/srv/pay/DATA24\r\n");
  dir_.write("PathDemo.Ini", "[PATHS]\r\ndbfpath=/srv/pay/DEMO24\r\n");
  // "version=" has eight characters like "dbfpath=", so the same cut at the ninth applies.
  dir_.write("VERSION.INI", "[VERSION]\r\nversion=Version 24.1\r\n");
  EXPECT_EQ(GIVEMEPATH("1"), "/srv/pay/DATA24");
  EXPECT_EQ(GIVEMEPATH("0"), "/srv/pay/DEMO24");
  EXPECT_EQ(GIVEMEPATH("X"), "/srv/pay/DEMO24");  // anything but "1" is the demo site
  EXPECT_EQ(GIVEMEPATH(""), "/srv/pay/DEMO24");
  EXPECT_EQ(GIVEMEVERSION(), "Version 24.1");
}

}  // namespace
