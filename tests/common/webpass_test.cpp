// The employee's stored web password: its forms, what matches them, and the random
// initial passwords.
#include "common/webpass.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using common::WebPassState;

proof::ProofKey key(char fill = 'a') { return *proof::ProofKey::from_hex(std::string(64, fill)); }

TEST(WebPass, TheStoredFormsAndWhatMatchesThem) {
  std::string initial = common::web_pass_form(key(), " Kx7 ", true);
  std::string chosen = common::web_pass_form(key(), "secret9", false);
  EXPECT_EQ(initial.size(), common::WEB_PASS_WIDTH);
  EXPECT_EQ(common::web_pass_state(initial), WebPassState::Initial);
  EXPECT_EQ(common::web_pass_state(chosen), WebPassState::Chosen);
  // Letters and digits only, and nothing of the password in it.
  for (char c : initial) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << initial;
  EXPECT_EQ(chosen.find("SECRET9"), std::string::npos);
  EXPECT_EQ(chosen.find("secret9"), std::string::npos);

  struct Case {
    std::string stored, typed;
    bool matches;
  } cases[] = {
      {initial, "KX7", true},
      {initial, "kx7 ", true},
      {initial, "KX8", false},
      {initial, "", false},
      {chosen, "SECRET9", true},
      {chosen, "Secret9", true},
      {chosen, "secret", false},
      {"EMP0101", "emp0101", true},
      {"EMP0101   ", " EMP0101", true},
      {"EMP0101", "EMP010", false},
      {"", "", false},
      {"", "anything", false},
      {common::disabled_web_pass(), "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(common::web_pass_matches(key(), c.stored, c.typed), c.matches) << c.stored << " / " << c.typed;
  // Under another installation's secret the one-way forms match nothing.
  EXPECT_FALSE(common::web_pass_matches(key('b'), chosen, "SECRET9"));
  // The same password twice gives two different forms (the salt).
  EXPECT_NE(common::web_pass_form(key(), "secret9", false), chosen);
}

TEST(WebPass, StatesOfStoredTexts) {
  EXPECT_EQ(common::web_pass_state(""), WebPassState::None);
  EXPECT_EQ(common::web_pass_state("          "), WebPassState::None);
  EXPECT_EQ(common::web_pass_state("EMP0101"), WebPassState::Legacy);
  std::string disabled = common::disabled_web_pass();
  EXPECT_EQ(disabled.size(), common::WEB_PASS_WIDTH);
  EXPECT_EQ(common::web_pass_state(disabled), WebPassState::Disabled);
  // A text that only looks like a stored form is a password in the clear.
  std::string chosen = common::web_pass_form(key(), "x", false);
  EXPECT_EQ(common::web_pass_state(chosen.substr(0, 63)), WebPassState::Legacy);
  EXPECT_EQ(common::web_pass_state(chosen.substr(0, 63) + "G"), WebPassState::Legacy);
  EXPECT_EQ(common::web_pass_state("WPX1" + chosen.substr(4)), WebPassState::Legacy);
}

TEST(WebPass, InitialPasswordsAreRandomLettersAndDigits) {
  std::set<std::string> seen;
  std::set<char> symbols;
  for (int i = 0; i < 500; ++i) {
    std::string p = common::random_initial_password();
    ASSERT_EQ(p.size(), common::INITIAL_PASSWORD_LENGTH);
    for (char c : p) {
      EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << p;
      symbols.insert(c);
    }
    seen.insert(p);
  }
  EXPECT_EQ(seen.size(), 500u);
  EXPECT_EQ(symbols.size(), 36u);
}

}  // namespace
