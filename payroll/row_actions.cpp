/*
 * Carries out three changes to a payroll table, adding one paycheck, removing one and clearing
 * those the user may see, and writes the page that reports the result. Each program reads its post
 * into an ActionPost, acts only if confirmed() holds, closes the workspace and then writes the
 * page from the strings and dates it kept. The table functions return outcomes that append_lines,
 * drop_line and wipe_line turn into text. Removals lock a record and read it again before
 * deleting, because it may have changed since the first read.
 */
#include "payroll/row_actions.h"

#include <algorithm>

#include "common/locking.h"
#include "common/opener.h"
#include "common/pages.h"
#include "common/pagestate.h"
#include "common/skeleton.h"
#include "framework/escape.h"
#include "framework/process.h"
#include "framework/text.h"
#include "payroll/paycalc.h"
#include "payroll/review_page.h"

namespace payroll {

using framework::html_attr;
using framework::html_text;

namespace {

const Decimal kOvertime = *Decimal::parse("1.5");

// A clicked image button posts its name with ".x", the horizontal click position. A missing field
// and a position of 0 both count as not pressed.
bool above_zero(const Posted& post, std::string_view button) {
  const std::string* v = post.text(std::string(button) + ".x");
  return v && Decimal::val(*v) > Decimal();
}

}  // namespace

// A post that carries both buttons counts as canceled.
bool confirmed(const Posted& post) { return above_zero(post, "AllSave") && !above_zero(post, "AllDiscard"); }

// ---- adding --------------------------------------------------------------------------

Paycheck appended_paycheck(const Employee& emp, const Decimal& wcid, const PeriodRequest& period,
                           const RateScale& scale) {
  // The selection's new paycheck (the serial's way), less what an added paycheck leaves
  // for the user: the regular hours and the tips split into cash and charged.
  Paycheck p = new_paycheck(emp, wcid, period, CreationWay::Selection);
  p.hours = Decimal();
  p.cash_tips = p.chrg_tips = Decimal();
  // A salaried employee keeps the regular pay and the rates that new_paycheck set. For the others
  // regular pay follows the hours down to zero, and the rates are worked out from the pay rate: at
  // two decimals 15.25 gives 22.875, stored as 22.88, for overtime and 30.50 for double time.
  if (!emp.salaried()) {
    p.regpay = Decimal();
    p.otrate = (emp.payrate * kOvertime).rounded(scale.otrate);
    p.dtrate = (emp.payrate * Decimal(2)).rounded(scale.dtrate);
  }
  return p;
}

// The tests of the employee, the department, the payroll and the amounts all come before
// record_add, so a paycheck they turn down leaves no empty record behind. The outcome starts as
// NotFound, which is what the first return reports.
AppendResult append_paycheck(const GridTables& g, const Access& access, std::string_view empNo,
                             std::string_view filter, const Clock& clock) {
  AppendResult r;
  r.emp = find_employee(g.M(), empNo);
  if (!r.emp.found) return r;
  if (!access.dept_ok(r.emp.dept)) {
    r.outcome = AppendOutcome::NotAllowed;
    return r;
  }
  engine::Table& t = g.T();
  t.set_order("filetext");
  t.go_top();
  if (t.eof()) {
    r.outcome = AppendOutcome::EmptyPayroll;
    return r;
  }
  // The dates are copied from the payroll's first paycheck and not taken from the post, so the new
  // paycheck agrees with it; only the frequency filter comes from the caller.
  PeriodRequest period;
  period.paydate = t.get_string("DATE");
  period.enddate = t.get_string("PRD_END");
  period.startdate = t.get_string("PRD_BGN");
  period.filter = std::string(filter);

  const Paycheck blank;
  Paycheck p = appended_paycheck(r.emp, department_wcid(g.D(), r.emp.dept), period, RateScale::of(t));
  // Compares the same blank and new paycheck that write_changes gets later, so the amounts tested
  // here are the ones written.
  if (misfit(t, blank, p)) {
    r.outcome = AppendOutcome::TooLarge;
    return r;
  }
  // The paycheck arrives whole or not at all.
  engine::Table::Batch batch(t);
  if (!common::record_add(g.ws, kLockSeconds, g.text, g.sleep)) {
    r.outcome = AppendOutcome::Refused;
    r.payroll_held = g.payroll_held();
    return r;
  }
  r.recno = t.recno();
  // The serial is made from the record number, which is known only after the add; it must be set
  // before write_changes to reach the table.
  p.myserial = row_serial(clock, r.recno);
  write_changes(t, blank, p);
  t.unlock_record(r.recno);
  batch.commit();
  t.commit();
  r.outcome = AppendOutcome::Added;
  return r;
}

// ---- removing ----------------------------------------------------------------------------

DropResult drop_paycheck(const GridTables& g, const Access& access, std::string_view posted) {
  DropResult r;
  const std::string key(framework::trim(posted));
  // The first four characters are the employee number, so a shorter key cannot name a paycheck and
  // the outcome stays NotFound.
  if (key.size() < 4) return r;
  const std::string empNo = key.substr(0, 4);
  engine::Table& t = g.T();
  t.set_order("emp_no");
  if (!t.seek(engine::Value(empNo), true)) return r;
  // In this order the paychecks of one employee stand together, so the scan ends at the first
  // other number. The key "0012A7" seeks "0012" and passes over that employee's other paychecks
  // until the whole key matches.
  for (; !t.eof(); t.skip()) {
    const Paycheck p = read_paycheck(t);
    if (p.emp_no != empNo) return r;
    if (p.trimmed_key() != key) continue;
    r.name = row_name(p);
    if (!access.dept_ok(p.dept)) {
      r.outcome = DropOutcome::NotAllowed;
      return r;
    }
    const uint32_t recno = t.recno();
    if (!g.lock_paycheck()) {
      r.outcome = DropOutcome::InUse;
      r.payroll_held = g.payroll_held();
      return r;
    }
    // As the lock found it: removed, or moved to another department, meanwhile.
    const Paycheck now = read_paycheck(t);
    // From here on each return must release the lock first. A paycheck whose key has changed
    // counts as gone: the outcome stays NotFound, but r.name is already set, so the message can
    // still name it.
    if (t.eof() || t.deleted() || now.trimmed_key() != key) {
      t.unlock_record(recno);
      return r;
    }
    if (!access.dept_ok(now.dept)) {
      t.unlock_record(recno);
      r.outcome = DropOutcome::NotAllowed;
      return r;
    }
    t.delete_record();
    t.unlock_record(recno);
    t.commit();
    r.outcome = DropOutcome::Removed;
    return r;
  }
  return r;
}

// ---- clearing ------------------------------------------------------------------------------

WipeResult wipe_payroll(const GridTables& g, const Access& access) {
  WipeResult r;
  engine::Table& t = g.T();
  t.set_order("filetext");
  const int fDept = t.field_index("DEPT");
  // Without a DEPT field the index is -1, and each paycheck then counts as department zero instead
  // of -1 being cast to a huge index.
  auto dept = [&] { return fDept < 0 ? Decimal() : t.get_number(static_cast<size_t>(fDept)); };
  // The record numbers are gathered before any locking, because the go_to calls below move the
  // table's position and would disturb this walk.
  std::vector<uint32_t> visible;
  for (t.go_top(); !t.eof(); t.skip())
    if (access.dept_ok(dept())) visible.push_back(t.recno());

  // Every paycheck is locked before the one change that removes them begins, in record
  // order (the locks of neighbouring records join into one range); the paychecks another
  // user holds are named in the order above.
  std::vector<std::pair<uint32_t, size_t>> order;
  // Pairs each record number with its place in the walk: records 7, 2, 5 become (2,1), (5,2),
  // (7,0) once sorted. If 5 and 7 are held by others, sorting held by place names 7 before 5
  // again.
  for (size_t i = 0; i < visible.size(); ++i) order.emplace_back(visible[i], i);
  std::sort(order.begin(), order.end());
  std::vector<uint32_t> locked;
  std::vector<std::pair<size_t, std::string>> held;
  for (const auto& [recno, pos] : order) {
    if (!g.lock_paycheck_at(recno)) {
      t.go_to(recno);
      // A record that is already removed needs no mention, even though its lock failed.
      if (!t.eof() && !t.deleted()) held.emplace_back(pos, row_name(read_paycheck(t)));
      continue;
    }
    t.go_to(recno);  // read under the lock
    // A record removed or moved out of the user's departments before the lock was won is let go,
    // neither cleared nor reported.
    if (t.eof() || t.deleted() || !access.dept_ok(dept())) {
      t.unlock_record(recno);
      continue;
    }
    locked.push_back(recno);
  }
  std::sort(held.begin(), held.end());
  for (auto& [pos, name] : held) r.report.not_locked(std::move(name), g);
  if (!locked.empty()) {
    engine::Table::Batch batch(t);
    for (uint32_t recno : locked) {
      t.go_to(recno);
      t.delete_record();
    }
    batch.commit();
  }
  // The locks are kept until the batch is committed, so none of these records is released while
  // the clearing is half done.
  for (uint32_t recno : locked) t.unlock_record(recno);
  t.commit();
  r.removed = static_cast<int>(locked.size());
  return r;
}

// ---- the pages ----------------------------------------------------------------------------

namespace {

const char* const kNoCache =
    "<META HTTP-EQUIV=\"Pragma\" CONTENT=\"no-cache\">\r\n"
    "<META HTTP-EQUIV=\"Cache-Control\" CONTENT=\"no-cache, no-store\">\r\n"
    "<META HTTP-EQUIV=\"Expires\" CONTENT=\"0\">\r\n";

const char* const kBoxStyle =
    "<STYLE type=\"text/css\">\r\n"
    ".result {font-family:Tahoma, Arial; font-size:15px; font-weight:bold; color:#1d2a3a;"
    " border:2px solid #2e75b6; background:#f4f7fb; padding:16px 24px; width:520px}\r\n"
    ".problem {color:#c00000}\r\n"
    "</STYLE>\r\n";

// The result box: lines of text, the first as the result, the others in red.
std::string result_box(const std::vector<std::string>& lines, bool problem) {
  std::string s = "<DIV class=\"result\" ID=\"result\">";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) s += "<BR>";
    // With problem set the first line turns red as well. The text is escaped here, so callers pass
    // plain text.
    s += (problem || i ? "<SPAN class=\"problem\">" : "<SPAN>") + html_text(lines[i]) + "</SPAN>";
  }
  return s + "</DIV>";
}

