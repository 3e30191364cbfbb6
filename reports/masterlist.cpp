/*
 * Builds the employee master list in one pass over the employee table and renders it twice.
 * MASTER_LIST_REPORT turns each selected employee into a block of eleven-cell lines and adds the
 * amounts to a department and a company total on the way; total blocks follow as lines of another
 * kind. That one line list feeds both html_line, for the page and workbook, and draw_pdf, for the
 * PDF, so a change to the cells shows in both. With departments in use the walk must run in
 * department order, because a change of number is what closes a department.
 */
#include "reports/masterlist.h"

#include <algorithm>

#include "common/locking.h"
#include "common/opener.h"
#include "common/pages.h"
#include "common/webusers.h"
#include "engine/table.h"
#include "framework/escape.h"
#include "framework/process.h"
#include "framework/text.h"
#include "payroll/picture.h"
#include "reports/company_states.h"

namespace reports {

using engine::Decimal;
using framework::html_text;

const ReportSpec MASTER_LIST = {"18", "tallybook18", "Master List", "MASTER_LIST", true};

// Searches from the front by exact label, so totals keep the order in which labels first turned
// up, and two deductions with the same caption fall into one item. Earnings and taxes leave ytd at
// its default of zero.
void add_item(TotalList& list, const std::string& label, const Decimal& amount, const Decimal& ytd) {
  for (TotalItem& i : list)
    if (i.label == label) {
      i.amount += amount;
      i.ytd += ytd;
      return;
    }
  list.push_back({label, amount, ytd});
}

// Tests the first eight characters, so "   -   -" gives "No Phone" whatever follows it, while a
// text starting with "-   -" gives no phone text. The deposit note is added in each case: after an
// empty phone text the result begins with the note's blank.
std::string phone_text(std::string_view phone, std::string_view dp1) {
  std::string p(phone);
  std::string first8 = p.substr(0, std::min<size_t>(8, p.size()));
  std::string s;
  if (framework::trim(first8).empty() || first8 == "   -   -")
    s = "No Phone";
  else if (p.compare(0, 5, "-   -") == 0)
    s = "";
  else
    s = p;
  if (!framework::trim(dp1).empty()) s += " (DIRECT DEPOSIT)";
  return s;
}

namespace {

std::string trimmed(std::string_view s) { return std::string(framework::trim(s)); }
std::string text(const engine::Table& t, const std::string& field) { return trimmed(t.get_string(field)); }
// An amount as the list shows it (blank for 0 where the list leaves zero cells empty).
std::string money(const Decimal& d) { return trimmed(payroll::picture(d, "###,###,###.##")); }
std::string money_or_blank(const Decimal& d) { return d.is_zero() ? std::string() : money(d); }

struct Totals {
  TotalList earnings, taxes, deductions;
  bool empty() const { return earnings.empty() && taxes.empty() && deductions.empty(); }
};

// The company's captions and states the blocks are labelled with.
struct Captions {
  std::string state;                       // S_STATE
  std::array<std::string, 18> deductions;  // DNAME1..18, trimmed
  std::array<std::string, 6> rates;        // DPAY3..8, trimmed
  CompanyStates other;
  bool usedepts = false;
};

// Reads the captions once before the walk, so the employee loop needs no company lookup. When the
// company table is not open or has no record, the captions stay blank and usedepts stays false,
// which gives a list in name order without department blocks.
Captions captions_of() {
  Captions c;
  engine::Table* co = common::workspace().find(common::work_areas().NCOMPANY);
  if (co) {
    co->go_top();
    if (!co->eof()) {
      c.state = co->get_string("S_STATE");
      for (int n = 1; n <= 18; ++n) c.deductions[n - 1] = text(*co, "DNAME" + std::to_string(n));
      for (int n = 3; n <= 8; ++n) c.rates[n - 3] = text(*co, "DPAY" + std::to_string(n));
      c.usedepts = co->get_logical("USEDEPTS");
    }
  }
  c.other = GET5STATES();
  return c;
}

// The block of one employee, its items added to `dept` and `company`.
std::vector<MasterLine> employee_block(const engine::Table& m, const Captions& c, Totals& dept,
                                       Totals& company) {
  std::array<std::vector<std::string>, 11> col;
  std::string period = m.get_string("PERIOD");
  bool gone = period == "T" || period == "I";
  col[0] = {text(m, "NAME") + (gone ? " ** Terminated **" : ""),
            text(m, "ADDRESS"),
            text(m, "CITY") + " " + m.get_string("STATE") + " " + text(m, "ZIP"),
            text(m, "SSN"),
            "Rate: " + text(m, "PAYRATE"),
            phone_text(m.get_string("PHONE"), m.get_string("DP1"))};
  // Labels and values pair by position, so both lists must keep the same order. ENDDATE is a fifth
  // value with no label beside it.
  col[1] = {"Status:", "Hired:", "Last Raise", "Birth Date:"};
  std::string status = m.get_string("STATUS");
  col[2] = {std::string(!status.empty() && status[0] == 'M' ? "Married" : "Single") + "/" +
                m.get_string("EXEMPT").substr(0, 2),
            text(m, "STARTDATE"), text(m, "LASTRAISE"), text(m, "BIRTHDATE"), text(m, "ENDDATE")};

  // An amount above 0 is an item of its column (label, amount) and of both totals.
  auto item = [&](size_t column, TotalList Totals::*list, const std::string& label,
                  const std::string& field) {
    // A field the table does not have is passed over, so the numbered state and local fields may
    // be absent.
    if (!m.has_field(field)) return;
    Decimal v = m.get_number(field);
    // Zero and negative amounts are left out of the block and out of the totals alike, so an
    // earnings or tax total is the sum of the amounts printed above it.
    if (v.sign() <= 0) return;
    col[column].push_back(label);
    col[column + 1].push_back(money(v));
    add_item(dept.*list, label, v);
    add_item(company.*list, label, v);
  };
  auto earning = [&](const char* label, const char* field) { item(3, &Totals::earnings, label, field); };
  auto tax = [&](const std::string& label, const std::string& field) {
    item(5, &Totals::taxes, label, field);
  };
  earning("Gross", "YTDGROSS");
  earning("Vac", "VAC");
  earning("Sick", "SICK");
  earning("Tips", "YTDTIPS");
  earning("Meals", "YTDMEALS");
  earning("Other", "YTDOTHER");
  earning("1099", "YTD1099");
  tax("Fed WH", "YTDUSWH");
  tax("FICA", "YTDFICA");
  tax("MCare", "YTDMDCARE");
  tax("EIC", "YTDEIC");
  tax(c.state + " St.WH", "YTDSTWH");
  // States 2 to 5 sit at index 0 to 3: YTDSTWH3 is labelled with states[1]. With the state in the
  // label, the amounts of different states stay separate items in the totals.
  for (int n = 2; n <= 5; ++n) tax(c.other.states[n - 2] + " WH", "YTDSTWH" + std::to_string(n));
  tax(c.state + " SDI", "YTDSDI");
  for (int n = 2; n <= 5; ++n) tax(c.other.states[n - 2] + " SDI", "YTDSDIWH" + std::to_string(n));
  tax(c.state + " SUI", "YTDSUIWH");
  for (int n = 2; n <= 5; ++n) tax(c.other.states[n - 2] + " SUI", "YTDSUIWH" + std::to_string(n));
  for (int k = 1; k <= 5; ++k) tax(c.other.locals[k - 1], "YTDLC" + std::to_string(k) + "WH");

  for (int n = 1; n <= 18; ++n) {
    Decimal per = m.get_number("DED" + std::to_string(n)), ytd = m.get_number("YTDDED" + std::to_string(n));
    // A deduction is listed when it is taken per pay or has a year-to-date amount of either sign.
    // With per 0 and ytd 120.00 the row shows a blank and 120.00; the blank is still pushed, since
    // a missing entry would move later amounts up beside the wrong label.
    if (per.sign() <= 0 && ytd.is_zero()) continue;
    const std::string& label = c.deductions[n - 1];
    col[7].push_back(label);
    col[8].push_back(money_or_blank(per));
    col[9].push_back(money_or_blank(ytd));
    add_item(dept.deductions, label, per, ytd);
    add_item(company.deductions, label, per, ytd);
  }
  for (int n = 3; n <= 8; ++n) {
    Decimal rate = m.get_number("PAYRATE" + std::to_string(n));
    if (rate.sign() > 0)
      col[10].push_back(c.rates[n - 3] + " " + trimmed(payroll::picture(rate, "######.##")));
  }

  size_t height = 0;
  // Turns columns into rows: the tallest column sets the height and shorter ones leave blank cells
  // below. Column 0 has six entries, so a block has at least six lines and thus an EmployeeFirst
  // line, on which the PDF hangs its dividing rule. Nine taxes would make it nine lines.
  for (const auto& v : col) height = std::max(height, v.size());
  std::vector<MasterLine> lines(height);
  for (size_t r = 0; r < height; ++r) {
    lines[r].kind = r == 0 ? MasterLine::EmployeeFirst : MasterLine::Employee;
    for (size_t k = 0; k < 11; ++k)
      if (r < col[k].size()) lines[r].cells[k] = col[k][r];
  }
  return lines;
}

// A total block: as many rows as its longest list; none when every list is empty.
std::vector<MasterLine> total_block(const std::string& label, const Totals& t) {
  // With 3 earnings, 7 taxes and 2 deductions the block has seven rows, the last four with tax
  // cells alone. With three empty lists it has none, so the label is not printed either.
  std::vector<MasterLine> lines(std::max({t.earnings.size(), t.taxes.size(), t.deductions.size()}));
  for (size_t r = 0; r < lines.size(); ++r) {
    MasterLine& l = lines[r];
    l.kind = MasterLine::Total;
    if (r == 0) l.cells[0] = label;
    if (r < t.earnings.size()) {
      l.cells[3] = t.earnings[r].label;
      l.cells[4] = money(t.earnings[r].amount);
    }
    if (r < t.taxes.size()) {
      l.cells[5] = t.taxes[r].label;
      l.cells[6] = money(t.taxes[r].amount);
    }
    if (r < t.deductions.size()) {
      l.cells[7] = t.deductions[r].label;
      l.cells[8] = money_or_blank(t.deductions[r].amount);
      l.cells[9] = money_or_blank(t.deductions[r].ytd);
    }
  }
  return lines;
}

// ---- the page ----

bool right_aligned(size_t k) { return k == 4 || k == 6 || k == 8 || k == 9 || k == 10; }

std::string html_line(const MasterLine& l) {
  std::string s = "<TR>";
  switch (l.kind) {
    case MasterLine::Department:
      return "<TR><TD COLSPAN=11><B>" + html_text(l.cells[0]) +
             "</B></TD></TR>\r\n<TR><TD COLSPAN=11><HR SIZE=3 NOSHADE></TD></TR>\r\n";
    case MasterLine::Total: {
      auto white = [](const std::string& t) {
        return t.empty() ? std::string("&nbsp;") : "<FONT COLOR=\"white\"><B>" + html_text(t) + "</B></FONT>";
      };
      s += "<TD COLSPAN=3 BGCOLOR=\"black\">" + white(l.cells[0]) + "</TD>";
      for (size_t k = 3; k < 11; ++k)
        s += std::string("<TD BGCOLOR=\"black\"") + (right_aligned(k) ? " ALIGN=\"right\"" : "") + ">" +
             white(l.cells[k]) + "</TD>";
      return s + "</TR>\r\n";
    }
    default:
      for (size_t k = 0; k < 11; ++k)
        s += std::string("<TD") + (k == 0 ? " BGCOLOR=\"darkgray\"" : "") +
             (right_aligned(k) ? " ALIGN=\"right\"" : "") + ">" + html_text(l.cells[k]) + "</TD>";
      return s + "</TR>\r\n";
  }
}

std::string heading_rows() {
  const char* top[] = {"Employee", "",           "",        "Earnings", "YTD",      "Taxes",
                       "YTD",      "Deductions", "Per Pay", "YDT",      "Other Pay"};
  const char* bottom[] = {"Information", "", "", "", "Amount", "", "Amount", "", "Amount", "Amount", "Rates"};
  std::string rule = "<TR><TD COLSPAN=11><HR></TD></TR>\r\n";
  std::string s = rule;
  for (const auto* row : {top, bottom}) {
    s += "<TR>";
    for (size_t k = 0; k < 11; ++k)
      s += std::string("<TD") + (right_aligned(k) ? " ALIGN=\"right\"" : "") + ">" +
           (*row[k] ? "<FONT COLOR=\"red\"><B>" + std::string(row[k]) + "</B></FONT>" : std::string()) +
           "</TD>";
    s += "</TR>\r\n";
  }
  return s + rule;
}

// ---- the work table and the PDF ----

const double kEmployeePositions[11] = {1, 40, 60, 75, 98, 104, 132, 137, 165, 179, 196};
// Total and department rows use the first eight employee positions for another set of cells: an
// earnings label is drawn at column 40 and its amount at 60, not below the Earnings heading at 75.
const double kTotalPositions[8] = {1, 40, 60, 75, 98, 104, 132, 137};

// The cells of a line as the PDF numbers them: employee rows cell for cell; department
// lines and total rows the label and its seven items.
std::vector<std::string> work_cells(const MasterLine& l) {
  if (l.kind == MasterLine::EmployeeFirst || l.kind == MasterLine::Employee)
    return std::vector<std::string>(l.cells.begin(), l.cells.end());
  return {l.cells[0], l.cells[3], l.cells[4], l.cells[5], l.cells[6], l.cells[7], l.cells[8], l.cells[9]};
}

std::string pad_left(std::string s, size_t n) {
  return s.size() >= n ? s : std::string(n - s.size(), ' ') + s;
}

// Draws the lines top down with one shared row counter: headings sets it, place moves it and say
// draws at it. The titles go by absolute rows and leave it alone.
void draw_pdf(docout::PdfDocument& doc, const std::string& company, const std::vector<MasterLine>& lines) {
  using docout::Units;
  const std::string today = engine::Date::today().dtoc();
  double row = 0;
  auto say = [&](const std::string& t, double column) { doc.at_say(t, row, column, Units::R, true); };
  // Starts at the given row and leaves row on the first free one: from 5 it draws rules at 5 and
  // 8, captions at 6 and 7, and ends at 9. It also leaves the plain 7-point font set.
  auto headings = [&](double at) {
    row = at;
    doc.set_font("Times", 0, 7);
    say(rule_text('=', 132), 1);
    doc.set_font("Times", 1, 7);
    ++row;
    const std::pair<const char*, double> top[] = {{"Employee", 1},  {"Earnings", 75}, {"YTD", 89},
                                                  {"Taxes", 104},   {"YTD", 124},     {"Deductions", 137},
                                                  {"Per Pay", 157}, {"YDT", 172},     {"Other Pay", 184}};
    for (const auto& [t, c] : top) say(t, c);
    ++row;
    const std::pair<const char*, double> bottom[] = {{"Information", 1}, {"Amount", 89},  {"Amount", 124},
                                                     {"Amount", 157},    {"Amount", 172}, {"Rates", 184}};
    for (const auto& [t, c] : bottom) say(t, c);
    ++row;
    doc.set_font("Times", 0, 7);
    say(rule_text('=', 132), 1);
    ++row;
  };
  auto titles = [&](double first) {
    doc.set_font("Times", 1, 14);
    doc.at_say("Master List", first, 80, Units::R, true);
    doc.at_say(today, first + 1, 80, Units::R, true);
    doc.at_say(company, first + 2, 80, Units::R, true);
  };
  doc.new_page(letter_page('P'));
  titles(2);
  headings(5);
  // Stays true from a total row until the next department line. Employee rows thus meet it false,
  // since with departments a department line comes between, and without them the one total block
  // is last; their cell 8 is a deduction label and must stay left-aligned.
  bool after_total = false;
  auto place = [&](const std::function<void()>& draw) {
    if (past_last_row(doc, row)) {
      doc.new_page(letter_page('P'));
      titles(1);
      headings(4);
    }
    draw();
    ++row;
    // A second limit after drawing: once row 65 is used, the page turns and drawing goes on at row
    // 2 without titles or headings.
    if (row > 65) {
      doc.new_page(letter_page('P'));
      row = 2;
    }
  };
  for (const MasterLine& l : lines) {
    doc.set_font("Times", 0, 7);
    if (l.kind == MasterLine::EmployeeFirst) place([&] { say(rule_text('-', 132), 1); });
    if (l.kind == MasterLine::Department) {
      after_total = false;
      place([&] { say(rule_text('.', 50), 1); });
    }
    if (l.kind == MasterLine::Total) {
      after_total = true;
      // The rule opens a total block: it stands before the row that holds the block's label.
      if (!l.cells[0].empty()) place([&] { say(rule_text('=', 132), 1); });
    }
    std::vector<std::string> cells = work_cells(l);
    const double* positions = cells.size() == 11 ? kEmployeePositions : kTotalPositions;
    bool bold = l.kind == MasterLine::Total;
    place([&] {
      // Set inside the callback because a page turn in place draws the headings first and leaves a
      // plain font; set outside, a bold total row would come out plain.
      doc.set_font("Times", bold ? 1 : 0, 7);
      for (size_t k = 0; k < cells.size(); ++k) {
        std::string t = trimmed(cells[k]);
        if (t.empty()) continue;
        // Counted from 1. In employee rows 5, 7, 9, 10 and 11 are amounts or rates; in total rows
        // 5 and 7 are the tax and per-pay amounts and 8 is the year-to-date amount.
        size_t cell = k + 1;
        if (cell == 8 && after_total)
          doc.rjust(pad_left(t, 12), row, 147, Units::R, true);
        else if (cell == 5 || cell == 7 || cell >= 9)
          doc.rjust(pad_left(t, 10), row, positions[k], Units::R, true);
        else
          say(t.substr(0, cell == 1 ? 23 : 12), positions[k]);
      }
    });
  }
}

}  // namespace

void MASTER_LIST_REPORT(Frame& f) {
  engine::Workspace& ws = common::workspace();
  // The work table is held for the whole run: one master list of a company at a time. The
  // PDF is drawn from the report's own lines, which keep every amount whole (the table's
  // narrow cells would cut amounts of ten million and more).
  if (common::OPEN_FORPDF("_r18") < 0)
    common::DBFPROBLEM(std::string(common::PROBLEM_PREFIX) + f.company + "_r18 Cannot open for use");

  engine::Table& mast = ws[common::work_areas().NMASTER];
  mast.set_order("Names");
  mast.go_top();
  if (mast.eof()) no_data_home({"No Employee Data Found!"});

  const Captions c = captions_of();
  // The department order must keep a department's employees together: a number that came back
  // later would open a second block with its own total.
  mast.set_order(c.usedepts ? "dept_maste" : "Names");
  std::vector<MasterLine> lines;
  Totals dept, company;
  std::string current;
  bool first = true;
  for (mast.go_top(); !mast.eof(); mast.skip()) {
    Decimal number = mast.get_number("DEPT");
    // Both filters stand before the department change is looked at, so a department with no
    // selected employee gets neither heading nor total.
    if (!f.department_ok(number.to_int())) continue;
    if (!f.WHICHEMP.empty() && text(mast, "EMP_NO") != f.WHICHEMP) continue;
    if (c.usedepts) {
      std::string d = number.str(4, 0);
      if (first || d != current) {
        if (!first) {
          std::vector<MasterLine> t = total_block("Total Dept", dept);
          lines.insert(lines.end(), t.begin(), t.end());
          // Emptied after printing, or the next department's total would include this one.
          dept = {};
        }
        std::string name;
        if (engine::Table* depts = ws.find(common::work_areas().NDEPARTMENT)) {
          depts->set_order("deptname");
          name = depts->seek(engine::Value(d)) ? text(*depts, "DEPDESC") : "No Title";
        }
        MasterLine l;
        l.kind = MasterLine::Department;
        l.cells[0] = "Dept " + d + " " + name;
        lines.push_back(l);
        current = d;
      }
    }
    first = false;
    std::vector<MasterLine> block = employee_block(mast, c, dept, company);
    lines.insert(lines.end(), block.begin(), block.end());
  }
  // The loop closes a department when the next begins, so the last one is closed here. If nobody
  // passed the filters, first is still true, the totals are empty and the report holds its
  // headings alone.
  if (c.usedepts && !first) {
    std::vector<MasterLine> t = total_block("Total Dept", dept);
    lines.insert(lines.end(), t.begin(), t.end());
  }
  std::vector<MasterLine> t = total_block("Company Totals...", company);
  lines.insert(lines.end(), t.begin(), t.end());

  ReportPage page(f);
  page.styles(".main {font-family:Arial; font-size:7pt}\r\n");
  page.title(title_block("Master List", {engine::Date::today().dtoc(), company_name()}));
  std::string s =
      "<TABLE ALIGN=\"center\" BORDER=1 BGCOLOR=\"lightgrey\"><TR><TD>\r\n"
      "<TABLE CLASS=\"main\" CELLSPACING=0 CELLPADDING=1>\r\n" +
      heading_rows();
  std::string rule = "<TR><TD COLSPAN=11><HR></TD></TR>\r\n";
  for (size_t i = 0; i < lines.size(); ++i) {
    s += html_line(lines[i]);
    // A rule after each employee's block.
    bool block_ends = (lines[i].kind == MasterLine::EmployeeFirst || lines[i].kind == MasterLine::Employee) &&
                      (i + 1 == lines.size() || lines[i + 1].kind != MasterLine::Employee);
    if (block_ends) s += rule;
  }
  s += "</TABLE>\r\n</TD></TR></TABLE>\r\n";
  page.put(s);
  const std::string name = company_name();
  page.finish([&](docout::PdfDocument& doc) { draw_pdf(doc, name, lines); });
}

int tallybook18_main(int argc, char** argv) {
  return run_report(argc, argv, MASTER_LIST, MASTER_LIST_REPORT);
}

}  // namespace reports
