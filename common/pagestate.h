// The page state: what every page carries about the person in front of it, how the
// programs read it from the request, and how they write it into the forms and links of
// the pages they send.
//
//   common::PageState& s = common::READ_PAGE_STATE();        // query first, else posted
//   ... s.xxUname, s.haddendum, s.query_value("paydate") ...
//   PUT("<A HREF=\"gatehouse.dll?" + html_attr(page_state_query(s)) + "\">");
//   PUT(page_state_hidden_fields(s));                          // inside a form
//
// The fields (hidden in every page of a signed-in user; names matched ignoring case):
// xxUname (the stored, scrambled user name), xxUpass (the sign-in proof, proof/proof.h),
// hregister ("1" registered data, "0" demo), haddendum (the company code), hcompany (the
// company name with "_" for blanks, "*" at its end for bureau staff); an employee's
// pages add employee "T", UserIDE, UserPasswordE (the employee's proof), GetYearE,
// Client and the report trio xUserID, xUser, xUserPass.
//
// A link carries the state as a "|"-separated query instead. When a request has a
// non-empty query, the query supplies the state and posted state fields are ignored; the
// sign-in posts (xyz "XYZ" or "ZYX") are read from their posted fields whatever query
// they carry. Each program names the format of the queries it accepts (below).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/request.h"
#include "proof/proof.h"

namespace common {

// The fields of one query format, in order.
using QueryFormat = std::vector<std::string_view>;

// gatehouse (back to the main menu) and every report program.
extern const QueryFormat PAGE_STATE_QUERY;
// portalexit: the five, then the action ("L" log off, "Q" no page).
extern const QueryFormat LOGOFF_QUERY;
// wagesheet, laborsplit.
extern const QueryFormat PAYROLL_QUERY;
// lineitemview.
extern const QueryFormat DETAIL_QUERY;
// staffedit.
extern const QueryFormat EMPLOYEE_RECORD_QUERY;
// regionlevy, offsetdesk, depositsetup, withholdform, leavebook, sidewage.
extern const QueryFormat EMPLOYEE_TAB_QUERY;

struct PageState : proof::PageStateFields {
  std::string GetYearE, Client;
  bool from_query = false;    // the state came from the query string
  bool sign_in_post = false;  // a post of a sign-in form (xyz "XYZ" or "ZYX")
  // Every field of the query by the format's names (empty without a query).
  std::vector<std::pair<std::string, std::string>> query;
  // A field of the query by name ("" when the format has no such field or there was no
  // query).
  std::string query_value(std::string_view name) const;
};

// The page state of a request: `posted` are its form fields, `query_string` its Query
// String (request slot 40; "NIL" reads as none).
PageState read_page_state(const framework::FieldList& posted, std::string_view query_string,
                          const QueryFormat& format = PAGE_STATE_QUERY);

// The entry method of a payroll or detail query: the last character of the whole query.
std::string entry_method(std::string_view query_string);

// ---- writers ----

// The page-state query: the five fields, each encoded, joined with "|"; `more` follow.
std::string page_state_query(const proof::PageStateFields& f, const std::vector<std::string>& more = {});
// <INPUT TYPE="hidden" NAME="name" VALUE="value"> with the value escaped.
std::string hidden_field(std::string_view name, std::string_view value);
// The five page-state fields as hidden fields.
std::string page_state_hidden_fields(const proof::PageStateFields& f);
// The employee sign-in fields (employee, GetYearE, UserIDE, UserPasswordE, Client).
std::string employee_hidden_fields(const PageState& s);

// ---- the company name ----

// The name as pages show it: "_", "#" and "'" become blanks, upper-cased, cut to 40
// characters; "XXX???" when nothing is left.
std::string company_display(std::string_view hcompany);
// The name as hcompany carries it: trimmed; apostrophe, double quote, "[" and "#" become blanks,
// then every blank "_".
std::string company_state_text(std::string_view title);

// ---- the process's names ----

// The sign-in as CHECK_SIGNIN established it.
struct Signin {
  proof::SigninKind kind = proof::SigninKind::Employer;
  proof::ProofStage stage = proof::ProofStage::Full;
  std::string subject;       // stored user or staff name, or the employee number
  std::string company;       // the verified company code ("" for the staff stage)
  std::string rights;        // "0".."9"; "" for an employee
  bool staff = false;        // LLOCAL: verified bureau staff
  uint32_t user_record = 0;  // the webusers record of a web user
};

// The common library's process-wide names.
struct Session {
  PageState state;
  std::optional<Signin> signin;  // set once the sign-in verified
  std::vector<std::string> ADEPTSOK;
  bool LLOCAL = false;
  std::string CRIGHTS;
  bool USEDEPTS = false;  // the company works with departments (<code>_CO)
};
Session& session();

// Reads the request's page state into session().state and the framework's names:
// XUNAME, XUPASS, LREGISTER, CUSERID and CADDENDUM (CUSERID only when the code is three
// letters or digits, so that no other text ever reaches a table name).
PageState& READ_PAGE_STATE(const QueryFormat& format = PAGE_STATE_QUERY);

}  // namespace common
