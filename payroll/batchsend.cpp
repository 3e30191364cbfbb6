#include "payroll/batchsend.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "common/locking.h"
#include "common/opener.h"
#include "common/pages.h"
#include "common/pagestate.h"
#include "common/skeleton.h"
#include "engine/error.h"
#include "engine/paths.h"
#include "framework/escape.h"
#include "framework/process.h"
#include "framework/text.h"
#include "payroll/exportfile.h"
#include "payroll/grid_state.h"
#include "payroll/paycalc.h"
#include "payroll/review_page.h"

namespace payroll {
namespace {

using framework::html_text;

// A paycheck held for the export: locked from the moment it was read until it is
// removed or the submission gives up.
struct Held {
  uint32_t recno = 0;
  size_t pos = 0;  // in the order asked for
  std::string emp_no;
  bool manual = false;  // a hand-written check (FORCHECK set)
  std::string image;    // its record in <code>_TEXT's structure, recomputed values included
};

class Submission {
 public:
  Submission(const GridTables& g, const Company& co, const SubmitRequest& req)
      : g_(g),
        co_(co),
        policy_(totals_policy(TotalsKind::Export, req.method)),
        scale_(RateScale::of(g.T())) {}

  ~Submission() {
    try {
      release(LeftBecause::NotWritten);
    } catch (...) {
      // Ending anyway; the locks go with the process.
    }
  }

  // Locks, reads and recomputes the paychecks at these record numbers. The pending ones
  // stay in the order given; the held ones are in record order, in_order() gives them in
  // the order given (the export's order).
  void take(const std::vector<uint32_t>& recnos) {
    engine::Table& t = g_.T();
    // Locked in record order: the locks of neighbouring records join into one range, so
    // the system's lock list stays short with every paycheck of the payroll held.
    std::vector<std::pair<uint32_t, size_t>> order;
    order.reserve(recnos.size());
    for (size_t i = 0; i < recnos.size(); ++i) order.emplace_back(recnos[i], i);
    std::sort(order.begin(), order.end());
    const size_t firstHeld = held_.size();
    held_.reserve(firstHeld + recnos.size());
    std::vector<std::pair<size_t, uint32_t>> pending;
    EmployeeFinder employees(g_.M());
    Paycheck recomputed;
    for (const auto& [recno, pos] : order) {
      if (!g_.lock_paycheck_at(recno)) {
        pending.emplace_back(pos, recno);
        continue;
      }
      t.go_to(recno);                // read under the lock
      if (t.eof() || t.deleted()) {  // submitted or removed by another request meanwhile
        t.unlock_record(recno);
        continue;
      }
      Held& h = held_.emplace_back();
      h.recno = recno;
      h.pos = pos;
      const Paycheck before = read_paycheck(t);
      Paycheck& row = recomputed;  // one paycheck's room, used again for each
      row = before;
      const Employee emp = employees.find(before.emp_no);
      prepare_paycheck(row, emp, co_, policy_, scale_);
      if (policy_.gross_pass) gross_paycheck(row, co_, policy_);
      h.manual = !framework::trim(row.forcheck).empty();
      if (h.manual) {
        // The taxes and net pay exported with a hand-written check are those of the
        // amounts exported with it.
        put_termination_taxes(row, emp, co_);
        settle_check(row, co_);
      }
      h.emp_no = row.emp_no;
      if (policy_.totals_pass) add_paycheck(held_totals_, row, policy_);
      h.image = std::string(t.record());
      try {
        encode_changes(t, h.image, before, row);
      } catch (const engine::RtError& e) {
        throw engine::RtError(
            e.component, e.genCode, e.subCode,
            e.description + " for the paycheck of " + std::string(framework::trim_right(before.name)),
            e.filename, e.operation);
      }
    }
    std::sort(pending.begin(), pending.end());
    for (const auto& [pos, recno] : pending) pending_.push_back(recno);
  }

  // A new export of the held paychecks; false when a file of the name appeared meanwhile.
  bool write_new(const std::string& path) {
    ExportWriter w = ExportWriter::create(g_.T(), path);
    for (const Held* h : in_order()) w.append(h->image);
    return w.publish(Publish::NoReplace) == Published::Done;
  }

