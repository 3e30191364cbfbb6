// The login hub, gatehouse: every sign-in form posts to it and every "main menu" link or
// button returns to it.
//
// Per request it decides what kind of request it is (classify), verifies the credentials
// or the sign-in proof, writes the sign-in logs, issues the sign-in proof and shows a
// stage page of the bureau staff sign-in, a refusal, or the main menu. It is the only
// program that compares passwords of web users and bureau staff.
//
// The bureau staff sign-in takes three requests: the staff sign-in page (staffgate) ->
// the password page -> the client-code page -> the main menu. The proof the password
// check issues (kind S, limited, no company) is good only for the client-code post.
#pragma once

#include <string>
#include <string_view>

#include "engine/table.h"
#include "framework/request.h"

namespace portal {

// The classes of requests, in the order they are tested.
enum class HubRequest {
  Employee,            // employee "T": an employee's sign-in or return
  StaffPasswordPage,   // hlocal "T", fromhtm "T", no pass: ask for the staff password
  StaffPasswordCheck,  // hlocal "T", fromhtm not "T", a pass: check it, ask for the client code
  EmployerSignin,      // xyz "XYZ"
  DemoSignin,          // xyz "ZYX"
  StaffClientCode,     // hlocal "W": the client code of a verified staff member
  TemporaryDemo,       // tempid: a temporary demo identification
  Return,              // anything else: the page state of a return to the menu
};
HubRequest classify(const framework::FieldList& fields);
const char* request_name(HubRequest r);

// A typed sign-in value: "" for a missing field, else trimmed and upper-cased.
std::string typed_credential(const framework::FieldList& fields, std::string_view name);

// Texts compared without an early exit (stored password forms).
bool same_secret(std::string_view a, std::string_view b);

// The first record, in record order, whose WEB_ID and WEB_PSWD are these scrambled
// forms; 0 when none. The table's order and position are kept.
uint32_t find_credentials(engine::Table& users, std::string_view web_id, std::string_view web_pswd);

// The first webloc record whose PASSWORD is this scrambled form; 0 when none.
uint32_t find_staff_password(engine::Table& webloc, std::string_view scrambled);

// Whether any record of the company has rights "0".
bool company_has_administrator(engine::Table& users, std::string_view company);

// The company title as the login hub carries it: apostrophe, "[" and double quote as
// blanks, trimmed.
std::string clean_title(std::string_view title);

// The program's main routine.
int gatehouse_main(int argc, char** argv);

}  // namespace portal
