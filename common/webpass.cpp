/*
 * Builds, classifies and checks the stored forms of an employee's web password. Creating a form
 * draws a salt and appends a keyed MAC of salt and password; checking cuts the salt out of the
 * stored text, computes the MAC again and compares. Classification goes by length, prefix, mark,
 * version and digits, and the check branches on its result. Nothing here writes to a table, so
 * storing a new form is up to the caller.
 */
#include "common/webpass.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "framework/text.h"

namespace common {

namespace {

constexpr std::string_view kPrefix = "WP";
constexpr char kVersion = '1';
// The fixed positions follow from these sizes: prefix at 0, mark at 2, version at 3, salt from 4
// and MAC from 16 to 63.
constexpr size_t kSaltDigits = 12;
constexpr size_t kMacDigits = WEB_PASS_WIDTH - 4 - kSaltDigits;  // 48: 24 bytes
// Lower case only, which is_hex relies on: a form written with capital digits would not be
// recognised.
constexpr const char* kHex = "0123456789abcdef";

void random_bytes(unsigned char* out, size_t n) {
  // The library's defaults read its configuration file at the first call and take every
  // table apart again at exit: a program that lives for one request needs neither.
  static const bool ready =
      OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT, nullptr);
  (void)ready;
  // A failure throws, so no caller goes on with an unfilled buffer.
  if (RAND_bytes(out, static_cast<int>(n)) != 1) throw std::runtime_error("no random bytes from the system");
}

std::string random_hex(size_t digits) {
  // Rounded up for an odd count: 5 digits take 3 bytes, and the resize below cuts the sixth digit.
  // Twelve digits take 6 bytes.
  std::string bytes((digits + 1) / 2, '\0');
  random_bytes(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
  std::string hex;
  for (unsigned char b : bytes) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  hex.resize(digits);
  return hex;
}

bool is_hex(std::string_view s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string hmac(std::string_view key, std::string_view data) { return proof::hmac_sha256(key, data); }

// The passwords' own key, so that no MAC made for them can ever stand for a proof.
std::string password_key(const proof::ProofKey& key) { return hmac(key.bytes(), "employee web password"); }

std::string mac_digits(const proof::ProofKey& key, std::string_view salt, std::string_view password) {
  // Normalising here gives creation and checking the same input. Text that is already trimmed and
  // upper-cased comes out unchanged, so doing it twice does no harm.
  std::string normal = framework::ascii_upper(framework::trim(password));
  std::string mac = hmac(password_key(key), std::string(salt) + ":" + normal);
  std::string hex;
  for (size_t i = 0; i < kMacDigits / 2; ++i) {
    unsigned char b = static_cast<unsigned char>(mac[i]);
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

// The sizes are compared first because CRYPTO_memcmp takes one length for both texts; its running
// time does not depend on where they differ.
bool same(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

WebPassState web_pass_state(std::string_view stored) {
  std::string_view s = framework::trim(stored);
  if (s.empty()) return WebPassState::None;
  // The length test has to come first, as it makes the fixed positions valid to read. A text
  // failing any of these tests, or carrying another mark, counts as Legacy.
  if (s.size() == WEB_PASS_WIDTH && s.substr(0, 2) == kPrefix && s[3] == kVersion && is_hex(s.substr(4))) {
    if (s[2] == 'I') return WebPassState::Initial;
    if (s[2] == 'N') return WebPassState::Chosen;
    if (s[2] == 'D') return WebPassState::Disabled;
  }
  return WebPassState::Legacy;
}

const char* state_name(WebPassState s) {
  switch (s) {
    case WebPassState::None:
      return "none";
    case WebPassState::Legacy:
      return "legacy";
    case WebPassState::Initial:
      return "initial";
    case WebPassState::Chosen:
      return "chosen";
    case WebPassState::Disabled:
      return "disabled";
  }
  return "?";
}

// The parts add up to 2 + 1 + 1 + 12 + 48 = 64 characters. The fresh salt makes two forms of the
// same password differ.
std::string web_pass_form(const proof::ProofKey& key, std::string_view password, bool initial) {
  std::string salt = random_hex(kSaltDigits);
  return std::string(kPrefix) + (initial ? 'I' : 'N') + kVersion + salt + mac_digits(key, salt, password);
}

std::string disabled_web_pass() {
  // Random digits fill the MAC's place so that the text passes the tests in web_pass_state; they
  // are never compared with anything.
  return std::string(kPrefix) + 'D' + kVersion + random_hex(WEB_PASS_WIDTH - 4);
}

bool web_pass_matches(const proof::ProofKey& key, std::string_view stored, std::string_view typed) {
  std::string typed_normal = framework::ascii_upper(framework::trim(typed));
  // Blank input is refused before the stored form is looked at.
  if (typed_normal.empty()) return false;
  std::string_view s = framework::trim(stored);
  switch (web_pass_state(stored)) {
    case WebPassState::None:
    case WebPassState::Disabled:
      return false;
    case WebPassState::Legacy:
      return same(framework::ascii_upper(s), typed_normal);
    case WebPassState::Initial:
    case WebPassState::Chosen:
      return same(s.substr(4 + kSaltDigits), mac_digits(key, s.substr(4, kSaltDigits), typed_normal));
  }
  return false;
}

std::string random_initial_password() {
  static constexpr std::string_view kSymbols = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string out;
  while (out.size() < INITIAL_PASSWORD_LENGTH) {
    unsigned char b[16];
    // Sixteen bytes usually yield the eight symbols in one round; the outer loop draws again if
    // too many were dropped. As an example of the mapping, 251 % 36 is 35, the last symbol.
    random_bytes(b, sizeof b);
    // 252 = 7 × 36: bytes above it are dropped so that every symbol is equally likely.
    for (unsigned char c : b)
      if (c < 252 && out.size() < INITIAL_PASSWORD_LENGTH) out += kSymbols[c % kSymbols.size()];
  }
  return out;
}

}  // namespace common
