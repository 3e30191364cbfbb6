// Verifying the sign-in of a request: CHECK_SIGNIN.
//
// Every page program verifies the page state before it works on a company's tables, in
// two halves:
//
//   1. before any table is opened (check_state_of_process): the proof's form and MAC
//      under the installation secret, its age, its kind against the page state, the
//      company code's and the payroll year's form (proof/proof.h);
//   2. after OPEN_FILES (CHECK_SIGNIN): the record behind the proof: the web user (E, D)
//      in webusers, active; the staff member (S) in webloc; the employee (P) in the
//      company's employee master, whose web password still is the kind the proof stands
//      on (webpass.h): a full proof a password the employee uses, the limited proof of
//      the password change an initial one.
//
// Rights and allowed departments come only from that check: a posted "*", rights code
// or flag counts for nothing. A request that does not verify, or whose rights do not
// reach the program's function, gets the wrong-identification page and ends.
//
//   common::Signin s = common::CHECK_SIGNIN({.kinds = common::WEB_KINDS,
//                                            .function = common::Function::Reports});
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/opener.h"
#include "common/pagestate.h"
#include "common/webusers.h"
#include "proof/proof.h"
#include "proof/signoff.h"

namespace common {

// What a program does, for the rights check.
enum class Function {
  Any,             // any verified sign-in of the kinds the program serves (a known code)
  Reports,         // rights 1, 2, 3, 5, 9, 0
  ChangeEmployee,  // 2, 3, 6, 9, 0
  NewEmployee,     // 3, 6, 9, 0
  Payroll,         // 4, 5, 9, 0
  Checks,          // 9, 0
  ManagerStubs,    // 9, 0
  UserAdmin,       // 0
};
// Whether the rights code reaches the function (an unknown code reaches nothing).
bool rights_allow(std::string_view rights, Function f);

// Sign-in kinds a program serves, as a bit set.
inline constexpr unsigned kind_bit(proof::SigninKind k) {
  return k == proof::SigninKind::Employer ? 1u
         : k == proof::SigninKind::Demo   ? 2u
         : k == proof::SigninKind::Staff  ? 4u
                                          : 8u;
}
inline constexpr unsigned WEB_KINDS = 1u | 2u | 4u;  // employer, demo, bureau staff
inline constexpr unsigned EMPLOYEE_KIND = 8u;
inline constexpr unsigned ALL_KINDS = WEB_KINDS | EMPLOYEE_KIND;

struct SigninNeeds {
  unsigned kinds = WEB_KINDS;
  Function function = Function::Any;
  bool accept_limited = false;  // the login hub's staff client-code post, the password change
};

// The installation secret of this process's settings, or nothing when it is missing or
// not usable.
std::optional<proof::ProofKey> installation_key();
// The proof's maximum age and idle limit in seconds (settings proof_max_age_minutes,
// proof_idle_minutes).
proof::ProofLimits proof_limits();

// ---- sign-offs ----
//
// A log-off and every change of a password end the user's earlier sign-ins
// (proof/signoff.h). The sign-offs of this process's installation (its state folder);
// nothing for settings that come from no file and name no state_dir.
const proof::Signoffs* installation_signoffs();
// Ends every sign-in of `user` (proof::web_user, staff_user, employee_user, signin_user)
// made before now. An installation that cannot keep it is an error (the error page):
// a log-off or a new password must not seem to have worked when it did not.
void end_signins(const std::string& user);

// ---- the staff access code ----
//
// Besides the staff passwords of webloc, the staff password stage accepts the access code
// of the settings (staff_access_code; none by default). Whoever signs in with it has no
// staff record: the proofs issued for it carry a reserved subject that no stored name can
// be (a staff name's scrambled form has exactly ten characters), and CHECK_SIGNIN accepts
// that subject only while the setting is not empty, so that clearing the setting ends
// every sign-in made with the code.
namespace signin_keys {
inline constexpr std::string_view kStaffAccessCode = "staff_access_code";
}  // namespace signin_keys
inline constexpr std::string_view STAFF_ACCESS_SUBJECT = "ACCESS-CODE";
// True when the installation has an access code and `typed` (trimmed and upper-cased, as
// the staff password stage reads it) equals it, upper-cased; compared in constant time.
bool staff_access_code_accepts(std::string_view typed);
// True while the installation has an access code.
bool staff_access_code_set();

// The proof the login hub hands out for the page state it writes next (`outgoing`): bound
// to its fields, this installation's payroll year (WYEAR) and the current time. An
// installation without a usable secret signs nobody in: that is an error (the error page).
std::string issue_signin_proof(const proof::PageStateFields& outgoing, proof::SigninKind kind,
                               proof::ProofStage stage = proof::ProofStage::Full);

// The table-free half for `state` with this process's secret, payroll year (WYEAR) and
// clock.
proof::StateCheck check_state_of_process(const proof::PageStateFields& state, bool accept_limited = false);

// Why the record half refuses.
enum class RecordFault {
  None,
  NoTable,
  NoUser,
  Inactive,
  NoStaff,
  NoEmployee,
  NoWebAccess,  // the employee's password was reset, set or disabled since the proof
};
const char* fault_name(RecordFault f);

struct RecordCheck {
  RecordFault fault = RecordFault::None;
  Signin signin;
  DeptResult depts;
  bool usedepts = false;
};

// The record half on explicit tables, for verified `claims`. `data_folder` is where
// webloc is opened for a staff sign-in.
RecordCheck check_signin_records(engine::Workspace& ws, const WorkAreas& areas,
                                 const proof::ProofClaims& claims, const std::string& data_folder);

// Both halves for the process (the tables of OPEN_FILES open): on success the sign-in is
// kept in session() with ADEPTSOK, LLOCAL, CRIGHTS and USEDEPTS, and the page state's
// proof (and XUPASS) is replaced by a fresh one of the same sign-in, which the page
// hands on; on refusal USER_ERROR.
Signin CHECK_SIGNIN(const SigninNeeds& needs = {});

// Every copy in `state` of the proof that verified as `claims` (xxUpass, UserPasswordE,
// xUserPass), and XUPASS, replaced by a fresh proof of the same sign-in. Returns it.
std::string hand_on_fresh_proof(proof::PageStateFields& state, const proof::ProofClaims& claims);

}  // namespace common