// The form back to the grid with these hidden fields (after the page state's).
std::string back_to_grid(const ReviewFrame& f,
                         const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string s = "<FORM METHOD=\"POST\" ACTION=\"wagesheet.dll\" NAME=\"wagesheet\">\r\n" +
                  common::image_button("backpayr", "backpayr.jpg", "Back to payroll") + "\r\n";
  s += common::page_state_hidden_fields(f.ps);
  for (const auto& [name, value] : fields) s += common::hidden_field(name, value);
  return s + "\r\n</FORM>\r\n";
}

// What every action reads of its post: the dialog's buttons and the payroll's dates.
struct ActionPost {
  // Members are initialized in the order they are declared, and dates reads the epoch through ws,
  // so ws must stay above it.
  engine::Workspace& ws = common::workspace();
  const Posted post{framework::P().AFIELDARRAY};
  const PayrollDates dates = posted_dates(framework::P().AFIELDARRAY, ws.settings.epoch);
};

ReviewFrame frame() {
  framework::Process& p = framework::P();
  // The frame refers to the process's output page and the session's state without copying them, so
  // it must not outlive either.
  return ReviewFrame{p.NHOUT, common::session().state, p.WYEAR, p.YUSERAGENT};
}

std::string posted_hwchar(const Posted& post) {
  return framework::trim(post.value("hwchar")).empty() ? " " : "w";
}

