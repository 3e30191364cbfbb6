// The sign-in proof, and the page-state query.
//
// After the login hub has verified a sign-in it issues a proof; every later page carries
// it unchanged (in xxUpass, or for an employee in UserPasswordE / xUserPass) and every
// program verifies it before it opens a table. Nothing is kept on the server.
//
// A proof is a keyed MAC (HMAC-SHA256) under the installation secret over what the page
// state says about the sign-in:
//
//   kind      E employer web user, D demo web user, S bureau staff, P employee
//   stage     F full; C limited: the staff proof of the client-code stage (no company)
//             and the employee proof that only the password-change post accepts
//   subject   the stored (scrambled) user or staff name, or the employee number
//   company   the company code ("" only for the staff proof of the client-code stage)
//   register  "1" registered data, "0" demo data
//   staff     the bureau-staff mark: the page's company name ends in "*"
//   year      the payroll year of the installation
//   signed in the moment of the sign-in (milliseconds since 1970)
//   issued    the moment this proof was issued
//
// The login hub issues a proof at the sign-in (both moments the same); every page that
// verifies it hands on a fresh one of the same sign-in (refresh_proof: issued now). A
// proof is refused when its sign-in is older than the maximum age (setting
// proof_max_age_minutes, 12 hours), when it was issued longer ago than the idle limit
// (proof_idle_minutes, 30 minutes: nobody used a page of that sign-in for so long),
// when it was issued in the future, and when the user has logged off or changed the
// password since the sign-in (signoff.h).
//
// The text is "2" (the form's version), the kind, the stage, the two moments in nine
// base-36 digits each and 32 hexadecimal digits of the MAC: 53 letters and digits,
// which pass unchanged through hidden fields, "|"-separated queries and cookies. It
// holds no password and nothing derived from one; MACs are compared in constant time.
//
// This file needs no table and no page framework: the web server checks proofs before it
// hands out a generated document, and so will the pay-stub viewer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace proof {

enum class SigninKind : char { Employer = 'E', Demo = 'D', Staff = 'S', Employee = 'P' };
enum class ProofStage : char { Full = 'F', Limited = 'C' };

