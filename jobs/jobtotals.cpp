#include "jobs/jobtotals.h"

#include <cstdio>
#include <optional>

#include "common/pages.h"
#include "engine/cdx_index.h"
#include "engine/error.h"
#include "framework/escape.h"
#include "framework/files.h"
#include "jobs/lines.h"
#include "jobs/page.h"
#include "jobs/paychecks.h"

namespace jobs {

using framework::html_attr;
using framework::html_text;

namespace {

// The work table of one request: removed with its index when the request is done with it,
// however the request ends.
class WorkTable {
 public:
  WorkTable(engine::Workspace& ws, std::string path) : ws_(ws), path_(std::move(path)) {}
  ~WorkTable() {
    try {
      if (area_ && ws_.is_open(area_)) ws_.close(area_);
      if (created_) remove_files(path_);
    } catch (...) {
      // The request is ending; a file that stays is made anew by the next one.
    }
  }
  WorkTable(const WorkTable&) = delete;
  WorkTable& operator=(const WorkTable&) = delete;

  // Creates the table alone with the structure of `like` and opens it exclusively; false
  // when another request has it.
  bool create(const engine::Table& like) {
    // A table left by a request that ended without removing it is taken over when nobody
    // has it open.
    if (std::optional<std::string> old = framework::find_file_nocase(folder(), file())) {
      std::unique_ptr<engine::Table> t = engine::Table::open(*old, engine::OpenMode::Exclusive, ws_.settings);
      if (!t) return false;
      t.reset();
      remove_files(*old);
    }
    try {
      like.copy_structure(path_, engine::CreateMode::New);
    } catch (const engine::RtError&) {
      return false;  // made meanwhile by another request
    }
    created_ = true;
    area_ = ws_.open(path_, "TTTT", engine::OpenMode::Exclusive);
    return static_cast<bool>(area_);
  }
  engine::Area area() const { return area_; }

 private:
  std::string folder() const { return path_.substr(0, path_.rfind('/')); }
  std::string file() const { return path_.substr(path_.rfind('/') + 1); }
  static void remove_files(const std::string& dbf) {
    std::string index = engine::find_structural_index(dbf);
    if (!index.empty()) std::remove(index.c_str());
    std::remove(dbf.c_str());
  }

  engine::Workspace& ws_;
  std::string path_;
  engine::Area area_;
  bool created_ = false;
};

}  // namespace

std::optional<JobTotals> job_totals(const JobTables& t, const JobState& s, const payroll::Access& access,
                                    std::string_view code) {
  const std::string& folder = t.ws.settings.default_folder;
  WorkTable work(t.ws, (folder.empty() ? std::string(".") : folder) + "/" + std::string(code) + "_TTTT.dbf");
  if (!work.create(t.T())) return std::nullopt;
  engine::Table& tttt = t.ws[work.area()];

  const payroll::Paycheck blank;
  JobTotals out;
  {
    // The table is this request's alone: its records go in as one change.
    engine::Table::Batch batch(tttt);
    for (const payroll::Paycheck& p : job_paychecks(t, all_lines(t.L()), s, PaycheckFor::Totals)) {
      if (std::optional<std::string> field = payroll::misfit(tttt, blank, p)) {
        out.not_totalled.push_back(payroll::row_name(p) + ": " + *field);
        continue;
      }
      tttt.append_blank();
      payroll::write_changes(tttt, blank, p);
    }
    batch.commit();
  }
  tttt.create_tag({"filetext", "SSNO", "!DELETED()"});
  tttt.create_tag({"emp_no", "EMP_NO", "!DELETED()"});
  tttt.set_order("filetext");

  payroll::GridTables g = t;
  g.text = work.area();
  const payroll::Company co = t.company();
  const payroll::TotalsPolicy policy = payroll::totals_policy(payroll::TotalsKind::JobCost, "A");
  const payroll::RowChoice choice{std::nullopt, &access};
  out.totals = payroll::PREPARE_AND_TOTAL(g, co, policy, choice).totals;
  return out;
}

void TOTALS_PAGE(JobRequest& rq) {
  const JobPage& p = rq.page;
  std::optional<JobTotals> totals = job_totals(rq.tables, p.state, rq.access, p.ps.haddendum);
  if (!totals) common::DBFPROBLEM("Unable to open temporary database!");
  const payroll::Company co = rq.tables.company();

  write_job_head(p, "Wagora WEB -  Payroll Totals (Job Costs)", "laborsplit.htm", "");
  const std::string ecurrent = rq.current ? rq.current->emp_no : std::string();
  std::string s = heading_layer(p, "JobTotals.gif", "Job cost payroll totals");
  s += date_layer(p, "Pay Date");
  s += job_form_open() + job_form_fields(p, ecurrent, p.state.lines);
  s += action_fields(p, ecurrent);
  const std::string back = common::image_button("back1tojo", "ButBackJob.gif", "Back to job cost");
  constexpr int kTop = 320;
  s += common::layer("backtop", 30, 270, back, 5);
  s += common::layer("backbottom", 30, kTop + 600, back, 5);
  s += "</FORM>\r\n";
  if (!totals->not_totalled.empty()) {
    std::string names;
    for (const std::string& n : totals->not_totalled) names += "<BR>" + html_text(n);
    s += common::layer("nottotalled", 300, 270,
                       "<SPAN class=\"review\"><FONT COLOR=\"red\"><B>Not in the totals, a sum too large for "
                       "its field:</B>" +
                           names + "</FONT></SPAN>",
                       4);
  }
  payroll::TotalsPageOptions o;
  o.year = p.year;
  o.top = kTop;
  o.job_cost = true;
  s += payroll::totals_page_html(totals->totals, payroll::PREP_SAYS(co), o);
  p.out.write(s);
  write_job_tail(p);
}

}  // namespace jobs