std::vector<std::string> append_lines(const AppendResult& r) {
  // Success gives a single line with the employee's number and name. Each other outcome gets the
  // general line first and then its own reason.
  if (r.outcome == AppendOutcome::Added)
    return {"(" + std::string(framework::trim_right(r.emp.ssn)) + ") " +
            std::string(framework::trim_right(r.emp.name))};
  std::vector<std::string> lines = {"Database problem, please try again..."};
  switch (r.outcome) {
    case AppendOutcome::NotFound:
      lines.push_back("The employee is not in the employee file.");
      break;
    case AppendOutcome::NotAllowed:
      lines.push_back("The employee is not in a department you may enter the payroll of.");
      break;
    case AppendOutcome::EmptyPayroll:
      lines.push_back("The payroll has no paycheck yet: open the payroll of the pay date first.");
      break;
    case AppendOutcome::TooLarge:
      lines.push_back("A standing amount of the employee is too large for the payroll.");
      break;
    case AppendOutcome::Refused:
      lines.push_back(r.payroll_held ? std::string(kPayrollInUse) : "The payroll is busy.");
      break;
    // Already returned above; the case only keeps the switch complete.
    case AppendOutcome::Added:
      break;
  }
  return lines;
}

// An empty result means there is nothing to report, and CHECKDROP then leaves out the red box. The
// posted key stands in for the name when no paycheck was found.
std::string drop_line(const DropResult& r, std::string_view key) {
  const std::string who = r.name.empty() ? "( " + std::string(framework::trim(key)) + " )" : r.name;
  switch (r.outcome) {
    case DropOutcome::Removed:
      return "";
    case DropOutcome::NotFound:
      return "Not removed: the paycheck " + who + " is no longer in the payroll.";
    case DropOutcome::NotAllowed:
      return "Not removed: " + who + " is in a department you may not enter the payroll of.";
    case DropOutcome::InUse:
      return r.payroll_held ? std::string(kPayrollInUse) + " " + who + " was NOT removed."
                            : "Another user is working on " + who + ": it was NOT removed.";
  }
  return "";
}

