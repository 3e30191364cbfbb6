/*
 * Carries one job-cost request from the posted buttons to the page that answers it. LABORSPLIT
 * reads the post and the session into one state, does the saves the buttons ask for, and then
 * picks the page to write. The worker list built on the way decides both who can be shown and who
 * can be saved. Saves run before the page is chosen because their outcome steers it: messages
 * gather in one notice, and a failed save keeps the typed lines on screen or stops a submission.
 * The current employee is a pointer into the worker list, so the list must not grow or shrink
 * after it is set.
 */
#include "jobs/laborsplit.h"

#include <algorithm>

#include "common/locking.h"
#include "common/pages.h"
#include "common/skeleton.h"
#include "common/tables.h"
#include "common/webusers.h"
#include "framework/process.h"
#include "framework/text.h"
#include "jobs/clearing.h"
#include "jobs/deductions.h"
#include "jobs/definitions.h"
#include "jobs/entry_page.h"
#include "jobs/jobreport.h"
#include "jobs/jobtotals.h"
#include "jobs/lines.h"
#include "jobs/submission.h"
#include "payroll/review_page.h"

namespace jobs {

// Walks the master by a tag, "Names" for order '2' and "dept_master" for any other value; the
// callback drops a record by returning nothing. If one of the five fields is missing the list is
// empty, and then no employee can be shown or saved.
std::vector<Worker> worker_list(const JobTables& t, const payroll::Access& access, char order) {
  engine::Table& m = t.M();
  // Read once into a set, so that each worker's mark costs a lookup and not a scan of the lines.
  // The marks are therefore as old as this call.
  const std::set<std::string> processed = employees_with_lines(t.L());
  const int fEmp = m.field_index("EMP_NO"), fName = m.field_index("NAME"), fPeriod = m.field_index("PERIOD"),
            fType = m.field_index("PAYTYPE"), fDept = m.field_index("DEPT");
  if (fEmp < 0 || fName < 0 || fPeriod < 0 || fType < 0 || fDept < 0) return {};
  return common::collect_in_tag_order(
      m, order == '2' ? "Names" : "dept_master", [&](engine::Table&) -> std::optional<Worker> {
        Worker w;
        w.period = std::string(framework::trim_right(m.raw(static_cast<size_t>(fPeriod))));
        if (w.period == "T" || w.period == "I") return std::nullopt;
        w.dept = m.get_number(static_cast<size_t>(fDept));
        if (!w.dept.is_zero() && !access.dept_ok(w.dept)) return std::nullopt;
        // Kept as stored, with its padding, unlike the fields around it. Comparisons of employee
        // numbers trim the right side first.
        w.emp_no = std::string(m.raw(static_cast<size_t>(fEmp)));
        w.name = std::string(framework::trim(m.raw(static_cast<size_t>(fName))));
        w.paytype = std::string(framework::trim_right(m.raw(static_cast<size_t>(fType))));
        w.salaried = !w.paytype.empty() && w.paytype[0] == 'S';
        w.processed = processed.count(std::string(framework::trim_right(w.emp_no))) > 0;
        // Built last because it takes the other values, the processed mark included. Whoever
        // changes the mark later must build the entry again.
        w.entry = worker_entry(w.dept, w.name, w.emp_no, w.period, w.salaried, w.processed);
        return w;
      });
}

// Trailing blanks are ignored on both sides, so "0101" finds "0101  ". A blank number finds
// nobody, even if the list held a blank one. The result points into the caller's list and lives
// only as long as its elements stay in place.
const Worker* find_worker(const std::vector<Worker>& list, std::string_view emp_no) {
  const std::string want = std::string(framework::trim_right(emp_no));
  if (want.empty()) return nullptr;
  for (const Worker& w : list)
    if (std::string(framework::trim_right(w.emp_no)) == want) return &w;
  return nullptr;
}

namespace {

constexpr std::string_view kNotListed =
    "This employee is not one of the employees you may enter. Nothing was saved.";

// Empty text adds nothing, so callers can hand over a save's message without first testing whether
// there is one.
void add_notice(std::string& notice, std::string_view title, std::string_view text, bool error = true) {
  if (!text.empty()) notice += notice_call(title, text, error);
}

}  // namespace

void LABORSPLIT(const JobActions& actions) {
  framework::Process& proc = framework::P();
  common::Session& session = common::session();
  engine::Workspace& ws = common::workspace();
  const JobTables t(ws, common::work_areas());
  const framework::FieldList& fields = proc.AFIELDARRAY;
  const payroll::Posted post(fields);
  const JobState st = read_job_state(fields, session.state, ws.settings.epoch);
  const JobPage page{proc.NHOUT, session.state, st, proc.WYEAR, proc.YUSERAGENT};

  // Tested ahead of the first save, since the pay date is written into each stored line.
  if (st.paydate.empty())
    common::WARNSOMETHINGWRONG({"WARNING", " ", "The pay date \"" + st.given_paydate + "\" is not a date!"},
                               session.state.hcompany);

  // 1. The user's departments, and whether they are all the company has.
  const payroll::Access access = payroll::session_access();
  std::vector<std::string> codes;
  if (engine::Table* d = t.D())
    for (const common::Department& dep : common::departments_in_order(*d)) codes.push_back(dep.code);
  // Gates clearing, submission and its confirmation. Without it a posted gosubmit does not even
  // save the lines.
  const bool full = access.may_submit(codes);
  const payroll::Company co = t.company();
  const std::vector<PayKind> kinds = pay_kinds(co);
  std::string notice;

  // 2. The job definitions.
  if (post.pressed("savenjob"))
    add_notice(notice, "Job definitions", save_jobs(t, posted_jobs(fields)).message());

  // 3. The salaried employees.
  if (post.pressed("salinclude")) {
    // Done before the worker list is made, so that the processed marks already count the lines
    // added here.
    SalariedResult r = INCLUDE_SALARIED(t, access, st);
    notice += "alert('All Salaried Employees added');";
    if (r.refused)
      add_notice(notice, "Salaried employees",
                 std::to_string(r.refused) + " line(s) or payroll row(s) could not be added right now.");
  }

  // 4. The list and the current employee.
  std::vector<Worker> workers = worker_list(t, access, st.esort);
  const bool from_deductions =
      post.pressed("AllSave") || post.pressed("back1tojo") || post.pressed("lprintD");
  std::string named = !st.getssn.empty() ? worker_number(st.getssn) : st.oneempl;
  if (from_deductions && !st.ecurrent.empty()) named = st.ecurrent;
  const Worker* current = find_worker(workers, named);
  // A number outside the list falls back to the first worker for display only. The saves below
  // look up the posted number themselves and refuse it, so nothing typed for one employee lands on
  // another.
  if (!current && !workers.empty()) current = &workers.front();

  // 5. The deductions page's amounts.
  if (post.pressed("AllSave") || post.pressed("back1tojo")) {
    const Worker* who = find_worker(workers, st.ecurrent);
    if (!who && !st.ecurrent.empty())
      add_notice(notice, "Deductions", kNotListed);
    else if (who)
      add_notice(notice, "Deductions NOT saved", ded_save_message(SAVE_DEDS(t, *who, fields, st)));
  }

  // 6. Moving between employees.
  if (current && (post.pressed("sprev") || post.pressed("snext"))) {
    // The pointer is turned into an index to step by one. Both ends hold: with three workers,
    // snext at index 2 stays at 2 and sprev at index 0 stays at 0.
    size_t i = static_cast<size_t>(current - workers.data());
    if (post.pressed("sprev") && i > 0) --i;
    if (post.pressed("snext") && i + 1 < workers.size()) ++i;
    current = &workers[i];
  }

  // 7. The posted lines of the employee the entry page showed.
  const std::vector<Job> jobs = job_list(t);
  const bool save_lines = post.pressed("jobcnewr") || post.pressed("jobcwrite") || post.pressed("jdeduc") ||
                          (full && post.pressed("gosubmit"));
  LineSave saved;
  std::vector<PostedLine> posted;
  std::string not_saved;  // why the posted lines were not saved
  if (save_lines && !st.getssn.empty()) {
    posted = read_posted_lines(fields, st.lines);
    if (const Worker* who = find_worker(workers, worker_number(st.getssn))) {
      saved = SAVE_DATA(t, *who, posted, st, kinds, jobs);
      not_saved = saved.message();
      add_notice(notice, "Data NOT saved", not_saved);
      if (saved.changed()) {
        // The list was made before the save: the employee's mark follows what is stored now.
        Worker& w = workers[static_cast<size_t>(who - workers.data())];
        // A save whose lines were all empty removes the stored ones and writes none, so the mark
        // can also go off here.
        w.processed = saved.written > 0;
        w.entry = worker_entry(w.dept, w.name, w.emp_no, w.period, w.salaried, w.processed);
      }
    } else {
      not_saved = kNotListed;
      add_notice(notice, "Data NOT saved", not_saved);
    }
  }

  // 8. The page.
  JobRequest rq{page, t, access, workers, current, fields, full};
  const std::string ecurrent = current ? current->emp_no : std::string();
  // A failed save of the lines falls through to the entry page, where the typed text can be
  // corrected. A payroll row that could not be added does not hold the deductions page back.
  if ((post.pressed("jdeduc") && saved.refused.empty() && !saved.held && !saved.append_refused) ||
      (post.pressed("AllSave") && !post.pressed("back1tojo"))) {
    if (current) return DEDUCTIONS_PAGE(page, t, *current, st.lines, notice);
  }
  if (post.pressed("lprintJ") && actions.report) return actions.report(rq);
  if (post.pressed("lprintD")) return PRINTDEDUCTIONS(page, t, access, ecurrent, st.lines);
  if (full && (post.pressed("goclear") || post.pressed("OkClear") || post.pressed("ClearOne")) &&
      actions.clearing)
    return actions.clearing(rq);
  if (post.pressed("printjt") && actions.totals) return actions.totals(rq);
  const bool submit = full && post.pressed("gosubmit") && actions.submit;
  const bool confirm = full && post.pressed("jobcsubm") && actions.confirmation;
  const bool definitions = post.pressed("jobcdeff") || post.pressed("addjob");
  if (!submit && !confirm && !definitions) {
    EntryPage e;
    e.workers = workers;
    // The page owns a copy of the list, so the current worker is carried over by index and points
    // into that copy.
    e.current = current ? &e.workers[static_cast<size_t>(current - workers.data())] : nullptr;
    if (current) e.employee = payroll::find_employee(t.M(), current->emp_no);
    e.kinds = kinds;
    e.jobs = jobs;
    e.may_clear_and_submit = full;
    e.notice = notice;
    const bool refused = saved.attempted && !saved.changed();
    if (refused && current &&
        std::string(framework::trim_right(current->emp_no)) ==
            std::string(framework::trim_right(worker_number(st.getssn)))) {
      // What was typed, to correct it.
      e.lines = shown_posted(posted);
    } else if (current) {
      e.lines = shown_lines(lines_of(t.L(), current->emp_no), kinds, jobs);
      // An employee without lines still gets one to type in; jobcnewr adds one below those stored.
      if (e.lines.empty() || post.pressed("jobcnewr"))
        e.lines.push_back(default_line(e.employee, kinds, jobs));
    }
    return ENTRY_PAGE(page, e);
  }
  if (submit && !not_saved.empty()) {
    // Submitting now would send the payroll without what was just typed.
    std::vector<std::string> says = {"Data NOT saved"};
    // Cuts the message at its line breaks: "Nothing was saved:\nline 2: ..." gives two entries.
    // The minimum turns "not found" into the text's end, so the last piece is kept and the next
    // start lies past the end, which stops the loop.
    for (size_t from = 0, at; from <= not_saved.size(); from = at + 1) {
      at = std::min(not_saved.find('\n', from), not_saved.size());
      says.push_back(not_saved.substr(from, at - from));
    }
    says.push_back("Nothing was submitted, please try again.");
    common::WARNSOMETHINGWRONG(says, session.state.hcompany);
  }
  if (submit) return actions.submit(rq);
  if (confirm) return actions.confirmation(rq);

  // The job definitions: as stored, or (addjob) the posted list saved and one more job.
  if (post.pressed("addjob")) {
    std::vector<JobEntry> entries = posted_jobs(fields);
    add_notice(notice, "Job definitions", save_jobs(t, entries).message());
    // Added after the save, so the new job is on the page but not stored by this request. The
    // question mark and 29 blanks make a description of 30 characters.
    entries.push_back({new_job_number(entries), "?" + std::string(29, ' ')});
    return JOB_DEFINITIONS_PAGE(page, entries, ecurrent, st.lines, notice);
  }
  JOB_DEFINITIONS_PAGE(page, stored_jobs(t), ecurrent, st.lines, notice);
}

int laborsplit_main(int argc, char** argv) {
  // Built once, on the first call. Being static, it can be used in the page callback below without
  // a capture.
  static const JobActions actions = [] {
    JobActions a;
    a.report = REPORT_PAGE;
    a.clearing = CLEARING_PAGE;
    a.totals = TOTALS_PAGE;
    a.submit = SUBMISSION_PAGE;
    a.confirmation = CONFIRMATION_PAGE;
    return a;
  }();
  common::PageOptions options;
  options.name = "laborsplit";
  options.query = common::PAYROLL_QUERY;
  options.signin.function = common::Function::Payroll;
  return common::run_page(argc, argv, options, [](common::Page&) { LABORSPLIT(actions); });
}

}  // namespace jobs