  enum class Merge { Done, Held };

  // Merges the held paychecks into the export at `path`.
  Merge merge(const std::string& path) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      struct stat before, after;
      if (::stat(path.c_str(), &before) != 0) return Merge::Held;
      std::unique_ptr<engine::Table> ex;
      try {
        ex = engine::Table::open(path, engine::OpenMode::Shared, g_.ws.settings, nullptr);
      } catch (const engine::RtError&) {
        return Merge::Held;  // not a table this program can open
      }
      if (!ex || !ex->lock_file()) return Merge::Held;
      // Another submission may have replaced the file between our look and our lock:
      // then the lock is on a file nobody will read again.
      if (::stat(path.c_str(), &after) != 0 || after.st_ino != before.st_ino || after.st_dev != before.st_dev)
        continue;
      ExportWriter w = ExportWriter::load(*ex, path);
      merge_into(w);
      w.publish(Publish::Replace);
      return Merge::Done;
    }
    return Merge::Held;
  }

  // Removes the held paychecks, which are in the export now (their locks are ours), and
  // adds them to the totals.
  void remove(SubmitResult& r) {
    engine::Table& t = g_.T();
    r.written += static_cast<int>(held_.size());
    add_totals(r.totals, std::exchange(held_totals_, {}));
    // All of them as one change: a program that dies here leaves every paycheck in the
    // payroll or none.
    std::vector<uint32_t> recnos;  // in record order, as taken
    recnos.reserve(held_.size());
    for (const Held& h : held_) recnos.push_back(h.recno);
    engine::Table::Batch batch(t);
    for (uint32_t recno : recnos) {
      t.go_to(recno);
      t.delete_record();
    }
    batch.commit();
    held_.clear();
    for (uint32_t recno : recnos) {
      t.unlock_record(recno);
      ++r.removed;
    }
    t.commit();
  }

  // Gives the held paychecks up: they stay in the current payroll as they were.
  void release(LeftBecause because) {
    engine::Table& t = g_.T();
    for (const Held* h : in_order()) given_up_.push_back({h->recno, because});
    for (const Held& h : held_) t.unlock_record(h.recno);  // in record order, as taken
    held_.clear();
    held_totals_ = {};
  }

  bool holding() const { return !held_.empty(); }
  // The paychecks whose lock was refused, to be tried again.
  std::vector<uint32_t> take_pending() { return std::exchange(pending_, {}); }

  // Every paycheck that was not exported, and why, in the order met.
  std::vector<std::pair<uint32_t, LeftBecause>> left_out() const {
    std::vector<std::pair<uint32_t, LeftBecause>> v = given_up_;
    for (uint32_t recno : pending_) v.push_back({recno, LeftBecause::InUse});
    return v;
  }

 private:
  std::vector<const Held*> in_order() const {
    std::vector<const Held*> v;
    v.reserve(held_.size());
    for (const Held& h : held_) v.push_back(&h);
    std::stable_sort(v.begin(), v.end(), [](const Held* a, const Held* b) { return a->pos < b->pos; });
    return v;
  }

  void merge_into(ExportWriter& w) {
    const engine::Table& t = g_.T();
    const int emp = w.field("EMP_NO");
    if (emp < 0)
      throw engine::RtError(engine::DRIVER_NAME, engine::EG_WRITE, engine::SUB_WRITE,
                            "Write error: the export has no EMP_NO field", w.final_path(), "EXPORT");
    auto copy = [&](size_t rec, const std::vector<std::string>& names, const Held& h) {
      for (const std::string& n : names) {
        int i = t.field_index(n);
        if (i >= 0) copy_field(w, rec, n, t.fields()[static_cast<size_t>(i)], h.image.data());
      }
    };
    for (const Held* held : in_order()) {
      const Held& h = *held;
      std::optional<size_t> rec = w.find(static_cast<size_t>(emp), h.emp_no);
      if (!rec) {
        rec = w.append_blank();
        copy(*rec, merged_identity_fields(), h);
      }
      copy(*rec, merged_pay_fields(), h);
      if (h.manual) copy(*rec, manual_check_fields(), h);
    }
  }