// Empty when no paycheck was held. Otherwise the wording depends on whether the payroll as a whole
// was held or single paychecks were.
std::string wipe_line(const WipeResult& r) {
  if (r.report.locked.empty()) return "";
  const std::string names = names_once(r.report.locked);
  return r.report.payroll_held ? std::string(kPayrollInUse) + " NOT cleared: " + names + "."
                               : "In use by another user, NOT cleared: " + names + ".";
}

}  // namespace

void CHECKAPPEND() {
  const ActionPost a;

  std::vector<std::string> lines = {"Canceled on User request!"};
  bool problem = false;
  if (confirmed(a.post)) {
    GridTables g(a.ws, common::work_areas());
    // The option posted by the add dialog starts with the employee number: "0012 - NAME" gives
    // "0012".
    const std::string worker = a.post.value("addWorker");
    const AppendResult r =
        append_paycheck(g, session_access(), worker.substr(0, std::min<size_t>(4, worker.size())),
                        a.dates.filter, Clock::now());
    lines = append_lines(r);
    problem = r.outcome != AppendOutcome::Added;
  }
  // The tables are closed before the page is written; what the page says of the change is already
  // in lines.
  a.ws.close_all();

  const ReviewFrame f = frame();
  write_review_head(f, "Wagora WEB - Adding Employee to Payroll", "wagesheet.htm",
                    std::string(kNoCache) + kBoxStyle);
  std::string s = common::layer("AddResult", 200, 220, result_box(lines, problem), 2);
  s += common::layer("AddBack", 200, 340,
                     back_to_grid(f, {{"hnewdel", "F"},
                                      {"hworkdate", a.dates.paydate},
                                      {"henddate", a.dates.enddate},
                                      {"hstartdate", a.dates.startdate},
                                      {"hfilter", a.dates.filter},
                                      {"hwchar", posted_hwchar(a.post)},
                                      {"cMethod", a.dates.method}}),
                     2);
  f.out.write(s);
  write_review_tail(f, false);
}

