/*
 * Finds web users and staff in their tables and works out which departments a user may see. The
 * list is one text of four-character codes in the user's record, cut into pieces for use and
 * filled with all departments when it is blank and the company uses departments. Filling the
 * session first checks the sign-in proof, then finds the active user, and only then loads the
 * list. Later department checks read just the session. The lookups put each table's order and
 * record back afterwards.
 */
#include "common/webusers.h"

#include <algorithm>
#include <cstdio>

#include "common/pages.h"
#include "common/pagestate.h"
#include "common/scramble.h"
#include "common/signin.h"
#include "common/tables.h"
#include "framework/errorsys.h"
#include "framework/process.h"
#include "framework/text.h"

namespace common {

namespace {

// Pads with zeros to at least four characters, 7 giving "0007"; a number above 9999 comes out
// longer.
std::string four_digits(long long n) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%04lld", n);
  return buf;
}

}  // namespace

// Returns 0 when nothing matches, which works as a marker because record numbers start at 1. With
// duplicates the first in the table's active order wins. Only the stored PAYID is trimmed, so
// company must come without trailing blanks.
uint32_t find_web_user(engine::Table& users, std::string_view web_id, std::string_view company) {
  KeepPlace keep(users);
  for (users.go_top(); !users.eof(); users.skip()) {
    // WEB_ID is compared with its stored padding cut: a C 10 field holding a ten-character
    // scramble has none, and a shorter stored value is matched exactly as it was written.
    std::string stored = users.get_string("WEB_ID");
    std::string_view id = framework::trim_right(stored);
    if (id == framework::trim_right(web_id) && framework::trim_right(users.get_string("PAYID")) == company)
      return users.recno();
  }
  return 0;
}

std::string staff_subject(std::string_view localuser) {
  return WEBENCRYPT(framework::ascii_upper(framework::trim(localuser)));
}

// Each LOCALUSER is put through staff_subject and the results are compared, so the subject never
// has to be turned back into a name.
uint32_t find_staff(engine::Table& webloc, std::string_view subject) {
  if (subject.empty()) return 0;
  KeepPlace keep(webloc);
  for (webloc.go_top(); !webloc.eof(); webloc.skip())
    if (staff_subject(webloc.get_string("LOCALUSER")) == subject) return webloc.recno();
  return 0;
}

// "00100020" gives "0010" and "0020", and a blank text gives an empty list. A length that is no
// multiple of four leaves a shorter last piece.
std::vector<std::string> cut_dept_list(std::string_view dept_acc) {
  std::string_view s = framework::trim(dept_acc);
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size(); i += 4) out.emplace_back(s.substr(i, 4));
  return out;
}

std::vector<Department> departments_in_order(engine::Table& departments) {
  KeepPlace keep(departments);
  struct Row {
    std::string key;
    Department dept;
  };
  std::vector<Row> rows;
  for (departments.go_top(); !departments.eof(); departments.skip()) {
    engine::Decimal id = departments.get_number("DEPTID");
    // The sort key is the number as four-wide text, separate from the zero-padded code that is
    // returned.
    rows.push_back({id.str(4, 0), {four_digits(id.to_int()), field_text(departments, "DEPDESC")}});
  }
  // Stable, so departments with the same key stay in the order the table was walked. Duplicates
  // are not removed.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
  std::vector<Department> out;
  out.reserve(rows.size());
  for (Row& r : rows) out.push_back(std::move(r.dept));
  return out;
}

// Departments 10 and 20 give "00100020", the layout cut_dept_list takes apart again.
std::string all_departments_text(engine::Table& departments) {
  std::string text;
  for (const Department& d : departments_in_order(departments)) text += d.code;
  return text;
}

