/*
 * Gives each user a distinct text key and keeps one moment per key, as decimal milliseconds, in a
 * StateFiles folder. The leading W, S or P keeps the kinds of user apart, and signin_user rebuilds
 * from claims the same key that revoke was given, so both reach one file.
 */
#include "proof/signoff.h"

#include <cstdlib>

namespace proof {

namespace {

// Reads what revoke wrote, hence the allowed newline. Missing, empty, non-numeric or non-positive
// text gives 0.
int64_t moment_of(const std::optional<std::string>& text) {
  if (!text || text->empty()) return 0;
  char* end = nullptr;
  long long v = std::strtoll(text->c_str(), &end, 10);
  return end && (*end == '\0' || *end == '\n') && v > 0 ? v : 0;
}

}  // namespace

// Register "1", company "ABC" and name "joe" give "W1:13:ABCjoe".
std::string web_user(std::string_view register_flag, std::string_view company, std::string_view stored_name) {
  // Lengths in front of each part, so that no two users make one key.
  return "W" + std::to_string(register_flag.size()) + ":" + std::string(register_flag) +
         std::to_string(company.size()) + ":" + std::string(company) + std::string(stored_name);
}

std::string staff_user(std::string_view stored_name) { return "S" + std::string(stored_name); }

std::string employee_user(std::string_view company, std::string_view number) {
  return "P" + std::to_string(company.size()) + ":" + std::string(company) + std::string(number);
}

std::string signin_user(const ProofClaims& c) {
  switch (c.kind) {
    case SigninKind::Employer:
    case SigninKind::Demo:
      return web_user(c.register_flag, c.company, c.subject);
    case SigninKind::Staff:
      return staff_user(c.subject);
    case SigninKind::Employee:
      return employee_user(c.company, c.subject);
  }
  return {};
}

std::string signoff_folder(std::string_view settings_file, std::string_view state_dir_setting) {
  return state_folder(settings_file, state_dir_setting) + "/signoff";
}

Moment Signoffs::not_before(std::string_view user) const { return Moment{moment_of(files_.read(user))}; }

// The maximum is taken inside update, under its lock, so of two simultaneous calls the later
// moment stays.
bool Signoffs::revoke(std::string_view user, Moment at) const {
  return files_.update(user, [&](const std::optional<std::string>& old) {
    return std::to_string(std::max(moment_of(old), at.ms)) + "\n";
  });
}

}  // namespace proof
