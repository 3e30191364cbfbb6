#include "common/scramble.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace common {
namespace {

// Stored credentials are shared with the desktop product: these exact stored forms
// must never change, or every user of an existing data folder is locked out.
TEST(Scramble, StoredFormIsStable) {
  EXPECT_EQ(WEBENCRYPT("ABCDEFGHIJ"), "DIBGAJECHF");
  EXPECT_EQ(WEBENCRYPT("ADMIN"), "I~D~A~NM~~");
  EXPECT_EQ(WEBENCRYPT(""), std::string(10, SCRAMBLE_FILLER));
}

TEST(Scramble, RoundTripKeepsTheFiller) {
  const char* cases[] = {"ADMIN", "A", "0123456789", "JOHN DOE", "P@SS~", "\xc4\xd6\xdc\x80\xff"};
  for (const char* plain : cases) {
    std::string stored = WEBENCRYPT(plain);
    ASSERT_EQ(stored.size(), SCRAMBLE_WIDTH) << plain;
    std::string padded = WEBDECRYPT(stored);
    ASSERT_EQ(padded.size(), SCRAMBLE_WIDTH) << plain;
    std::string expect = std::string(plain).substr(0, 10);
    expect.resize(10, SCRAMBLE_FILLER);
    EXPECT_EQ(padded, expect) << plain;
    // The same characters, only in another order.
    std::string a = stored, b = padded;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << plain;
  }
}

TEST(Scramble, TrimsPadsAndCuts) {
  // Blanks around the text do not count; a long text uses its first ten characters.
  EXPECT_EQ(WEBENCRYPT("  ANN  "), WEBENCRYPT("ANN"));
  EXPECT_EQ(WEBENCRYPT("ABCDEFGHIJKL"), WEBENCRYPT("ABCDEFGHIJ"));
  EXPECT_EQ(WEBDECRYPT(WEBENCRYPT("ANN")), "ANN~~~~~~~");
  // A prefix of a name scrambles to another stored form.
  EXPECT_NE(WEBENCRYPT("ANN"), WEBENCRYPT("ANNA"));
  // Inner blanks stay; a reader that trimmed the stored field still gets them back.
  std::string stored = WEBENCRYPT("AB CD EF G");
  std::string trimmed = stored.substr(0, stored.find_last_not_of(' ') + 1);
  EXPECT_EQ(WEBDECRYPT(trimmed), "AB CD EF G");
}

TEST(Scramble, PlainCredential) {
  EXPECT_EQ(plain_credential(WEBDECRYPT(WEBENCRYPT("ANN"))), "ANN");
  EXPECT_EQ(plain_credential(WEBDECRYPT(WEBENCRYPT("ABCDEFGHI JK"))), "ABCDEFGHI");
  EXPECT_EQ(plain_credential(std::string(10, SCRAMBLE_FILLER)), "");
}

}  // namespace
}  // namespace common
