/*
 * Turns one grid request into stored paychecks and a page. WAGESHEET fills a GridRequest from the
 * process and the session, and run_grid carries it through: choose_action names the button, a
 * dialog hook or a store acts on it, and the outcome collects in the GridPage that the page
 * writers read. The stores run before the period's rows are created and the grid is written, so
 * the grid shows the paychecks as the post left them. Problems reach the page as text in
 * page.notice or as the SaveReport copied to page.save.
 */
#include "payroll/grid_dispatch.h"

#include <optional>

#include "common/locking.h"
#include "common/pages.h"
#include "common/pagestate.h"
#include "framework/end_request.h"
#include "framework/process.h"
#include "framework/settings.h"
#include "framework/text.h"
#include "payroll/grid_page.h"
#include "payroll/grid_script.h"
#include "payroll/grid_sort.h"
#include "payroll/grid_store.h"

namespace payroll {
namespace {

// Any field of the post that could be a row button ("But..."): a post without one needs
// no walk through the payroll.
bool has_row_buttons(const Posted& post) {
  // The six letters of "ButDel", "ButOth" or "ButDed" need at least one character of key after
  // them, hence more than 6: "ButDel" alone does not count, "ButDel7" does. The test may let other
  // names through; that costs a walk through the table but picks no button.
  for (const framework::FormField& f : post.fields())
    if (f.name.size() > 6 && framework::iequals(std::string_view(f.name).substr(0, 3), "But")) return true;
  return false;
}

}  // namespace

Choice choose_action(const Posted& post, engine::Table& text, const Access& access) {
  Choice c;
  const std::pair<const char*, Action> top[] = {
      {"printstub", Action::PrintStub}, {"printre", Action::PrintList}, {"batchsend", Action::Submit},
      {"leftover", Action::Leftover},   {"addempl", Action::AddCheck},  {"clearall", Action::ClearAll},
      {"refresh", Action::Save},        {"DedSave", Action::DedSave},   {"addanyem", Action::AddAny},
  };
  // There is no break, so a later entry of the table overrides an earlier one: with printstub and
  // refresh both pressed the action is Save. Reordering the table changes which button wins.
  for (const auto& [name, action] : top)
    if (post.pressed(name)) c.action = action;
  if (c.action != Action::None || !has_row_buttons(post)) return c;

  // The order stays on "filetext" after the walk, and the record pointer stays where the walk
  // stopped. Code that reads the paychecks later has to set its own order, as write_line_layout
  // does.
  text.set_order("filetext");
  for (text.go_top(); !text.eof(); text.skip()) {
    Paycheck p = read_paycheck(text);
    // The names tested here must match those line_html gives the row buttons, which are built from
    // the same trimmed key.
    const std::string key = p.trimmed_key();
    Action a = post.pressed("ButDel" + key)   ? Action::Remove
               : post.pressed("ButOth" + key) ? Action::OtherPay
               : post.pressed("ButDed" + key) ? Action::Deductions
                                              : Action::None;
    if (a == Action::None) continue;
    if (!access.dept_ok(p.dept)) {
      // The first refused key is kept while the walk goes on, since a later paycheck may have a
      // pressed button the user may use. If one is found the refusal is dropped below, so a Choice
      // holds an action or a refused key, not both.
      if (c.refused_key.empty()) c.refused_key = key;
      continue;
    }
    c.action = a;
    c.emp_no = framework::trim_right(p.emp_no);
    c.key = key;
    c.refused_key.clear();
    break;
  }
  return c;
}

void run_grid(GridRequest& rq, const GridDialogs& dialogs) {
  framework::OutputPage& out = rq.out;
  out.write(cookie_script());

  // 1. The state.
  const Posted post(rq.fields);
  GridState state = read_grid_state(rq.fields, rq.query, rq.epoch);
  SortPreference sort = sort_preference(rq.sort_folder, post.pressed("sortname"), post.pressed("sortdept"));
  // The frequency buttons change the state, so they are applied before the page and the dialog
  // context are built from it.
  apply_frequency_buttons(state, rq.fields);

  GridTables tables(rq.ws, rq.areas);
  tables.sleep = rq.sleep;
  size_t deptCount = 0;
  if (engine::Table* d = tables.D()) deptCount = d->count();

  GridPage page(out, tables, rq.access, state, rq.ps);
  page.year = rq.year;
  page.browser = rq.browser;
  page.dept_count = deptCount;
  page.sort = sort;
  page.banner = rq.banner;
  page.wageleaf_user = rq.wageleaf_user;

  // An unusable pay date leaves workdate empty. The test stands before the first store, because
  // the stores and the row creation below work on the payroll of that date.
  if (state.workdate.empty()) {
    rq.ws.close_all();
    write_bad_date_page(page);
    return;
  }

  // The employee number and key start empty and are filled once the button is known; prestore is
  // filled by the actions that save the lines first.
  DialogContext dialog{out, tables, rq.access, state, rq.ps, post, rq.year, rq.browser, {}, {}, page, {}};
  // A dialog that writes its whole page and ends the request.
  auto ending = [&](const std::function<void(DialogContext&)>& hook) {
    hook(dialog);
    out.close();
    // The exception skips the rest of run_grid: no dialog store, no row creation, no grid. The
    // output is closed before it is thrown, and the break after a call of ending is not reached.
    throw framework::EndRequest{0};
  };
  // A dialog after which the request goes on without output.
  auto closing = [&](const std::function<void(DialogContext&)>& hook) {
    // Steps 3 to 6 still run after this. With the output closed, write_grid_page writes no grid,
    // but the line layout still stores the gross amounts.
    hook(dialog);
    out.close();
  };

  // 2. The button and its action.
  Choice choice = choose_action(post, tables.T(), rq.access);
  dialog.emp_no = choice.emp_no;
  dialog.key = choice.key;
  if (!choice.refused_key.empty())
    add_notice(page.notice,
               "Not in the departments you may enter: " + choice.refused_key + ". Nothing was changed.");
  SaveReport report;
  switch (choice.action) {
    case Action::Submit:
    case Action::ClearAll: {
      const bool submit = choice.action == Action::Submit;
      // The same test decides in top_buttons whether the button or a link with an alert is drawn.
      // It is repeated here because the action depends on the post, not on what was drawn.
      if (!page.may_submit()) {
        add_notice(page.notice, submit ? "You do not have rights to submit the Payroll data!"
                                       : "You do not have rights to clear the payroll data!");
        break;
      }
      const auto& hook = submit ? dialogs.submit : dialogs.clear_all;
      if (hook) closing(hook);
      break;
    }
    case Action::Leftover:
      if (dialogs.leftovers) ending(dialogs.leftovers);
      break;
    case Action::OtherPay:
    case Action::Deductions: {
      const auto& hook = choice.action == Action::OtherPay ? dialogs.other_pay : dialogs.deductions;
      if (!hook) break;
      // The hours and amounts typed on the lines came with this same post. They are stored before
      // the dialog's page replaces the grid, since ending leaves run_grid and no later step would
      // save them.
      dialog.prestore = save_lines(tables, rq.access, post, LineWrite::PreStore);
      ending(hook);
      break;
    }
    case Action::Remove:
      if (dialogs.remove) ending(dialogs.remove);
      break;
    case Action::DedSave: {
      std::string serial = post.value("empserial");
      // An empty serial is passed as no key at all, not as an empty key. The view points into
      // serial, which therefore has to outlive the call.
      std::optional<std::string_view> key;
      if (!serial.empty()) key = serial;
      add_notice(page.notice, store_deductions(tables, rq.access, post, post.value("hssn"), key).describe());
      break;
    }
    case Action::PrintList:
      if (dialogs.print_list) closing(dialogs.print_list);
      break;
    case Action::AddCheck:
      if (!dialogs.add_check) break;
      if (state.method == "B") dialog.prestore = save_lines(tables, rq.access, post, LineWrite::PreStore);
      closing(dialogs.add_check);
      break;
    case Action::Save:
      // Set before the stores so that notice_call reports their result; it also makes the detail
      // store below count as part of the save. For a detail layout without termination, that later
      // store does the saving.
      page.saved = true;
      if (state.method == "B") {
        if (state.records == 0) {
          rq.ws.close_all();
          write_no_employees_page(page);
          return;
        }
        report.add(save_lines(tables, rq.access, post, LineWrite::Save));
      } else if (state.termination()) {
        report.add(save_termination(tables, rq.access, post, state.prevempl, rq.ps.hregister == "1"));
      }
      break;
    // These have no work of their own here: the request goes on to the stores below and the grid.
    case Action::PrintStub:
    case Action::AddAny:
    case Action::None:
      break;
  }

  // 3. The dialogs' stores.
  SaveReport dialogReport;
  if (state.fromwhere == "sidewage")
    dialogReport = store_other_pay(tables, rq.access, post, post.value("emp"), post.value("empserial"));
  else if (state.fromwhere == "deductions")
    dialogReport = store_deductions(tables, rq.access, post, post.value("emp"), post.value("empserial"));
  add_notice(page.notice, dialogReport.describe());

  // 4. The paycheck the detail page showed.
  if (state.detail() && !state.prevempl.empty()) {
    SaveReport detail = store_detail(tables, rq.access, post, state.prevempl);
    if (page.saved) {
      report.add(detail);
    } else {
      // Only a save tells of a paycheck that has gone; other buttons just show the grid.
      detail.missing.clear();
      add_notice(page.notice, detail.describe());
    }
  }
  // The report is complete only now, after the detail store has been added; anything added to it
  // later would not reach notice_call.
  page.save = report;

  // 5. The previous payroll, and the period's rows.
  const PreviousPayroll previous = previous_payroll(tables.T(), state.workdate, rq.epoch);
  // The posted entries are already stored at this point, so stopping here holds back just the new
  // rows and the grid.
  if (previous.exists) {
    rq.ws.close_all();
    write_previous_payroll_page(page, previous);
    return;
  }
  PeriodRequest period;
  period.paydate = state.workdate;
  period.enddate = state.enddate;
  period.startdate = state.startdate;
  period.filter = state.filter;
  period.deleted_marker = state.deleted;
  period.from_selection = state.fsel;
  period.noadd = state.noadd;
  period.selected = [&](std::string_view empNo) { return post.value("Emp" + std::string(empNo)) == "on"; };
  // Declared outside the if because period.gross points into it: the company must live until
  // create_period_rows returns. For methods other than "B" it stays empty and no company is read.
  std::optional<Company> company;
  if (state.method == "B") period.gross = &company.emplace(tables.company());
  const CreationResult rows = create_period_rows(tables, rq.access, period, rq.clock);
  page.count = rows.count;
  if (rows.append_refused)
    add_notice(page.notice, tables.payroll_held()
                                ? std::string(kPayrollInUse) + " Some paychecks could not be added."
                                : "Some paychecks could not be added: the payroll is busy. Please refresh.");
  if (rows.too_large)
    add_notice(page.notice,
               "Some paychecks could not be added: a standing amount is too large for the payroll.");

  // 6. The page.
  if (rows.count == 0) {
    rq.ws.close_all();
    write_no_employees_page(page);
    return;
  }
  // Unlike the pages above, the grid is written with the tables still open, because the layout
  // reads the paychecks from them.
  write_grid_page(page);
}

void WAGESHEET(const GridDialogs& dialogs) {
  framework::Process& p = framework::P();
  common::Session& s = common::session();
  // The request refers to the process's output and field list rather than owning them. The sort
  // folder, clock and sleeper are not set here and keep the defaults of GridRequest.
  GridRequest rq(common::workspace(), common::work_areas(), p.NHOUT, p.AFIELDARRAY);
  rq.query = p.VARARRAY[framework::slot::kQueryString];
  rq.ps = s.state;
  rq.access.staff = s.LLOCAL;
  rq.access.usedepts = s.USEDEPTS;
  rq.access.depts = s.ADEPTSOK;
  rq.year = p.WYEAR;
  rq.browser = p.YUSERAGENT;
  rq.epoch = rq.ws.settings.epoch;
  // LREGISTER is read when the banner is drawn, not when the request is built.
  rq.banner = [](framework::OutputPage&) { common::WRITE_BANNER(framework::P().LREGISTER, 1); };
  rq.wageleaf_user = framework::setting("wageleaf_user");
  run_grid(rq, dialogs);
}

}  // namespace payroll