// The installation secret: at least 16 bytes, given in the settings as hexadecimal.
class ProofKey {
 public:
  // Nothing when the text is not hexadecimal or shorter than 32 digits (16 bytes).
  static std::optional<ProofKey> from_hex(std::string_view hex);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Settings keys of the proof and their defaults.
namespace keys {
inline constexpr std::string_view kSecret = "secret";
inline constexpr std::string_view kMaxAgeMinutes = "proof_max_age_minutes";
inline constexpr std::string_view kIdleMinutes = "proof_idle_minutes";
}  // namespace keys
inline constexpr int64_t kDefaultProofMaxAge = 12 * 60 * 60;  // seconds
inline constexpr int64_t kDefaultProofIdle = 30 * 60;         // seconds

// A moment as proofs carry it: milliseconds since 1970.
struct Moment {
  int64_t ms = 0;
  static Moment now();
  static Moment from_seconds(int64_t seconds) { return Moment{seconds * 1000}; }
  auto operator<=>(const Moment&) const = default;
};

// How old a proof may be, in seconds: since its sign-in, and since it was issued.
struct ProofLimits {
  int64_t max_age = kDefaultProofMaxAge;
  int64_t idle = kDefaultProofIdle;
};
// The limits as the settings give them: minutes, as text; anything but a positive whole
// number leaves the default.
ProofLimits proof_limits_from(std::string_view max_age_minutes, std::string_view idle_minutes);

// What a proof binds.
struct ProofClaims {
  SigninKind kind = SigninKind::Employer;
  ProofStage stage = ProofStage::Full;
  std::string subject;
  std::string company;
  std::string register_flag;
  bool staff_mark = false;
  std::string year;
  Moment signed_in;
  Moment issued;
};

// HMAC-SHA256 of `data` under `key`: the 32 bytes of the MAC.
std::string hmac_sha256(std::string_view key, std::string_view data);
// SHA-256 of `data`: 32 bytes.
std::string sha256(std::string_view data);

// The proof of `claims` (its moments included).
std::string issue_proof(const ProofKey& key, const ProofClaims& claims);
// A fresh proof of the same sign-in: `claims` issued `now`.
std::string refresh_proof(const ProofKey& key, ProofClaims claims, Moment now);

enum class ProofFault {
  None,
  NoSecret,   // the installation has no usable secret
  Malformed,  // not a proof of this form
  Forged,     // the MAC does not match the page state
  Expired,    // its sign-in is older than the maximum age
  Idle,       // issued longer ago than the idle limit
  Future,     // issued after now
  Revoked,    // the user logged off or changed the password after the sign-in
};
const char* fault_name(ProofFault f);

// What a proof says about itself, readable without the key (its MAC not yet checked).
struct ProofHead {
  SigninKind kind;
  ProofStage stage;
  Moment signed_in;
  Moment issued;
};
std::optional<ProofHead> read_proof_head(std::string_view proof);

// Checks `proof` against the values the page state carries beside it (`expected`; its
// kind, stage and moments are taken from the proof itself) at `now`.
ProofFault verify_proof(const ProofKey& key, std::string_view proof, const ProofClaims& expected, Moment now,
                        const ProofLimits& limits = {});

// ---- the page state as it travels ----

// The fields a page carries about its sign-in, as received ("NIL" already read as "").
struct PageStateFields {
  std::string xxUname, xxUpass, hregister, haddendum, hcompany;
  std::string employee;  // "T" for an employee sign-in
  std::string UserIDE, UserPasswordE, xUserID, xUser, xUserPass;
};

// The company code and the employee number of an employee sign-in: from haddendum,
// UserIDE (code + number) and the report trio, which must all agree where present.
// Nothing when they disagree.
struct EmployeeIdentity {
  std::string company, number, proof;
};
std::optional<EmployeeIdentity> employee_identity(const PageStateFields& f);

// True when `code` can name a company's tables: three ASCII letters or digits.
bool valid_company_code(std::string_view code);
// True when `year` is a payroll year: two ASCII digits.
bool valid_payroll_year(std::string_view year);
// True when the company name carries the bureau-staff mark (a trailing "*").
bool staff_marked(std::string_view hcompany);

// Why a page state's sign-in is refused before any table is opened.
enum class StateFault {
  None,
  NoProof,       // no proof carried
  KindMismatch,  // the proof's kind does not go with the page state
  BadCompany,    // the company code is missing or not three letters or digits
  BadYear,       // the installation's payroll year is not two digits
  StageRefused,  // a limited proof where the program wants a full one
  Proof,         // the proof itself fails (see proof_fault)
};
const char* fault_name(StateFault f);

struct StateCheck {
  StateFault fault = StateFault::None;
  ProofFault proof_fault = ProofFault::None;
  ProofClaims claims;  // what the verified proof binds (valid when fault is None)
  explicit operator bool() const { return fault == StateFault::None; }
};

class Signoffs;

struct StateCheckOptions {
  bool accept_limited = false;  // a limited-stage proof is what the program expects
  // Where the installation keeps its users' sign-offs (signoff.h); none: not looked at.
  const Signoffs* signoffs = nullptr;
};

// The claims of a page state as the login hub issues them and every program checks
// them: `kind` and `stage` chosen by the caller, the rest read from the fields; signed
// in and issued `at`.
ProofClaims claims_of(const PageStateFields& f, SigninKind kind, ProofStage stage, std::string_view year,
                      Moment at);

// The whole table-free part of the sign-in check: the proof's format, kind against the
// page state (E or S with register "1", D with "0", P with employee "T"), the company
// code's form, the payroll year's form, the MAC, the ages, the user's sign-offs.
StateCheck check_page_state(const PageStateFields& f, const ProofKey* key, std::string_view year, Moment now,
                            const ProofLimits& limits = {}, const StateCheckOptions& options = {});

// ---- queries ----

// A value travels in a link in two layers, and each is undone once:
//   writer   every byte but letters, digits and "-._~" becomes %XX (so no value holds a
//            "|", and the link is plain ASCII that browsers pass on unchanged), then
//            every "%" of that becomes "%25";
//   request  the framework's fixed decoding turns each "%25" back into "%" (it decodes
//            the Query String like every line of the request profile);
//   reader   read_query splits that text and percent-decodes each field.
// So the framework's decoding never reaches into a value, and every byte comes back as
// it was written ("50%2F50 Co" stays "50%2F50 Co").

// The query reader rule, on the Query String as the framework decoded it: the query
// trimmed; each field but the last is the text up to the next "|" (with no "|" left it
// is empty and the rest is kept); the last takes all that remains. Each field is then
// percent-decoded.
std::vector<std::string> read_query(std::string_view query, size_t fields);

// One query field as a writer puts it (both layers above).
std::string query_field(std::string_view value);
// Fields joined with "|", each encoded.
std::string make_query(const std::vector<std::string>& values);

// The page-state query's fields in order: xxUname, xxUpass, hregister, haddendum,
// hcompany. `query` as the framework decoded it.
inline constexpr size_t kPageStateFields = 5;
PageStateFields page_state_from_query(std::string_view query);
// The same from a query as it came in the URL (the web server, before any program):
// first what the framework's decoding does that the reader's own decoding would not
// do again ("+" becomes a blank, "%25" a "%"), so that the fields are exactly those
// the programs read.
PageStateFields page_state_from_url_query(std::string_view query);
// An employee's links carry the sign-in id in the name field and the employee's proof in
// the proof field: when the proof is an employee's, the fields are read as an employee
// sign-in.
void read_employee_link(PageStateFields& f);

}  // namespace proof