void CHECKDROP() {
  const ActionPost a;

  std::string line;
  if (confirmed(a.post)) {
    GridTables g(a.ws, common::work_areas());
    const std::string key = a.post.value("hssn");
    line = drop_line(drop_paycheck(g, session_access(), key), key);
  }
  a.ws.close_all();

  ReviewFrame f = frame();
  f.program_name = false;
  write_review_head(f, "Orlenta, Inc - Delete Employee from Payroll Data", "wagesheet.htm", kBoxStyle);
  std::string s =
      common::layer("DropResult", 200, 200,
                    "<IMG SRC=\"" + html_attr(f.picture("DeletedData.gif")) + "\" BORDER=\"0\">", 2);
  if (!line.empty()) s += common::layer("DropProblem", 200, 280, result_box({line}, true), 2);
  // When the red box takes the place at 280, the button moves down to 380.
  s += common::layer("DropBack", 200, line.empty() ? 280 : 380,
                     back_to_grid(f, {{"hnewdel", "X"},
                                      {"hworkdate", a.dates.paydate},
                                      {"henddate", a.dates.enddate},
                                      {"hfilter", a.dates.filter},
                                      {"cMethod", a.dates.method}}),
                     2);
  f.out.write(s);
  write_review_tail(f, false);
}

void SHEETWIPE() {
  const ActionPost a;

  std::vector<std::string> lines = {"Canceled on User request!"};
  bool problem = false;
  if (confirmed(a.post)) {
    GridTables g(a.ws, common::work_areas());
    const WipeResult r = wipe_payroll(g, session_access());
    lines = {std::to_string(r.removed) + " paycheck(s) cleared."};
    if (std::string held = wipe_line(r); !held.empty()) {
      lines.push_back(held);
      // Three cleared and one held gives a plain first line and a red second one. Nothing cleared
      // and one held sets problem, so both are red. Nothing cleared and nothing held reports 0 in
      // a plain line.
      problem = r.removed == 0;
    }
  }
  a.ws.close_all();

  const ReviewFrame f = frame();
  write_review_head(f, "Wagora WEB  - Updating the Cleared Payroll Data", "wagesheet.htm", kBoxStyle);
  std::string s =
      common::layer("ClearTitle", 200, 190,
                    "<IMG SRC=\"" + html_attr(f.picture("ClearedPayroll.gif")) + "\" BORDER=\"0\" ALT=\"" +
                        html_attr("Wagora WEB - Clearing Current Payroll Data") + "\">",
                    2);
  s += common::layer("ClearDate", 200, 245,
                     "<SPAN class=\"paydate\">Pay Date: " + html_text(a.dates.paydate) + "</SPAN>", 2);
  s += common::layer("ClearResult", 200, 285, result_box(lines, problem), 2);
  s += common::layer("ClearMenu", 200, 400, common::main_menu_form(f.ps), 2);
  f.out.write(s);
  write_review_tail(f, false);
}

namespace {

// Runs one action inside the page skeleton with a sign-in for the Payroll function. The page
// argument goes unused because the work reaches the post, the session and the output through
// process-wide objects.
int run_action(int argc, char** argv, const char* name, void (*work)()) {
  common::PageOptions options;
  options.name = name;
  options.signin.function = common::Function::Payroll;
  return common::run_page(argc, argv, options, [work](common::Page&) { work(); });
}

}  // namespace

int checkappend_main(int argc, char** argv) { return run_action(argc, argv, "checkappend", CHECKAPPEND); }
int checkdrop_main(int argc, char** argv) { return run_action(argc, argv, "checkdrop", CHECKDROP); }
int sheetwipe_main(int argc, char** argv) { return run_action(argc, argv, "sheetwipe", SHEETWIPE); }

}  // namespace payroll
