/*
 * Prints the lines entered so far as a grouped report with deductions, subtotals and grand totals.
 * REPORT_PAGE first has fill_lines write current job descriptions and departments into the line
 * table; job_report then reads that table afresh, sorts and groups in memory, and the result is
 * turned into HTML. This order matters, since headings and department groups are taken from the
 * stored values. Sums are made while rows are added to a group, and a group's sums go into the
 * report's totals when the group is complete.
 */
#include "jobs/jobreport.h"

#include <algorithm>
#include <map>

#include "common/pages.h"
#include "common/tables.h"
#include "common/webusers.h"
#include "framework/escape.h"
#include "framework/text.h"
#include "jobs/definitions.h"
#include "jobs/page.h"
#include "payroll/picture.h"

namespace jobs {

using framework::html_attr;
using framework::html_text;

namespace {

std::string amount(const Decimal& d) {
  return std::string(framework::trim(payroll::picture(d, "###,###,###.##")));
}

// Padding on the left makes text order agree with number order up to four digits: "   7" sorts
// before "  12", which plain "7" and "12" would not.
std::string number4(const Decimal& d) { return d.str(4, 0); }

// The non-zero deduction slots of the payroll rows of an employee: every row (name order)
// or the first.
std::vector<std::pair<std::string, Decimal>> deductions_of(engine::Table& text, const payroll::Company& co,
                                                           std::string_view emp_no, bool every_row) {
  std::vector<std::pair<std::string, Decimal>> out;
  // The walk below changes the order and the current record of a table that others use too, so
  // KeepPlace is set up before either is touched.
  common::KeepPlace keep(text);
  text.set_order("emp_no");
  const std::string want(framework::trim_right(emp_no));
  if (!text.seek(engine::Value(want), true)) return out;
  // The whole trimmed number is compared, so a row whose number merely begins with the wanted one,
  // as "123" for "12", ends the walk.
  for (; !text.eof() && framework::trim_right(text.get_string("EMP_NO")) == want; text.skip()) {
    const payroll::Paycheck p = payroll::read_paycheck(text);
    // Slots count from 1, in the amounts and in the company's names alike.
    for (int n = 1; n <= payroll::kSlots; ++n) {
      const Decimal& d = p.ded[static_cast<size_t>(n)];
      if (!d.is_zero()) out.emplace_back(co.dname[static_cast<size_t>(n)].substr(0, 20), d);
    }
    if (!every_row) break;
  }
  return out;
}

// The rows of one employee's part of a group: the lines beside the deductions.
void add_rows(ReportGroup& g, const std::vector<ReportRow>& lines,
              const std::vector<std::pair<std::string, Decimal>>& deductions) {
  // The longer list decides the number of rows: 2 lines and 5 deductions give 5 rows, the last 3
  // with a deduction alone. Line and deduction in one row merely stand side by side and do not
  // belong together.
  const size_t n = std::max(lines.size(), deductions.size());
  for (size_t i = 0; i < n; ++i) {
    ReportRow r = i < lines.size() ? lines[i] : ReportRow{};
    if (i < deductions.size()) {
      r.deduction = true;
      r.slot = deductions[i].first;
      r.amount = deductions[i].second;
      g.deductions += r.amount;
    }
    if (r.line) {
      g.gross += r.gross;
      g.units += r.units;
    }
    g.rows.push_back(std::move(r));
  }
}

}  // namespace

// Works in three steps: compare and lock, write all changes in one batch, unlock. A line enters
// `changes` only once its lock is held, so the last loop releases exactly the locks taken here.
void fill_lines(const JobTables& t) {
  engine::Table& jtmp = t.L();
  const std::vector<JobLine> lines = all_lines(jtmp);
  std::map<long, std::string> jobs;
  std::map<std::string, Decimal> depts;
  struct Change {
    uint32_t recno;
    std::string jobdesc;
    Decimal dept;
  };
  std::vector<Change> changes;
  payroll::EmployeeFinder employees(t.M());
  for (const JobLine& l : lines) {
    const long job = static_cast<long>(l.jobid.to_int());
    auto j = jobs.find(job);
    if (j == jobs.end()) j = jobs.emplace(job, defined_job_description(t, job).value_or("???")).first;
    auto d = depts.find(l.emp_no);
    if (d == depts.end()) d = depts.emplace(l.emp_no, employees.find(l.emp_no).dept).first;
    // A line that is already up to date is neither locked nor written.
    if (l.jobdesc == j->second && l.dept == d->second) continue;
    // One attempt: a line another program holds keeps what it has.
    if (jtmp.lock_record(l.recno)) changes.push_back({l.recno, j->second, d->second});
  }
  if (changes.empty()) return;
  {
    // The inner block ends the batch before the unlocking starts, so the changes are committed
    // while the lines are still held.
    engine::Table::Batch batch(jtmp);
    for (const Change& c : changes) {
      jtmp.go_to(c.recno);
      common::put_named(jtmp, {{"JOBDESC", engine::Value(c.jobdesc)}, {"DEPT", engine::Value(c.dept)}});
    }
    batch.commit();
  }
  for (const Change& c : changes) jtmp.unlock_record(c.recno);
}

JobReport job_report(const JobTables& t, const payroll::Access& access, char order) {
  JobReport report;
  std::vector<JobLine> lines = all_lines(t.L());
  if (order == '1' || order == '3') {
    // The employee number follows the job or department in the key, which brings an employee's
    // lines together inside a group. The stable sort leaves lines with equal keys in table order.
    auto key = [order](const JobLine& l) { return number4(order == '1' ? l.jobid : l.dept) + l.emp_no; };
    std::stable_sort(lines.begin(), lines.end(),
                     [&](const JobLine& a, const JobLine& b) { return key(a) < key(b); });
  }
  auto group_of = [order](const JobLine& l) {
    return order == '1' ? number4(l.jobid) : order == '3' ? number4(l.dept) : l.emp_no;
  };
  std::vector<common::Department> depts;
  // Without a department table the list stays empty, and department groups get an empty heading.
  if (engine::Table* d = t.D()) depts = common::departments_in_order(*d);
  const payroll::Company co = t.company();
  engine::Table& text = t.T();

  for (size_t i = 0; i < lines.size();) {
    // A group is a run of neighbouring lines with the same key, so the lines must already be in
    // order. `end` stops one past the run, and both ways out of the loop body continue from there.
    size_t end = i;
    while (end < lines.size() && group_of(lines[end]) == group_of(lines[i])) ++end;
    const JobLine& first = lines[i];
    if (access.usedepts && !access.depts.empty() &&
        std::find(access.depts.begin(), access.depts.end(), payroll::dept_code(first.dept)) ==
            access.depts.end()) {
      // A group left out here adds nothing to the report's totals, as these are summed further
      // down.
      i = end;
      continue;
    }
    ReportGroup g;
    if (order == '1') {
      g.heading = first.jobdesc;
    } else if (order == '2') {
      g.heading = first.name;
    } else {
      for (const common::Department& d : depts)
        if (d.code == payroll::dept_code(first.dept)) g.heading = d.description;
    }
    // Per employee of the group (in name order the group is one employee).
    for (size_t e = i; e < end;) {
      size_t stop = e;
      while (stop < end && lines[stop].emp_no == lines[e].emp_no) ++stop;
      std::vector<ReportRow> rows;
      for (size_t k = e; k < stop; ++k) {
        const JobLine& l = lines[k];
        // Lines with a gross of zero or less are neither listed nor counted. The employee's
        // deductions still are, so a group can consist of deductions alone.
        if (l.gross <= Decimal()) continue;
        ReportRow r;
        r.line = true;
        r.first = order == '2' ? payroll::dept_code(l.jobid) : std::string();
        r.second = order == '2' ? l.jobdesc : l.name;
        r.kind = l.rate_type;
        r.paydescr = l.paydescr;
        r.units = l.units;
        r.rate = l.rate;
        r.gross = l.gross;
        rows.push_back(std::move(r));
      }
      // The last argument asks for the deductions of all the employee's payroll rows in name
      // order, and of the first row otherwise.
      add_rows(g, rows, deductions_of(text, co, lines[e].emp_no, order == '2'));
      e = stop;
    }
    report.gross += g.gross;
    report.units += g.units;
    report.deductions += g.deductions;
    report.any_gross = report.any_gross || !g.gross.is_zero();
    report.groups.push_back(std::move(g));
    i = end;
  }
  return report;
}

void REPORT_PAGE(JobRequest& rq) {
  const JobPage& p = rq.page;
  // Has to run before job_report, which groups by the stored department and takes the job heading
  // from the stored description.
  fill_lines(rq.tables);
  const char order = p.state.sort;
  const JobReport report = job_report(rq.tables, rq.access, order);

  write_job_head(p, "Orlenta, Inc - Deductions Data Report (Job Costs)", "laborsplit.htm", "");
  const std::string ecurrent = rq.current ? rq.current->emp_no : std::string();
  std::string s = heading_layer(p, "JobReport.gif", "Job cost report");
  const char* sorted = order == '2'   ? "Sorted by NAME"
                       : order == '3' ? "Sorted by DEPARTMENT"
                                      : "Sorted by JOB ID";
  s += common::layer("sorted", 30, 235, "<SPAN class=\"paydate\">" + std::string(sorted) + "</SPAN>", 4);
  const std::string back = common::image_button("back1tojo", "ButBackJob.gif", "Back to job cost");
  std::string r = job_form_open() + job_form_fields(p, ecurrent, p.state.lines) + action_fields(p, ecurrent) +
                  back + "<BR><IMG SRC=\"" + html_attr(p.picture("JobReportColumns.gif")) +
                  "\" BORDER=\"0\" ALT=\"Job, pay kind, units, rate, gross, deductions\">\r\n"
                  "<TABLE class=\"review\" CELLPADDING=\"2\">\r\n";
  // Columns count from 0: from 4 on they hold numbers and are set to the right, except 7, the name
  // of the deduction.
  auto cells = [](const std::vector<std::string>& c, size_t right_from = 4) {
    std::string t = "<TR>";
    for (size_t i = 0; i < c.size(); ++i)
      t += std::string(i >= right_from && i != 7 ? "<TD ALIGN=\"right\">" : "<TD>") + html_text(c[i]) +
           "</TD>";
    return t + "</TR>\r\n";
  };
  for (const ReportGroup& g : report.groups) {
    r += "<TR><TD COLSPAN=\"9\"><FONT COLOR=\"darkred\"><B>" + html_text(g.heading) +
         "</B></FONT></TD></TR>\r\n";
    for (const ReportRow& row : g.rows) {
      // Nine cells are written even when most are empty, so that deductions stay in columns 7 and
      // 8 beside or below the lines.
      std::vector<std::string> c(9);
      if (row.line) {
        c[0] = row.first;
        c[1] = row.second;
        c[2] = row.kind;
        c[3] = row.paydescr;
        c[4] = row.units.rounded(2).to_fixed(2);
        c[5] = row.rate.rounded(2).to_fixed(2);
        c[6] = amount(row.gross);
      }
      if (row.deduction) {
        c[7] = row.slot;
        c[8] = amount(row.amount);
      }
      r += cells(c);
    }
    r += "<TR><TD COLSPAN=\"9\"><IMG SRC=\"" + html_attr(p.picture("lastline.gif")) +
         "\" BORDER=\"0\" WIDTH=\"900\" HEIGHT=\"2\"></TD></TR>\r\n";
    std::vector<std::string> sub(9);
    // Each half of the subtotal appears only when its sum is not zero; when both are zero the row
    // is left out.
    if (!g.gross.is_zero()) {
      sub[5] = "SUBTOTAL";
      sub[6] = amount(g.gross);
    }
    if (!g.deductions.is_zero()) {
      sub[7] = "SUBTOTAL";
      sub[8] = amount(g.deductions);
    }
    if (!g.gross.is_zero() || !g.deductions.is_zero()) r += cells(sub);
  }
  // The grand total depends on gross: a report with nothing but deductions ends without this row.
  if (report.any_gross) {
    std::vector<std::string> grand(9);
    grand[3] = "GRAND Total";
    grand[4] = report.units.rounded(2).to_fixed(2);
    grand[6] = amount(report.gross);
    if (!report.deductions.is_zero()) grand[8] = amount(report.deductions);
    r += cells(grand);
  }
  r += "</TABLE>\r\n" + back + "</FORM>\r\n";
  s += common::layer("report", 30, 270, r, 4);
  p.out.write(s);
  write_job_tail(p);
}

}  // namespace jobs
