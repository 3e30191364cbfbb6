/*
 * Counts failed sign-ins per name and per address in small state files, and turns a count that
 * reaches its limit into a pause. request_throttle builds the keys and rules; the caller asks
 * paused() before it looks at the password, then reports failed() or succeeded(). The arithmetic
 * sits in after_failure, which touches no file, while SigninThrottle reads and writes the records.
 */
#include "portal/throttle.h"

#include <cstdio>
#include <ctime>
#include <sstream>

#include "framework/process.h"
#include "framework/request.h"
#include "framework/settings.h"
#include "framework/text.h"
#include "portal/pages.h"

namespace portal {

namespace {

// Signs, points and inner blanks give the fallback, but "0" is a valid value and turns a limit
// off. Twelve digits at most keep the later multiplication by 1000 well inside 64 bits.
int64_t whole_setting(std::string_view key, int64_t fallback) {
  std::string_view text = framework::trim(framework::setting(key));
  if (text.empty() || text.size() > 12) return fallback;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return fallback;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

ThrottleRules throttle_rules() {
  ThrottleRules r;
  r.name_failures = whole_setting(throttle_keys::kNameFailures, r.name_failures);
  r.address_failures = whole_setting(throttle_keys::kAddressFailures, r.address_failures);
  r.window_seconds = whole_setting(throttle_keys::kWindow, r.window_seconds);
  r.pause_seconds = whole_setting(throttle_keys::kPause, r.pause_seconds);
  return r;
}

std::string FailureCount::text() const {
  return std::to_string(count) + " " + std::to_string(first_ms) + " " + std::to_string(paused_until_ms) +
         "\n";
}

FailureCount FailureCount::parse(const std::optional<std::string>& text) {
  FailureCount c;
  if (!text) return c;
  std::istringstream in(*text);
  // A record that does not hold three numbers counts as no failures, the same as a missing one.
  if (!(in >> c.count >> c.first_ms >> c.paused_until_ms)) return FailureCount{};
  return c;
}

FailureCount after_failure(FailureCount c, int64_t limit, const ThrottleRules& rules, proof::Moment now) {
  if (limit <= 0) return c;
  // Failures older than the window, or from before a pause that has ended, count no more.
  if (c.count == 0 || now.ms - c.first_ms > rules.window_seconds * 1000 ||
      (c.paused_until_ms && now.ms >= c.paused_until_ms)) {
    // With a window of 900 seconds, a failure 901 seconds after the first starts a new record; one
    // at exactly 900 seconds still adds to the old one.
    c = FailureCount{};
    c.first_ms = now.ms;
  }
  // With a limit of 5, the fifth failure sets the pause and puts the count back to 0, so the next
  // failure counted starts a fresh window.
  if (++c.count >= limit) {
    c.paused_until_ms = now.ms + rules.pause_seconds * 1000;
    c.count = 0;
  }
  return c;
}

SigninThrottle::SigninThrottle(proof::StateFiles files, ThrottleRules rules, std::string name,
                               std::string address)
    : files_(std::move(files)), rules_(rules), name_(std::move(name)), address_(std::move(address)) {}

std::optional<proof::Moment> SigninThrottle::paused(proof::Moment now) const {
  int64_t until = 0;
  auto take = [&](const std::string& key, int64_t limit) {
    if (limit <= 0) return;
    FailureCount c = FailureCount::parse(files_.read(key));
    // A pause ends at its own millisecond: at now equal to paused_until_ms the sign-in goes ahead.
    // When both name and address are paused, the later end is returned.
    if (c.paused_until_ms > now.ms) until = std::max(until, c.paused_until_ms);
  };
  if (!name_.empty()) take(name_key(), rules_.name_failures);
  take(address_key(), rules_.address_failures);
  if (!until) return std::nullopt;
  return proof::Moment{until};
}

void SigninThrottle::failed(proof::Moment now) const {
  // A state folder that cannot be written counts nothing: the sign-in's own refusal
  // stands all the same.
  auto count = [&](const std::string& key, int64_t limit) {
    if (limit <= 0) return;
    // The new count is worked out inside the update, from the text it passes in, not from an
    // earlier read().
    files_.update(key, [&](const std::optional<std::string>& old) {
      return after_failure(FailureCount::parse(old), limit, rules_, now).text();
    });
  };
  if (!name_.empty()) count(name_key(), rules_.name_failures);
  count(address_key(), rules_.address_failures);
}

void SigninThrottle::succeeded() const {
  if (!name_.empty()) files_.remove(name_key());
}

SigninThrottle request_throttle(char kind, std::string_view typed_name) {
  framework::Process& p = framework::P();
  const framework::Settings& settings = p.settings();
  std::string folder =
      proof::state_folder(settings.source(), settings.get(proof::keys::kStateDir)) + "/signin-failures";
  std::string name;
  std::string typed = framework::ascii_upper(framework::trim(typed_name));
  // The kind in front keeps "E SMITH" and "D SMITH" as separate counts. An empty name makes the
  // throttle work on the address alone.
  if (kind != 'S' && !typed.empty() && typed != framework::kNil) name = std::string(1, kind) + " " + typed;
  std::string address(framework::trim(p.VARARRAY[framework::slot::kRemoteAddress]));
  if (address == framework::kNil) address.clear();
  return SigninThrottle(proof::StateFiles(folder), throttle_rules(), name, address);
}

void PAUSED_PAGE(std::string_view register_flag, proof::Moment until, std::string_view home) {
  // Part of a second is rounded up, so the page does not name a time before the pause ends: 10500
  // ms shows as second 11.
  std::time_t t = static_cast<std::time_t>(until.ms / 1000 + (until.ms % 1000 ? 1 : 0));
  std::tm tm{};
  localtime_r(&t, &tm);
  char when[32];
  std::strftime(when, sizeof when, "%H:%M:%S", &tm);
  NOTICE_PAGE("Wagora Web - Sign-in Paused", register_flag, "signinpaused.jpg",
              {"There were too many failed sign-ins with this user name or from this computer.",
               std::string("Signing in is paused until ") + when + " (the server's time).",
               "Please try again then, or ask your administrator for help."},
              home);
}

}  // namespace portal
