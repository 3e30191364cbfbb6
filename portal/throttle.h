// Sign-in throttling: guessing passwords is slowed to a few tries.
//
// Every failed sign-in (a user name and password that match no user, a staff password
// that matches no staff member, an employee's wrong password or unknown id) is counted
// for the typed user name and for the client address. When a name reaches
// signin_failures_per_name failures (5) or an address signin_failures_per_address (20)
// within signin_failure_window_seconds (900) of its first counted failure, every sign-in
// of that name or from that address is refused for signin_pause_seconds (900), with a
// page that says so and until when, whatever password it carries; then counting starts
// again. A sign-in that succeeds starts its name's count again (not its address's: a
// guesser must not clear its address with a sign-in of its own).
//
// The counts live in the installation's state folder (proof/state_files.h), in
// signin-failures/, one file per name or address. Nothing is counted for a refused
// paused sign-in, so that the pause ends when it says it will.
//
//   SigninThrottle t = request_throttle('E', typed_user);
//   if (auto until = t.paused(proof::Moment::now())) PAUSED_PAGE("1", *until, "/velnor.htm");
//   ... t.failed(now) / t.succeeded()
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "proof/proof.h"
#include "proof/state_files.h"

namespace portal {

namespace throttle_keys {
inline constexpr std::string_view kNameFailures = "signin_failures_per_name";
inline constexpr std::string_view kAddressFailures = "signin_failures_per_address";
inline constexpr std::string_view kWindow = "signin_failure_window_seconds";
inline constexpr std::string_view kPause = "signin_pause_seconds";
}  // namespace throttle_keys

struct ThrottleRules {
  int64_t name_failures = 5;      // 0: names are not counted
  int64_t address_failures = 20;  // 0: addresses are not counted
  int64_t window_seconds = 900;
  int64_t pause_seconds = 900;
};
// The rules of this process's settings (anything but a whole number keeps a default).
ThrottleRules throttle_rules();

// What is kept for one name or address.
struct FailureCount {
  int64_t count = 0;     // failures since `first`
  int64_t first_ms = 0;  // the first failure counted
  int64_t paused_until_ms = 0;
  std::string text() const;
  static FailureCount parse(const std::optional<std::string>& text);
};
// The count after one more failure at `now`, for a limit of `limit` failures (0: none).
FailureCount after_failure(FailureCount c, int64_t limit, const ThrottleRules& rules, proof::Moment now);

class SigninThrottle {
 public:
  // `name`: the kind of sign-in and the name as typed (empty: only the address counts).
  SigninThrottle(proof::StateFiles files, ThrottleRules rules, std::string name, std::string address);
  // The end of the pause of the name or the address, when one of them is paused at `now`.
  std::optional<proof::Moment> paused(proof::Moment now) const;
  void failed(proof::Moment now) const;
  void succeeded() const;

 private:
  std::string name_key() const { return "name " + name_; }
  std::string address_key() const { return "address " + address_; }
  proof::StateFiles files_;
  ThrottleRules rules_;
  std::string name_, address_;
};

// The throttle of this request's sign-in: `kind` 'E' employer, 'D' demo, 'S' staff (no
// name), 'P' employee; the name typed (trimmed and upper-cased here); the client address
// of the request.
SigninThrottle request_throttle(char kind, std::string_view typed_name);

// The page of a refused sign-in while its name or address is paused: ends the request.
[[noreturn]] void PAUSED_PAGE(std::string_view register_flag, proof::Moment until, std::string_view home);

}  // namespace portal
