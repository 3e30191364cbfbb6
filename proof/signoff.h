// Sign-offs: a user's log-off, or a change of the user's password, ends every sign-in
// of that user made before it.
//
// A proof carries the moment of its sign-in; the installation keeps, per user, the
// moment from which sign-ins count (its state folder, state_files.h: no table of the
// desktop product holds it). A proof whose sign-in lies before that moment is refused
// everywhere a proof is checked, the web server's document check included.
//
//   proof::Signoffs offs(proof::signoff_folder(settings_file, setting("state_dir")));
//   offs.revoke(proof::signin_user(claims), proof::Moment::now());   // at log-off
//   offs.revoke(proof::web_user("1", "ABC", web_id), now);           // a new password
//
// Who a user is: a web user by data folder (register flag), company code and stored
// name; a staff member by name (a log-off ends the member's sign-ins to every company);
// an employee by company code and employee number. The names are the proofs' subjects.
#pragma once

#include <string>
#include <string_view>

#include "proof/proof.h"
#include "proof/state_files.h"

namespace proof {

std::string web_user(std::string_view register_flag, std::string_view company, std::string_view stored_name);
std::string staff_user(std::string_view stored_name);
std::string employee_user(std::string_view company, std::string_view number);
// The user a verified sign-in is.
std::string signin_user(const ProofClaims& claims);

// <state folder>/signoff.
std::string signoff_folder(std::string_view settings_file, std::string_view state_dir_setting);

class Signoffs {
 public:
  explicit Signoffs(std::string folder) : files_(std::move(folder)) {}
  // The moment from which the user's sign-ins count; Moment{} when none was ended.
  Moment not_before(std::string_view user) const;
  // Ends every sign-in of `user` made before `at` (a later moment already kept stays).
  // False when the state folder cannot be written.
  bool revoke(std::string_view user, Moment at) const;

 private:
  StateFiles files_;
};

}  // namespace proof
