// The employee's self-service password as the employee master keeps it (WEB_PASS).
//
// The field never holds the password. It holds one of these forms:
//
//   blank                    no web access yet
//   "WP" mark "1" salt mac   the password's keyed one-way form (64 characters): mark "I"
//                            for an initial password the employer handed over (the
//                            employee must change it at the next sign-in), "N" for one
//                            the employee chose; salt 12 hexadecimal digits drawn at
//                            random; mac the first 24 bytes, in hexadecimal, of
//                            HMAC-SHA256 under a key derived from the installation
//                            secret, over the salt and the password trimmed and
//                            upper-cased (passwords are compared regardless of case)
//   "WPD1" + 60 random hex   web access disabled: matches no password
//   anything else            a password in the clear as older data holds it (legacy): it
//                            signs in once, compared trimmed and upper-cased, and is then
//                            stored in the one-way form
//
// Everything is compared in constant time. The one-way form cannot be turned back into
// the password; pages show at most that a password is set.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "proof/proof.h"

namespace common {

inline constexpr size_t WEB_PASS_WIDTH = 64;  // the stored forms' length
inline constexpr size_t INITIAL_PASSWORD_LENGTH = 8;
inline constexpr size_t EMPLOYEE_PASSWORD_MAX = 10;  // what the sign-in page lets an employee type

enum class WebPassState {
  None,      // blank
  Legacy,    // a password in the clear
  Initial,   // one-way form, to be changed at the next sign-in
  Chosen,    // one-way form of a password the employee set
  Disabled,  // matches nothing
};
WebPassState web_pass_state(std::string_view stored);
const char* state_name(WebPassState s);

// The stored form of `password` (trimmed and upper-cased first), with a fresh salt.
std::string web_pass_form(const proof::ProofKey& key, std::string_view password, bool initial);
// A stored form that no password matches.
std::string disabled_web_pass();
// Whether `typed` is the password of the stored form (Initial, Chosen or Legacy).
bool web_pass_matches(const proof::ProofKey& key, std::string_view stored, std::string_view typed);

// An initial password: eight characters drawn at random from A-Z and 0-9.
std::string random_initial_password();

// Whether a field of `width` characters holds the stored forms.
inline bool web_pass_fits(size_t width) { return width >= WEB_PASS_WIDTH; }

}  // namespace common
