// The employee record form that the record page (staffedit) and the new-employee page
// (hireintake) share: what each field shows, the markup of the fields, and the page
// scripts that check a field when it is left.
//
// The record page shows a master record (view_of_record); the new-employee page shows the
// company's defaults (new_record_view). Both forms post the same field names but for the
// names (First1/Last1 on the record page, First/Last on the new-employee page).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "employees/lists.h"
#include "employees/page.h"
#include "engine/decimal.h"
#include "engine/table.h"

namespace employees {

enum class RecordKind { Change, New };

struct RecordLists {
  std::vector<Choice> depts, classes;
  // The tax states; nothing when the company's states table could not be opened (the
  // three state lists are then empty and not posted).
  std::optional<std::vector<std::string>> states;
  std::vector<std::string> tax_states() const;
  // Two blanks (no additional state), then the tax states.
  std::vector<std::string> additional_states() const;
};

struct AccrualView {
  size_t method = 0;
  std::string max, prior, accrued, taken, start, per_hour;
  bool over = false, reset = false, add_used = false;
};

struct RecordView {
  std::string first, last;
  size_t gender = 0;
  std::string address, city, state, ssn, zip, phone, birth;
  std::string payrate;
  size_t period = 0, paytype = 0;
  std::string hire, end, raise;
  size_t fed_status = 0, st_status = 0;
  std::string fex, sex, usadd, stadd;
  size_t dept = 0, wc = 0, tax_state = 0, sui_state = 0, state2 = 0;
  std::string withperc, withdollar;
  AccrualView vac, sic;
  bool prtvsstub = false, tipped = false, def_comp = false, pension = false;
  std::string title, email;
};

// The company settings the forms use.
struct CompanyDefaults {
  bool pto = false;                        // IFPTO: one paid-time-off group
  engine::Decimal vac_acr_rt, sic_acr_rt;  // VAC_ACR_RT, SIC_ACR_RT
  std::string payperiod;                   // PAYPERIOD
  std::string state;                       // S_STATE
  bool direct_deposit = false;             // DIR_DEP
};
CompanyDefaults read_company_defaults(engine::Table& company);

// What the record page shows for the current record of the master (a record at eof()
// shows an empty form).
RecordView view_of_record(const engine::Table& master, const RecordLists& lists);
// The new-employee page's empty form with the company's defaults and `payrate`.
RecordView new_record_view(const CompanyDefaults& co, const RecordLists& lists, const std::string& payrate);

// The width of a master field, for the inputs' MAXLENGTH (0: no such field).
using FieldWidth = std::function<size_t(std::string_view)>;

// The fields of the form, as a table.
std::string record_fields(const PageFrame& f, const RecordView& v, const RecordLists& lists, RecordKind kind,
                          const CompanyDefaults& co, const FieldWidth& width);

// The page scripts: the field checks, the pay period and termination date, the hours to
// accrue, and the pop-ups. `popups` is script run once the page has loaded.
std::string record_scripts(RecordKind kind, std::string_view popups);

// Script pieces for the pop-ups of the alert box, run after loading.
std::string popup_alert(std::string_view html);
std::string popup_info(std::string_view html, int delay_ms = 0);

}  // namespace employees
