/*
 * Decides whether a request's sign-in still holds and what it may do. The page state's proof is
 * checked first against the secret, clock, payroll year and sign-offs; the claims it yields are
 * then looked up in the user, staff or employee table, which gives the rights and departments.
 * CHECK_SIGNIN joins both halves, renews the proof and fills the session. Secret, limits and
 * sign-offs are read from the process's settings on each call, so settings and WYEAR must be in
 * place before proofs are issued or checked.
 */
#include "common/signin.h"

#include <cstdlib>
#include <ctime>
#include <memory>

#include <openssl/crypto.h>

#include "common/locking.h"
#include "common/pages.h"
#include "common/tables.h"
#include "common/webpass.h"
#include "engine/error.h"
#include "engine/table.h"
#include "framework/errorsys.h"
#include "framework/files.h"
#include "framework/process.h"
#include "framework/settings.h"
#include "framework/text.h"

namespace common {

// Each function lists the codes that reach it. Code "5", for example, reaches Reports and Payroll
// but not ChangeEmployee. Codes are not ranked, so a higher digit does not include the lower ones.
bool rights_allow(std::string_view rights, Function f) {
  // The code must be exactly one character: an empty text or "90" is refused, although "90" occurs
  // inside several of the sets.
  if (rights.size() != 1) return false;
  auto in = [&](std::string_view set) { return set.find(rights[0]) != std::string_view::npos; };
  switch (f) {
    case Function::Any:
      return in("01234569");
    case Function::Reports:
      return in("123590");
    case Function::ChangeEmployee:
      return in("23690");
    case Function::NewEmployee:
      return in("3690");
    case Function::Payroll:
      return in("4590");
    case Function::Checks:
    case Function::ManagerStubs:
      return in("90");
    case Function::UserAdmin:
      return in("0");
  }
  return false;
}

std::optional<proof::ProofKey> installation_key() {
  return proof::ProofKey::from_hex(framework::setting(proof::keys::kSecret));
}

proof::ProofLimits proof_limits() {
  return proof::proof_limits_from(framework::setting(proof::keys::kMaxAgeMinutes),
                                  framework::setting(proof::keys::kIdleMinutes));
}

const proof::Signoffs* installation_signoffs() {
  const framework::Settings& settings = framework::P().settings();
  std::string state_dir = settings.get(proof::keys::kStateDir);
  // Null needs both conditions: settings from no file that still name a state_dir do get
  // sign-offs.
  if (settings.source().empty() && framework::trim(state_dir).empty()) return nullptr;
  static thread_local std::optional<proof::Signoffs> offs;
  // The object is rebuilt on each call from the current settings, so use a returned pointer before
  // the next call on the same thread and do not keep it.
  offs.emplace(proof::signoff_folder(settings.source(), state_dir));
  return &*offs;
}

void end_signins(const std::string& user) {
  const proof::Signoffs* offs = installation_signoffs();
  // Without a sign-off store this returns quietly; only a failed write raises the error.
  if (offs && !offs->revoke(user, proof::Moment::now()))
    throw engine::RtError("BASE", engine::EG_WRITE, 0,
                          "The sign-off cannot be kept: the installation's state folder cannot be written");
}

namespace {

// Trimming makes a setting of blanks count as no code.
std::string access_code() {
  return framework::ascii_upper(framework::trim(framework::setting(signin_keys::kStaffAccessCode)));
}

}  // namespace

bool staff_access_code_set() { return !access_code().empty(); }

bool staff_access_code_accepts(std::string_view typed) {
  std::string code = access_code();
  std::string given = framework::ascii_upper(framework::trim(typed));
  // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
  // texts. The empty test keeps blank input from matching an unset code.
  return !code.empty() && code.size() == given.size() &&
         CRYPTO_memcmp(code.data(), given.data(), code.size()) == 0;
}

// The payroll year goes into the claims, and check_state_of_process checks against the same WYEAR,
// so a proof has to be issued after WYEAR is set.
std::string issue_signin_proof(const proof::PageStateFields& outgoing, proof::SigninKind kind,
                               proof::ProofStage stage) {
  std::optional<proof::ProofKey> key = installation_key();
  if (!key)
    throw engine::RtError(
        "BASE", engine::EG_ARG, 0,
        "The installation has no usable secret (setting \"secret\", 32 or more hex digits)");
  return proof::issue_proof(
      *key, proof::claims_of(outgoing, kind, stage, framework::P().WYEAR, proof::Moment::now()));
}

proof::StateCheck check_state_of_process(const proof::PageStateFields& state, bool accept_limited) {
  std::optional<proof::ProofKey> key = installation_key();
  return proof::check_page_state(
      state, key ? &*key : nullptr, framework::P().WYEAR, proof::Moment::now(), proof_limits(),
      proof::StateCheckOptions{.accept_limited = accept_limited, .signoffs = installation_signoffs()});
}

std::string hand_on_fresh_proof(proof::PageStateFields& state, const proof::ProofClaims& claims) {
  std::optional<proof::ProofKey> key = installation_key();
  if (!key) return {};
  // The proof that verified: the employee's sign-in field or report trio, else xxUpass.
  std::string old = state.xxUpass;
  if (claims.kind == proof::SigninKind::Employee) {
    std::optional<proof::EmployeeIdentity> id = proof::employee_identity(state);
    if (id) old = id->proof;
  }
  std::string fresh = proof::refresh_proof(*key, claims, proof::Moment::now());
  framework::Process& p = framework::P();
  // Only fields holding the verified proof are replaced; one with other content keeps it. `old` is
  // a copy because the first assignment may overwrite the field it came from. The empty test keeps
  // blank fields blank.
  for (std::string* copy : {&state.xxUpass, &state.UserPasswordE, &state.xUserPass, &p.XUPASS})
    if (!old.empty() && *copy == old) *copy = fresh;
  return fresh;
}

const char* fault_name(RecordFault f) {
  switch (f) {
    case RecordFault::None:
      return "none";
    case RecordFault::NoTable:
      return "table not open";
    case RecordFault::NoUser:
      return "no such user";
    case RecordFault::Inactive:
      return "user not active";
    case RecordFault::NoStaff:
      return "no such staff member";
    case RecordFault::NoEmployee:
      return "no such employee";
    case RecordFault::NoWebAccess:
      return "employee's web access changed";
  }
  return "?";
}

namespace {

// The WEB_PASS of the employee's record; nothing when the master has no such employee.
std::optional<std::string> employee_web_pass(engine::Table& master, std::string_view number) {
  if (number.empty()) return std::nullopt;
  KeepPlace keep(master);
  bool found = false;
  // With the order available the employee is sought, and the number of the record reached is
  // compared again; without it the table is read from the top. Stored numbers are compared without
  // trailing blanks, so `number` must carry none.
  if (master.set_order("emp_no")) {
    found = master.seek(engine::Value(std::string(number)), true) &&
            framework::trim_right(master.get_string("EMP_NO")) == number;
  } else {
    for (master.go_top(); !master.eof(); master.skip())
      if ((found = framework::trim_right(master.get_string("EMP_NO")) == number)) break;
  }
  std::optional<std::string> pass;
  // A table without WEB_PASS gives an empty password, not nullopt, so the caller can tell it from
  // an unknown employee.
  if (found) pass = master.has_field("WEB_PASS") ? master.get_string("WEB_PASS") : std::string();
  return pass;
}

// Whether an employee's proof of `stage` still stands on the stored password: a full proof
// while the password is one the employee uses, the limited proof of the password change
// while it is an initial one. A password reset or access disabled since ends the sign-in.
bool web_access_stands(std::string_view web_pass, proof::ProofStage stage) {
  switch (web_pass_state(web_pass)) {
    case WebPassState::Legacy:
    case WebPassState::Chosen:
      return stage == proof::ProofStage::Full;
    case WebPassState::Initial:
      return stage == proof::ProofStage::Limited;
    case WebPassState::None:
    case WebPassState::Disabled:
      return false;
  }
  return false;
}

// Whether the staff sign-in of `subject` still stands: the staff member is in webloc, or
// the sign-in was made with the access code and the installation still has one.
RecordFault staff_fault(engine::Workspace& ws, std::string_view subject, const std::string& data_folder) {
  // The access code is settled before the folder is searched, so such a sign-in does not need
  // webloc.dbf.
  if (subject == STAFF_ACCESS_SUBJECT)
    return staff_access_code_set() ? RecordFault::None : RecordFault::NoStaff;
  // The staff table is not part of the opened set: it is read here, on its own.
  std::optional<std::string> path = framework::find_file_nocase(data_folder, "webloc.dbf");
  std::unique_ptr<engine::Table> webloc =
      path ? engine::Table::open(*path, engine::OpenMode::Shared, ws.settings) : nullptr;
  if (!webloc) return RecordFault::NoTable;
  return find_staff(*webloc, subject) ? RecordFault::None : RecordFault::NoStaff;
}

}  // namespace

// The claims are copied into the result before any lookup, so `signin` is partly filled even on
// refusal: test `fault` before using it. Each case stops at its first fault, before rights are
// granted.
RecordCheck check_signin_records(engine::Workspace& ws, const WorkAreas& areas,
                                 const proof::ProofClaims& claims, const std::string& data_folder) {
  RecordCheck r;
  r.signin.kind = claims.kind;
  r.signin.stage = claims.stage;
  r.signin.subject = claims.subject;
  r.signin.company = claims.company;
  switch (claims.kind) {
    case proof::SigninKind::Employer:
    case proof::SigninKind::Demo: {
      engine::Table* users = ws.find(areas.NUSERS);
      if (!users) {
        r.fault = RecordFault::NoTable;
        break;
      }
      uint32_t rec = find_web_user(*users, claims.subject, claims.company);
      if (!rec) {
        r.fault = RecordFault::NoUser;
        break;
      }
      bool active;
      std::string rights;
      {
        // Both values are copied out inside this block, because the table's former place comes
        // back when it ends.
        KeepPlace keep(*users);
        users->go_to(rec);
        active = users->get_logical("ACTIVE");
        rights = framework::trim(users->get_string("RIGHTS"));
      }
      if (!active) {
        r.fault = RecordFault::Inactive;
        break;
      }
      // A blank code counts as "1", which reaches Any and Reports and nothing more.
      if (rights.empty()) rights = "1";
      // A demo sign-in gets "9" whatever its record says, which reaches every function except
      // UserAdmin. Its user must still exist and be active.
      r.signin.rights = claims.kind == proof::SigninKind::Demo ? "9" : rights;
      r.signin.user_record = rec;
      r.usedepts = company_uses_departments(ws.find(areas.NCOMPANY));
      r.depts = load_allowed_depts(*users, rec, r.usedepts, ws.find(areas.NDEPARTMENT));
      break;
    }
    case proof::SigninKind::Staff: {
      r.fault = staff_fault(ws, claims.subject, data_folder);
      if (r.fault != RecordFault::None) break;
      r.signin.rights = "9";
      r.signin.staff = true;
      r.depts.how = DeptFill::NoLimit;
      break;
    }
    case proof::SigninKind::Employee: {
      engine::Table* master = ws.find(areas.NMASTER);
      if (!master) {
        r.fault = RecordFault::NoTable;
        break;
      }
      std::optional<std::string> pass = employee_web_pass(*master, claims.subject);
      if (!pass)
        r.fault = RecordFault::NoEmployee;
      else if (!web_access_stands(*pass, claims.stage))
        r.fault = RecordFault::NoWebAccess;
      // No rights are set for an employee, which is why CHECK_SIGNIN leaves this kind out of the
      // rights test.
      r.depts.how = DeptFill::NoLimit;
      break;
    }
  }
  return r;
}

Signin CHECK_SIGNIN(const SigninNeeds& needs) {
  framework::CallFrame frame("CHECK_SIGNIN");
  Session& s = session();
  proof::StateCheck c = check_state_of_process(s.state, needs.accept_limited);
  // The kinds are a bit mask: the default WEB_KINDS is 7 and an employee's bit is 8, so 7 & 8
  // gives 0 and the employee is refused unless the program asks for that kind.
  if (!c || !(needs.kinds & kind_bit(c.claims.kind))) USER_ERROR();
  // A table that cannot be read is an error of its own (the error page), not a refusal.
  RecordCheck r = check_signin_records(workspace(), work_areas(), c.claims, framework::P().NETDIR);
  if (r.fault != RecordFault::None) USER_ERROR();
  if (r.signin.kind != proof::SigninKind::Employee && !rights_allow(r.signin.rights, needs.function))
    USER_ERROR();
  // Proof and session change only after all tests have passed, since USER_ERROR ends the request.
  // A refused sign-in therefore leaves no rights or departments behind.
  hand_on_fresh_proof(s.state, c.claims);
  s.signin = r.signin;
  s.ADEPTSOK = r.depts.depts;
  s.LLOCAL = r.signin.staff;
  s.CRIGHTS = r.signin.rights;
  s.USEDEPTS = r.usedepts;
  return r.signin;
}

}  // namespace common