  const GridTables& g_;
  const Company& co_;
  const TotalsPolicy policy_;
  const RateScale scale_;
  std::vector<Held> held_;
  PayrollTotals held_totals_;  // of the held paychecks as exported
  std::vector<uint32_t> pending_;
  std::vector<std::pair<uint32_t, LeftBecause>> given_up_;
};

}  // namespace

size_t company_departments(const GridTables& g) {
  engine::Table* d = g.D();
  return d ? d->count() : 0;
}

SubmitResult submit_payroll(const GridTables& g, const Company& co, const SubmitRequest& req) {
  SubmitResult r;
  engine::Table& t = g.T();
  r.paydate = first_paydate(t);

  // Every paycheck of the company, in social-security-number order.
  t.set_order("filetext");
  std::vector<uint32_t> recnos;
  for (t.go_top(); !t.eof(); t.skip()) recnos.push_back(t.recno());
  r.name = export_file_name(req.code, r.paydate, req.method == "C");
  if (recnos.empty() || !export_name_valid(r.name)) {
    r.outcome = SubmitOutcome::WrongName;
    return r;
  }
  const std::string folder = export_folder(g.ws.settings);

  Submission s(g, co, req);
  try {
    s.take(recnos);
    // The paychecks another user held are tried once more at the end, merged into the
    // export this run made.
    for (int round = 0; round < 2; ++round) {
      if (round == 1) s.take(s.take_pending());
      if (!s.holding()) continue;
      std::optional<std::string> existing = find_export(folder, r.name);
      if (!existing) {
        if (s.write_new(folder + "/" + r.name)) {
          s.remove(r);
          continue;
        }
        existing = find_export(folder, r.name);  // made meanwhile by another submission
        if (!existing)
          throw engine::RtError(engine::DRIVER_NAME, engine::EG_WRITE, engine::SUB_WRITE,
                                "Write error: the export's name is taken", folder + "/" + r.name, "EXPORT");
      }
      if (s.merge(*existing) == Submission::Merge::Held) {
        if (r.written == 0) {
          r.outcome = SubmitOutcome::CannotOpen;
          return r;
        }
        s.release(LeftBecause::ExportHeld);  // the first round went out; the rest stays
        break;
      }
      s.remove(r);
    }
  } catch (const engine::RtError& e) {
    s.release(LeftBecause::NotWritten);
    r.problem = e.description + (e.filename.empty() ? "" : " (" + engine::base_name(e.filename) + ")");
    if (r.written == 0) {
      r.outcome = SubmitOutcome::Failed;
      return r;
    }
  }
  for (const auto& [recno, because] : s.left_out()) {
    t.go_to(recno);
    r.left.push_back({std::string(framework::trim_right(read_paycheck(t).name)), because});
  }
  r.payroll_held = g.payroll_held();
  r.outcome = r.written > 0 ? SubmitOutcome::Submitted : SubmitOutcome::Failed;
  return r;
}

std::vector<std::string> left_out_lines(const SubmitResult& r) {
  std::vector<std::string> lines;
  for (LeftBecause because : {LeftBecause::InUse, LeftBecause::ExportHeld, LeftBecause::NotWritten}) {
    std::string names;
    size_t n = 0;
    for (const LeftOut& l : r.left)
      if (l.because == because) {
        names += (names.empty() ? "" : ", ") + l.name;
        ++n;
      }
    if (!n) continue;
    const std::string count = std::to_string(n) + " paycheck(s) ";
    switch (because) {
      case LeftBecause::InUse:
        lines.push_back(r.payroll_held
                            ? std::string(kPayrollInUse) + " " + count +
                                  "are still in the current payroll: " + names + ". Please submit them again."
                            : count +
                                  "were in use by another user and are still in the current "
                                  "payroll: " +
                                  names + ". Please submit them again.");
        break;
      case LeftBecause::ExportHeld:
        lines.push_back(count + "could not be added to the export file, which another program was using; " +
                        "they are still in the current payroll: " + names + ". Please submit them again.");
        break;
      case LeftBecause::NotWritten:
        lines.push_back(count + "could not be written into the export file (" + r.problem +
                        "); they are still in the current payroll: " + names + ".");
        break;
    }
  }
  return lines;
}

