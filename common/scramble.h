// The credential scramble of the user and staff tables.
//
// Web-user names and passwords (webusers WEB_ID, WEB_PSWD) and staff passwords (webloc
// PASSWORD) are stored as a fixed rearrangement of exactly ten characters. The desktop
// product reads and writes the same fields, so the rule below is part of the data
// folder's format: changing it makes every stored credential unreadable. It hides
// nothing from anyone who can read the tables; it is no protection of its own, and a
// decrypted password is never shown or logged.
#pragma once

#include <string>
#include <string_view>

namespace common {

inline constexpr std::size_t SCRAMBLE_WIDTH = 10;

// Fills a text shorter than ten characters before it is rearranged. Callers that
// show or compare a plain name remove it from the end again (plain_credential).
inline constexpr char SCRAMBLE_FILLER = '~';

// The text with blanks trimmed from both ends, padded with the filler or cut to ten
// characters, then rearranged. Callers upper-case names and passwords first.
std::string WEBENCRYPT(std::string_view text);

// The inverse: the ten-character padded plain text, filler still at its end. A stored
// value shorter than ten characters (a reader that trimmed the field) is first padded
// with blanks to ten, as the field stored it.
std::string WEBDECRYPT(std::string_view text);

// The padded plain text without its trailing filler, blanks trimmed from both ends.
std::string plain_credential(std::string_view padded);

}  // namespace common
