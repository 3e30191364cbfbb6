#include "common/scramble.h"

#include <array>

#include "framework/text.h"

namespace common {
namespace {

// Position i of the stored form holds character ORDER[i] of the padded plain text.
// No position keeps its own character.
constexpr std::array<std::size_t, SCRAMBLE_WIDTH> ORDER = {3, 8, 1, 6, 0, 9, 4, 2, 7, 5};

std::string fit(std::string_view s, char filler) {
  std::string out(s.substr(0, SCRAMBLE_WIDTH));
  out.resize(SCRAMBLE_WIDTH, filler);
  return out;
}

}  // namespace

std::string WEBENCRYPT(std::string_view text) {
  const std::string plain = fit(framework::trim(text), SCRAMBLE_FILLER);
  std::string out(SCRAMBLE_WIDTH, ' ');
  for (std::size_t i = 0; i < SCRAMBLE_WIDTH; ++i) out[i] = plain[ORDER[i]];
  return out;
}

std::string WEBDECRYPT(std::string_view text) {
  const std::string stored = fit(text, ' ');
  std::string out(SCRAMBLE_WIDTH, ' ');
  for (std::size_t i = 0; i < SCRAMBLE_WIDTH; ++i) out[ORDER[i]] = stored[i];
  return out;
}

std::string plain_credential(std::string_view padded) {
  while (!padded.empty() && padded.back() == SCRAMBLE_FILLER) padded.remove_suffix(1);
  return std::string(framework::trim(padded));
}

}  // namespace common