DeptResult load_allowed_depts(engine::Table& users, uint32_t user_record, bool usedepts,
                              engine::Table* departments) {
  KeepPlace keep(users);
  DeptResult r;
  users.go_to(user_record);
  r.depts = cut_dept_list(users.get_string("DEPT_ACC"));
  // A list that is already there is returned without taking a lock or writing.
  if (!r.depts.empty()) return r;
  if (!usedepts || !departments) {
    // The list stays empty here, which department_passes reads as no restriction.
    r.how = DeptFill::NoLimit;
    return r;
  }
  std::string all = all_departments_text(*departments);
  if (all.size() > field_width(users, "DEPT_ACC")) {
    // Cut, the list would lose departments for good (and might end inside a number).
    r.how = DeptFill::TooLong;
    return r;
  }
  if (!users.lock_record(user_record)) {
    r.how = DeptFill::LockRefused;
    return r;
  }
  // The lock re-read the record: another request or the administration may have written
  // a list meanwhile, which stays.
  if (field_text(users, "DEPT_ACC").empty()) {
    users.put("DEPT_ACC", engine::Value(all));
    users.commit();
    r.how = DeptFill::WroteAll;
  }
  // Read back from the record rather than taken from the text built above, so the result is the
  // list that really stands there, whoever wrote it. This happens before the lock is released.
  r.depts = cut_dept_list(users.get_string("DEPT_ACC"));
  users.unlock_record(user_record);
  return r;
}

// Only the first record in the table's active order counts. A null or empty table, or one without
// the field, means departments are not used.
bool company_uses_departments(engine::Table* company) {
  if (!company || !company->has_field("USEDEPTS")) return false;
  KeepPlace keep(*company);
  company->go_top();
  return !company->eof() && company->get_logical("USEDEPTS");
}

bool department_passes(bool staff, bool usedepts, const std::vector<std::string>& allowed, long long dept) {
  if (staff || !usedepts || allowed.empty()) return true;
  // The codes are compared as text, so the number needs the same padding as the stored ones: 20 is
  // looked up as "0020".
  std::string code = four_digits(dept);
  return std::find(allowed.begin(), allowed.end(), code) != allowed.end();
}

// Depends on the session's USEDEPTS and ADEPTSOK, so FILL_ALLOWED_DEPTS_ARRAY has to run before
// its answer reflects the user's list.
bool DEPT_OK(long long dept) {
  const Session& s = session();
  return department_passes(s.LLOCAL, s.USEDEPTS, s.ADEPTSOK, dept);
}

void FILL_ALLOWED_DEPTS_ARRAY(std::string_view user_name, std::string_view proof) {
  framework::CallFrame frame("FILL_ALLOWED_DEPTS_ARRAY");
  engine::Workspace& ws = workspace();
  const WorkAreas& areas = work_areas();
  engine::Area selected = ws.selected();
  Session& s = session();
  // Cleared before any check, so that a list from an earlier call does not outlast a failed one.
  s.ADEPTSOK.clear();

  // The sign-in as the page carries it, with this user and proof.
  PageState state = s.state;
  state.xxUname = std::string(user_name);
  state.xxUpass = std::string(proof);
  proof::StateCheck check = check_state_of_process(state);
  if (!check ||
      (check.claims.kind != proof::SigninKind::Employer && check.claims.kind != proof::SigninKind::Demo))
    USER_ERROR();
  engine::Table* users = ws.find(areas.NUSERS);
  // The pointer is dereferenced right after this test, so the code counts on USER_ERROR not
  // returning.
  if (!users) USER_ERROR();
  // The user is looked up by the subject and company from the checked claims, not by the user_name
  // passed in.
  uint32_t rec = find_web_user(*users, check.claims.subject, check.claims.company);
  if (!rec) USER_ERROR();
  {
    KeepPlace keep(*users);
    users->go_to(rec);
    if (!users->get_logical("ACTIVE")) USER_ERROR();
  }
  // Set before the next call, which needs it to decide whether a blank list is filled. Either
  // table may be absent, as both functions accept a null pointer.
  s.USEDEPTS = company_uses_departments(ws.find(areas.NCOMPANY));
  s.ADEPTSOK = load_allowed_depts(*users, rec, s.USEDEPTS, ws.find(areas.NDEPARTMENT)).depts;
  ws.select(selected);
}

}  // namespace common
