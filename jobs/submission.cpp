/*
 * Checks a job-cost payroll before its submission, submits it, and builds the two pages that go
 * with these steps. submit_job_payroll works in a fixed order: read the lines, form the file
 * names, lock the lines and payroll rows, fill both files, publish them, and only then delete the
 * locked records. A failure before the deletion leaves the lines and rows in their tables, and the
 * outcome tells the page how far it got. CONFIRM_LISTS deletes nothing, but it does have the
 * payroll rows' gross refreshed.
 */
#include "jobs/submission.h"

#include <map>
#include <memory>
#include <set>

#include "common/locking.h"
#include "common/pages.h"
#include "common/tables.h"
#include "common/webusers.h"
#include "engine/error.h"
#include "engine/paths.h"
#include "framework/escape.h"
#include "framework/text.h"
#include "jobs/lines.h"
#include "jobs/page.h"
#include "jobs/paychecks.h"
#include "payroll/exportfile.h"
#include "payroll/paycalc.h"
#include "payroll/picture.h"

namespace jobs {

using framework::html_attr;
using framework::html_text;
using payroll::Paycheck;

namespace {

std::string folder_of(const JobTables& t) {
  const std::string& f = t.ws.settings.default_folder;
  return f.empty() ? "." : f;
}

// The lookup uses the form dept_code gives, while the text shows the plain number: department 7
// without an entry reads "CODE 7 Not defined/not found!".
std::string department_name(const std::vector<common::Department>& depts, const Decimal& dept) {
  const std::string number = std::to_string(dept.to_int());
  for (const common::Department& d : depts)
    if (d.code == payroll::dept_code(dept)) return "CODE " + number + " " + d.description;
  return "CODE " + number + " Not defined/not found!";
}

}  // namespace

// ---- the confirmation ----

Confirmation CONFIRM_LISTS(const JobTables& t, const payroll::Company& co) {
  Confirmation c;
  engine::Table& text = t.T();
  // The gross of every payroll row, as the pay items add up now (the grid's rule); a row
  // another program holds keeps its gross.
  payroll::refresh_gross(t);
  {
    common::KeepPlace keep(text);
    for (text.go_top(); !text.eof(); text.skip()) {
      const Paycheck p = payroll::read_paycheck(text);
      // Read after the refresh, so a stored gross that still differs from the pay items is one the
      // refresh did not replace.
      if (payroll::money(payroll::pay_items(p)) != p.gross) ++c.rows_kept;
    }
  }
  // Without departments only rows_kept is filled; the zero checks are not worked out either.
  if (!co.usedepts) return c;

  std::vector<common::Department> depts;
  // D() may give null. depts then stays empty: each listed check reads "Not defined/not found!"
  // and no department is reported as without data.
  if (engine::Table* d = t.D()) depts = common::departments_in_order(*d);
  std::set<std::string> with_data;
  auto zero_check = [&](std::string name, const std::string& emp_no, const Decimal& dept,
                        const Decimal& gross, const Decimal& tips, const payroll::Paycheck& row) {
    payroll::ZeroCheck z;
    z.name = std::move(name);
    z.emp_no = emp_no;
    z.gross = gross;
    z.tips = tips;
    z.income = payroll::income_deductions(row, co);
    z.deductions = payroll::other_deductions(row, co);
    // A gross of 100 with income 20 and deductions 120 gives 0, which the test below still lists.
    z.check = z.gross + z.income - z.deductions;  // the gross holds the tips already
    z.department = department_name(depts, dept);
    if (z.check <= Decimal()) c.zero_checks.push_back(std::move(z));
  };
  if (co.usejob) {
    const std::vector<JobLine> lines = all_lines(t.L());
    // Each employee is looked up once. A map keeps references to its elements valid when others
    // are added, so employee() can return one.
    std::map<std::string, payroll::Employee> employees;
    payroll::EmployeeFinder finder(t.M());
    auto employee = [&](const std::string& emp_no) -> const payroll::Employee& {
      auto it = employees.find(emp_no);
      if (it == employees.end()) it = employees.emplace(emp_no, finder.find(emp_no)).first;
      return it->second;
    };
    RowDeductions deductions(text);
    // Here a department has data when the master assigns it an employee with lines; payroll rows
    // alone do not count.
    for (const JobLine& l : lines) with_data.insert(payroll::dept_code(employee(l.emp_no).dept));
    // Runs of the same name: the lines' gross (tips lines included) with the payroll
    // row's deductions.
    for (size_t i = 0; i < lines.size();) {
      // j starts at line i itself, so a run has at least one line and the outer loop moves on.
      size_t j = i;
      Decimal gross, tips;
      for (; j < lines.size() && lines[j].name == lines[i].name; ++j) {
        gross += lines[j].gross;
        tips += lines[j].tips;
      }
      // Carries only the deductions; gross and tips come from the lines and are passed separately.
      payroll::Paycheck row;
      row.ded = deductions.of(lines[i].emp_no);
      zero_check(lines[i].name, lines[i].emp_no, employee(lines[i].emp_no).dept, gross, tips, row);
      i = j;
    }
  } else {
    // Without job cost the rows carry their own gross and tips, so each row is one check and its
    // own DEPT counts as having data.
    common::KeepPlace keep(text);
    for (text.go_top(); !text.eof(); text.skip()) {
      const Paycheck p = payroll::read_paycheck(text);
      with_data.insert(payroll::dept_code(p.dept));
      zero_check(std::string(framework::trim_right(p.name)), p.emp_no, p.dept, p.gross, p.tips, p);
    }
  }
  for (const common::Department& d : depts)
    if (!with_data.count(d.code)) c.departments_without_data.push_back(d.description.substr(0, 20));
  return c;
}

void CONFIRMATION_PAGE(JobRequest& rq) {
  const JobPage& p = rq.page;
  const Confirmation c = CONFIRM_LISTS(rq.tables, rq.tables.company());
  write_job_head(p, "Wagora WEB - Exporting the Payroll Data", "laborsplit.htm", "");
  std::string s = heading_layer(p, "SubmitPayroll.gif", "Submit the payroll");
  s += date_layer(p, "Payroll Data");
  const std::string ecurrent = rq.current ? rq.current->emp_no : std::string();
  s += job_form_open() + job_form_fields(p, ecurrent, p.state.lines);
  s += action_fields(p, ecurrent) + common::hidden_field("hstartdate", p.state.startdate) +
       common::hidden_field("jobcsubm", "");
  s += common::layer("buttons", 30, 270,
                     common::image_button("gosubmit", "ButSubmitPayroll.gif", "Submit the payroll") +
                         "&nbsp;" + common::image_button("DontSubmit", "ButBackJob.gif", "Back to job cost"),
                     5);
  s += "</FORM>\r\n";
  std::string l;
  if (!c.departments_without_data.empty()) {
    l += "<P><FONT COLOR=\"red\"><B>Departments whithout Payroll data:</B></FONT> (Check the department "
         "data)</P>\r\n<TABLE class=\"review\" CELLPADDING=\"2\"><TR>";
    for (size_t i = 0; i < c.departments_without_data.size(); ++i) {
      // Four names to a table row: six departments give rows of 4 and 2. Testing i first avoids an
      // empty row at the start.
      if (i && i % 4 == 0) l += "</TR><TR>";
      l += "<TD>" + html_text(c.departments_without_data[i]) + "</TD>";
    }
    l += "</TR></TABLE>\r\n";
  }
  if (!c.zero_checks.empty())
    l +=
        "<P><FONT COLOR=\"red\"><B>Listed Employees will have NEGATIVE or ZERO AMOUNT checks! (If needed, check "
        "their data before submitting)</B></FONT></P>\r\n" +
        payroll::zero_check_table(c.zero_checks);
  if (c.rows_kept)
    l += "<P><FONT COLOR=\"red\">" +
         html_text(std::to_string(c.rows_kept) +
                   " payroll row(s) are in use by another program: their gross is shown as last saved.") +
         "</FONT></P>\r\n";
  s += common::layer("lists", 30, 320, "<DIV class=\"review\">" + l + "</DIV>", 4);
  p.out.write(s);
  write_job_tail(p);
}

// ---- the submission ----

namespace {

// Locks every record of `area` listed, in turn (without going to each: the caller reads
// them after); false (and every lock given back) when one is held elsewhere.
bool lock_all(const JobTables& t, engine::Area area, const std::vector<uint32_t>& recnos,
              std::vector<uint32_t>& locked) {
  // `locked` is the list the caller's unlock guard works through. It grows after each lock and is
  // emptied once the locks are given back, so the guard does not release them a second time.
  engine::Table& table = t.ws[area];
  for (uint32_t r : recnos) {
    if (!common::lock_record_at(t.ws, kLockSeconds, area, r, t.sleep)) {
      for (uint32_t l : locked) table.unlock_record(l);
      locked.clear();
      return false;
    }
    locked.push_back(r);
  }
  return true;
}

// A file of `name` in the folder, replaced whole: an existing one (its case ignored) only
// while this request holds it alone. Returns the writer to fill, or nothing when the
// existing file is held by another program. The export keeps an existing file's structure
// (its values go in by field name); the copy of the lines is written as record images, so
// it always takes the structure of `structure`.
struct Target {
  std::unique_ptr<engine::Table> held;  // the existing file, held until published
  // Empty means the file may not be written, so callers test it before appending or publishing.
  std::optional<payroll::ExportWriter> writer;
};
enum class Structure { KeepExisting, OfSource };
Target target_of(const JobTables& t, const engine::Table& structure, const std::string& folder,
                 const std::string& name, Structure how) {
  Target out;
  std::optional<std::string> existing = payroll::find_export(folder, name);
  if (!existing) {
    out.writer.emplace(payroll::ExportWriter::create(structure, folder + "/" + name));
    return out;
  }
  try {
    out.held = engine::Table::open(*existing, engine::OpenMode::Exclusive, t.ws.settings, nullptr);
  } catch (const engine::RtError&) {
    out.held.reset();  // not a table this program can open: not ours to replace
  }
  // The path found in the folder is used, not the requested name, so the file keeps the case it
  // has.
  if (out.held)
    out.writer.emplace(
        payroll::ExportWriter::create(how == Structure::KeepExisting ? *out.held : structure, *existing));
  return out;
}

void publish(Target& target) {
  if (target.held) {
    target.writer->publish(payroll::Publish::Replace);
    return;
  }
  // No file had the name when target_of looked. NoReplace keeps one that has appeared since from
  // being overwritten, and submit_job_payroll turns the error into Failed.
  if (target.writer->publish(payroll::Publish::NoReplace) != payroll::Published::Done)
    throw engine::RtError(engine::DRIVER_NAME, engine::EG_WRITE, engine::SUB_WRITE,
                          "Write error: the export's name was taken meanwhile", target.writer->final_path(),
                          "EXPORT");
}

// The paycheck's values into record `rec` of the export, by field name.
void put_paycheck(payroll::ExportWriter& w, size_t rec, const Paycheck& p) {
  for (const auto& [name, value] : payroll::paycheck_values(p)) {
    // An existing export may lack some of these fields; a value without a field is left out.
    int f = w.field(name);
    if (f >= 0) w.put(rec, static_cast<size_t>(f), value);
  }
}

}  // namespace

JobSubmitResult submit_job_payroll(const JobTables& t, const JobState& s, std::string_view code) {
  JobSubmitResult r;
  engine::Table& jtmp = t.L();
  engine::Table& text = t.T();
  const std::vector<JobLine> lines = all_lines(jtmp);
  if (lines.empty()) {
    // Used for an empty payroll as well; r.paydate is still empty then, which is how
    // SUBMISSION_PAGE picks its message.
    r.outcome = JobSubmitOutcome::WrongName;
    return r;
  }
  r.paydate = lines.front().date;
  r.name = payroll::export_file_name(code, r.paydate, false);
  if (!payroll::export_name_valid(r.name)) {
    r.outcome = JobSubmitOutcome::WrongName;
    return r;
  }
  // The last four characters, dot included, give way, so a name ending in ".RDY" ends in ".JOB"
  // and the two files share the rest.
  r.job_name = r.name.substr(0, r.name.size() - 4) + ".JOB";

  // What is exported is what is removed: every line and row, held until then.
  std::vector<uint32_t> line_recnos, row_recnos, lines_locked, rows_locked;
  for (const JobLine& l : lines) line_recnos.push_back(l.recno);
  {
    common::KeepPlace keep(text, common::KeepPlace::kRecordOrder);
    for (text.go_top(); !text.eof(); text.skip()) row_recnos.push_back(text.recno());
  }
  // The guards refer to the lock lists and are set up while these are empty, so every return and
  // exception from here on gives back the locks taken, including those of the lines when the rows
  // cannot be locked.
  struct Unlock {
    engine::Table& t;
    std::vector<uint32_t>& recnos;
    ~Unlock() {
      for (uint32_t r : recnos) t.unlock_record(r);
    }
  } unlock_lines{jtmp, lines_locked}, unlock_rows{text, rows_locked};
  if (!lock_all(t, t.jtmp, line_recnos, lines_locked)) {
    r.outcome = JobSubmitOutcome::InUse;
    r.held.push_back("the job-cost lines");
    return r;
  }
  if (!lock_all(t, t.text, row_recnos, rows_locked)) {
    r.outcome = JobSubmitOutcome::InUse;
    r.held.push_back("the payroll rows (deductions)");
    return r;
  }

  const std::string folder = folder_of(t);
  try {
    // The paychecks are computed first, so an error in them comes before either file is set up.
    const std::vector<Paycheck> paychecks = job_paychecks(t, lines, s, PaycheckFor::Export);
    Target job = target_of(t, jtmp, folder, r.job_name, Structure::OfSource);
    Target rdy = target_of(t, text, folder, r.name, Structure::KeepExisting);
    // Both files must be available before one is filled, so a held .RDY file also keeps the .JOB
    // file from being published.
    if (!job.writer || !rdy.writer) {
      r.outcome = JobSubmitOutcome::CannotOpen;
      return r;
    }
    for (uint32_t recno : lines_locked) {
      // The writer is given the current record's image, so the table is moved to each record
      // first; lines_locked follows `lines`, which keeps the copy in table order.
      jtmp.go_to(recno);
      job.writer->append(jtmp.record());
    }
    for (const Paycheck& p : paychecks) put_paycheck(*rdy.writer, rdy.writer->append_blank(), p);
    // The lines' copy first: the export is what the desktop product acts on.
    publish(job);
    publish(rdy);
    r.paychecks = static_cast<int>(paychecks.size());
  } catch (const engine::RtError& e) {
    r.outcome = JobSubmitOutcome::Failed;
    // Only the file's base name is added, so the folder does not reach the page.
    r.problem = e.description + (e.filename.empty() ? "" : " (" + engine::base_name(e.filename) + ")");
    return r;
  }

  // The payroll leaves: the exported lines and the rows, each table as one change.
  try {
    // The export exists from here on, so an error gets an outcome of its own: submitting again
    // would export whatever data is left a second time. Each count is set after its delete has
    // returned, so on NotRemoved a count of lines above 0 means the lines are gone and the error
    // came from the payroll rows.
    delete_records(jtmp, lines_locked);
    r.lines = static_cast<int>(lines_locked.size());
    delete_records(text, rows_locked);
    r.rows = static_cast<int>(rows_locked.size());
  } catch (const engine::RtError& e) {
    r.outcome = JobSubmitOutcome::NotRemoved;
    r.problem = e.description;
    return r;
  }
  r.outcome = JobSubmitOutcome::Submitted;
  return r;
}

void SUBMISSION_PAGE(JobRequest& rq) {
  const JobPage& p = rq.page;
  const std::string code = rq.page.ps.haddendum;
  const JobSubmitResult r = submit_job_payroll(rq.tables, p.state, code);
  const std::string& company = p.ps.hcompany;
  // The cases above Submitted have no break, so WARNSOMETHINGWRONG must not return: WrongName
  // would otherwise run on into InUse, where r.held is empty and front() has nothing to refer to.
  switch (r.outcome) {
    case JobSubmitOutcome::WrongName:
      common::WARNSOMETHINGWRONG(
          {r.paydate.empty() ? "There is no job-cost payroll data to submit!"
                             : "Export file is named wrongly! Please check the pay date of the "
                               "job-cost data and try again!"},
          company);
    case JobSubmitOutcome::InUse:
      common::WARNSOMETHINGWRONG({"The payroll is in use by another program: " + r.held.front() + ".",
                                  "Nothing was submitted, please try again."},
                                 company);
    case JobSubmitOutcome::CannotOpen:
      common::WARNSOMETHINGWRONG({"Cannot open .RDY file, please check and try again!"}, company);
    case JobSubmitOutcome::Failed:
      common::WARNSOMETHINGWRONG(
          {"Submitting Operation Failed!", "RDY file is: " + r.name + ", Data file is: " + code + "_JTMP.DBF",
           r.problem, "Nothing was submitted, please try again, or contact your Administrator"},
          company);
    case JobSubmitOutcome::NotRemoved:
      common::WARNSOMETHINGWRONG({"The payroll is in " + r.name + ", but its data could not all be removed:",
                                  r.problem, "Please contact your Administrator before you submit again."},
                                 company);
    case JobSubmitOutcome::Submitted:
      break;
  }
  // Reached only for Submitted, when the file names and the paycheck count in r are filled.
  write_job_head(p, "Wagora WEB - Exporting the Payroll Data", "laborsplit.htm", "");
  std::string s = heading_layer(p, "JobSubmitted.gif", "Job cost payroll submitted");
  s += common::layer("done", 30, 250,
                     "<SPAN class=\"review\">" +
                         html_text("Submitted file: " + r.name + " (" + std::to_string(r.paychecks) +
                                   " paychecks), job-cost lines: " + r.job_name) +
                         "</SPAN>",
                     4);
  p.out.write(s);
  write_job_tail(p);
}

}  // namespace jobs