// ---- the program ---------------------------------------------------------------------

namespace {

void write_submitted_page(const ReviewFrame& f, PayrollDates d, const SubmitResult& r, const Company& co,
                          int epoch) {
  // The detailed report finds the export by this date.
  if (std::optional<std::string> exported = normalize_date(r.paydate, epoch)) d.paydate = *exported;
  write_review_head(f, "Wagora WEB - Submitted Payroll Totals", "batchsend.htm", "");
  std::string s;
  s += common::layer(
      "SubmittedTitle", 30, 190,
      "<IMG SRC=\"" + framework::html_attr(f.picture("SubmittedPayroll.gif")) + "\" BORDER=\"0\">");
  s += common::layer("SubmittedDate", 520, 200,
                     "<SPAN class=\"paydate\">Pay Date: " + html_text(d.paydate) + "</SPAN>");
  s += common::layer("SubmittedMenu", 30, 240,
                     picture_link(f, main_menu_href(f), "mainmenu.gif", "Main menu"));
  s += common::layer("SubmittedDetail", 200, 240,
                     picture_link(f, detail_href(f, d, "", ""), "ButDetailReport.gif", "Detailed report"));
  std::string notice;
  for (const std::string& line : left_out_lines(r)) notice += (notice.empty() ? "" : " ") + line;
  int top = 290;
  if (!notice.empty()) {
    s += review_notice("SubmittedLeft", 280, notice);
    top = 330;
  }
  f.out.write(s);
  TotalsPageOptions o;
  o.year = f.year;
  o.top = top;
  f.out.write(totals_page_html(r.totals, PREP_SAYS(co), o));
  write_review_tail(f, false);
}

}  // namespace

void BATCHSEND() {
  framework::Process& p = framework::P();
  common::Session& s = common::session();
  engine::Workspace& ws = common::workspace();
  GridTables g(ws, common::work_areas());
  const Access access = session_access();
  // The grid offers the button only to those who may submit; a post that comes anyway is
  // refused here before anything is read or written.
  if (!access.may_submit(company_departments(g)))
    common::WARNSOMETHINGWRONG({"You do not have rights to submit the Payroll data!"}, s.state.hcompany);

  const PayrollDates dates = posted_dates(p.AFIELDARRAY, ws.settings.epoch);
  const Company co = g.company();
  SubmitRequest req;
  req.code = p.CUSERID;
  req.method = dates.method;
  SubmitResult r = submit_payroll(g, co, req);

  switch (r.outcome) {
    case SubmitOutcome::WrongName:
      common::WARNSOMETHINGWRONG(
          {"Export file is named wrongly! Please try submiting payroll again or notice Administrator!"},
          s.state.hcompany);
    case SubmitOutcome::CannotOpen:
      common::WARNSOMETHINGWRONG({"Cannot open .RDY file, please try again or notice Administrator!"},
                                 s.state.hcompany);
    case SubmitOutcome::Failed: {
      std::vector<std::string> lines = {
          "Submitting Operation Failed!",
          "RDY file is: " + r.name + ", Data file is: " + req.code + "_TEXT.DBF",
          "Please, try again, or contact your Administrator"};
      std::vector<std::string> left = left_out_lines(r);
      if (left.empty() && !r.problem.empty()) lines.push_back(r.problem);
      lines.insert(lines.end(), left.begin(), left.end());
      common::WARNSOMETHINGWRONG(lines, s.state.hcompany);
    }
    case SubmitOutcome::Submitted:
      break;
  }
  ws.close_all();
  ReviewFrame f{p.NHOUT, s.state, p.WYEAR, p.YUSERAGENT};
  write_submitted_page(f, dates, r, co, ws.settings.epoch);
}

int batchsend_main(int argc, char** argv) {
  common::PageOptions options;
  options.name = "batchsend";
  options.signin.function = common::Function::Payroll;
  return common::run_page(argc, argv, options, [](common::Page&) { BATCHSEND(); });
}

}  // namespace payroll
