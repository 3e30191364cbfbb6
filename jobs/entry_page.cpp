/*
 * Builds the HTML of the job-cost entry page together with the script that recalculates it in the
 * browser. Stored lines, the lines of a refused post and a default line are turned into rows of
 * plain text, and ENTRY_PAGE writes such rows as a form whatever their source. The row fields are
 * named nCol1_1, nCol2_1 and so on, counted from 1. The script finds them by these names and by
 * the count in linija, so names, count and script have to change together. The gross the page
 * opens with is added up on the server from the same texts.
 */
#include "jobs/entry_page.h"

#include <algorithm>

#include "common/pages.h"
#include "framework/escape.h"
#include "framework/text.h"
#include "payroll/grid_script.h"

namespace jobs {

using framework::html_attr;
using framework::html_text;
using framework::js_string;

namespace {

// The text is made at the given width and then trimmed, so 8 at width 10 becomes "8.00"; the width
// is the room for the number, not the length of the result.
std::string fixed(const Decimal& d, int width) { return std::string(framework::trim(d.str(width, 2))); }

// The pointer leads into `kinds` and holds as long as that vector is left alone. With an empty
// list it is null, so the caller has to test it.
const PayKind* kind_or_first(const std::vector<PayKind>& kinds, std::string_view code) {
  const PayKind* k = find_kind(kinds, code);
  return k ? k : kinds.empty() ? nullptr : &kinds.front();
}

// The first job with the number wins. A line whose job is not in the list gets an entry made from
// its own number and description, which ENTRY_PAGE then adds to that row's choices.
std::string job_entry_of(const std::vector<Job>& jobs, long number, std::string_view desc) {
  for (const Job& j : jobs)
    if (j.number == number) return j.entry;
  return job_entry(number, desc);
}

// The page's script: the employee's defaults, and the line arithmetic of the grid's
// decimal helpers (amounts as the server stores them).
std::string entry_script(const EntryPage& e) {
  const bool salaried = e.employee.salaried();
  // The SCRIPT element opened here is closed at the end of the raw text below, so the pieces have
  // to stay together in this order.
  std::string s = "<SCRIPT LANGUAGE=\"JavaScript\">\r\n" + payroll::decimal_functions();
  // These values stand inside single-quoted script literals, hence js_string. They are the
  // defaults ChooseKind copies into a row when its kind changes.
  s += "var rates = '" + js_string(rates_text(e.employee)) + "';\r\nvar komada = '" +
       js_string(units_text(e.employee)) + "';\r\nvar saho = '" + (salaried ? "S" : "H") +
       "';\r\nvar salary = '" + js_string(fixed(e.employee.payrate, 10)) + "';\r\n";
  // The script cuts its defaults out by position, so the widths made by rates_text and units_text
  // must match. In rates, kind 1 has the first 9 characters and kinds 2 to 16 have 7 each: kind 3
  // is at 16 to 22. In komada each kind has 10: kind 3 is at 20 to 29. kindOf reads characters 1
  // and 2 of the entry, the "01" of "(01) ...". A blocked row merely loses the focus of its units
  // and rate; both are still posted.
  s +=
      R"JS(function lineField(kind, n) { return document.forms["laborsplit"].elements["nCol" + kind + "_" + n]; }
function kindOf(n) { var e = lineField(1, n); return e ? e.value.substring(1, 3) : ""; }
function rateOf(k) {
  var i = parseInt(k, 10);
  if (i == 1) return rates.substring(0, 9);
  if (i >= 2 && i <= 16) return rates.substring(9 + (i - 2) * 7, 9 + (i - 1) * 7);
  return "0";
}
function unitsOf(k) {
  var i = parseInt(k, 10);
  return i >= 1 && i <= 16 ? komada.substring((i - 1) * 10, i * 10) : "0";
}
function blocked(n) {
  var k = kindOf(n);
  return (k == "01" && saho == "S") || k == "10" || k == "11" || k == "15";
}
function Total() {
  var f = document.forms["laborsplit"], n = Number(f.elements["linija"].value), all = [];
  for (var i = 1; i <= n; i++) {
    var g = lineField(4, i);
    if (g) { all.push(g.value); if (f.elements["Temp" + i]) f.elements["Temp" + i].value = round2(g.value); }
  }
  var sum = add2(all);
  f.elements["gross"].value = sum;
  var shown = document.getElementById("grosstotal");
  if (shown) shown.innerHTML = sum;
}
function Recalc(n) {
  lineField(4, n).value = mul2(lineField(2, n).value, lineField(3, n).value);
  Total();
}
function ChooseKind(n) {
  var k = kindOf(n);
  if (k == "01" && saho == "S") {
    lineField(2, n).value = "0.00";
    lineField(3, n).value = "0.00";
    lineField(4, n).value = round2(salary);
    Total();
    return;
  }
  lineField(2, n).value = round2(unitsOf(k));
  lineField(3, n).value = round2(rateOf(k));
  Recalc(n);
}
function NoFocus(field, n) { if (blocked(n)) field.blur(); }
function CheckUnits(field, n) {
  if (!isNumberText(field.value, false)) { alert(n + " Unit is NOT a number!"); field.value = "0.00"; }
  Recalc(n);
}
function CheckRate(field, n) {
  if (!isNumberText(field.value, false)) { alert("Rate is NOT a number!"); field.value = "0.00"; }
  Recalc(n);
}
function CheckGross(field, n) {
  if (!isNumberText(field.value, false)) { alert(n + " Gross is NOT a number!"); field.value = "0.00"; }
  field.value = round2(field.value);
  Total();
}
function NoRights(what) { alert("You do not have rights to " + what); }
</SCRIPT>
)JS";
  return s;
}

// `chosen` is compared with the whole entry text, blanks included. When no entry equals it, no
// option is marked and the browser shows the first. `extra` goes into the tag unescaped, so it has
// to be finished attribute text.
std::string select(std::string_view name, const std::vector<std::string>& entries, std::string_view chosen,
                   std::string_view extra) {
  std::string s = "<SELECT NAME=\"" + html_attr(name) + "\"";
  if (!extra.empty()) s += " " + std::string(extra);
  s += ">";
  for (const std::string& e : entries) {
    // The entries are fixed-width texts: their blanks are shown as they stand.
    std::string shown;
    // Escaping comes before the blanks are replaced; the other way round the ampersand of &nbsp;
    // would itself be escaped. The VALUE keeps real blanks, so the post brings back the entry as
    // it is stored in the list.
    for (char c : html_text(e)) shown += c == ' ' ? std::string("&nbsp;") : std::string(1, c);
    s += "<OPTION VALUE=\"" + html_attr(e) + "\"" + (e == chosen ? " SELECTED" : "") + ">" + shown +
         "</OPTION>";
  }
  return s + "</SELECT>";
}

// One number serves as the visible size and the typing limit. Only the value is escaped here; name
// and handlers are written as given.
std::string number_input(const std::string& name, std::string_view value, int size,
                         std::string_view handlers) {
  return "<INPUT TYPE=\"text\" NAME=\"" + name + "\" VALUE=\"" + html_attr(value) + "\" SIZE=\"" +
         std::to_string(size) + "\" MAXLENGTH=\"" + std::to_string(size) + "\" STYLE=\"text-align:right\" " +
         std::string(handlers) + ">";
}

}  // namespace

std::vector<ShownLine> shown_lines(const std::vector<JobLine>& lines, const std::vector<PayKind>& kinds,
                                   const std::vector<Job>& jobs) {
  std::vector<ShownLine> out;
  for (const JobLine& l : lines) {
    const PayKind* k = find_kind(kinds, l.rate_type);
    ShownLine s;
    // A kind missing from the list gets an entry of the same shape, as "(05) " and the stored
    // description, so that the script still finds the code at characters 1 and 2.
    s.kind_entry = k ? k->entry : "(" + l.rate_type + ") " + l.paydescr;
    s.job_entry = job_entry_of(jobs, static_cast<long>(l.jobid.to_int()), l.jobdesc);
    s.units = fixed(l.units, 10);
    s.rate = fixed(l.rate, 7);
    s.gross = fixed(l.gross, 10);
    out.push_back(std::move(s));
  }
  return out;
}

// The texts are passed on unconverted, so the user sees what was typed, even where it is no
// number. The braces fill ShownLine by position and all five members are strings, so a swapped
// pair would compile unnoticed.
std::vector<ShownLine> shown_posted(const std::vector<PostedLine>& lines) {
  std::vector<ShownLine> out;
  for (const PostedLine& l : lines)
    out.push_back({l.kind_entry, l.job_entry, l.units_text, l.rate_text, l.gross_text});
  return out;
}

ShownLine default_line(const payroll::Employee& e, const std::vector<PayKind>& kinds,
                       const std::vector<Job>& jobs) {
  ShownLine s;
  // Kind "01" is preferred, else the first of the list; with no kinds at all the entry stays
  // empty.
  const PayKind* k = kind_or_first(kinds, "01");
  if (k) s.kind_entry = k->entry;
  const long dept = static_cast<long>(e.dept.to_int());
  // The loop does not stop at a match, so of several jobs with the department's number the last
  // one is taken. Without a match the first job of the list stands in, and with an empty list the
  // entry stays empty.
  for (const Job& j : jobs)
    if (j.number == dept) s.job_entry = j.entry;
  if (s.job_entry.empty() && !jobs.empty()) s.job_entry = jobs.front().entry;
  if (e.salaried()) {
    s.units = s.rate = "0.00";
    s.gross = fixed(e.payrate, 10);
  } else {
    s.units = fixed(e.hours_n[1], 10);
    s.rate = fixed(e.payrate, 7);
    // Units and rate are filled in but not multiplied here. The script works out the gross once
    // the kind, units or rate is changed: 40.00 at 15.50 then gives 620.00.
    s.gross = "0.00";
  }
  return s;
}

// The head is written first, the body is collected in one string and written at once, and the tail
// follows. `e.current` may be null: the form then carries an empty employee number and leaves out
// the salaried and confidential notes.
void ENTRY_PAGE(const JobPage& p, const EntryPage& e) {
  write_job_head(p, "Wagora WEB - Job Cost Payroll", "laborsplit.htm", entry_script(e), e.notice);
  const Worker* cur = e.current;
  const bool salaried = e.employee.salaried();
  const int count = static_cast<int>(e.lines.size());

  std::string s = heading_layer(p, "JobCostTitle.gif", "Job cost payroll");
  s += date_layer(p, "Pay Date");
  // Everything posted must stand between this and the closing FORM tag near the end, whichever
  // layer shows it.
  s += job_form_open();
  s += job_form_fields(p, cur ? cur->emp_no : std::string(), count);

  // The employee: arrows, order, list, notes.
  std::vector<std::string> entries;
  for (const Worker& w : e.workers) entries.push_back(w.entry);
  // Both lists submit the form as soon as they change, without a button, so the server has to
  // notice the new order or employee from the fields themselves.
  std::string who = common::image_button("sprev", "ButPrev.gif", "Previous employee") + "&nbsp;" +
                    common::image_button("snext", "ButNext.gif", "Next employee") + "&nbsp;" +
                    select("getEsort", {"1. Department", "2. Employee Name"},
                           p.state.esort == '2' ? "2. Employee Name" : "1. Department",
                           "onChange=\"document.forms['laborsplit'].submit()\"") +
                    "<BR>" +
                    select("getSSN", entries, cur ? cur->entry : std::string(),
                           "STYLE=\"font-family:Courier New, monospace; font-size:12px\" "
                           "onChange=\"document.forms['laborsplit'].submit()\"");
  if (cur && salaried) who += "<BR><B>SALARIED Employee (UNITS and RATES Blocked!)</B>";
  if (cur && !e.employee.eoptions.empty() && e.employee.eoptions[0] == 'Y')
    who += "<BR><FONT COLOR=\"darkred\"><B>CONFIDENTAL PAYRATE</B></FONT>";
  s += common::layer("employee", 30, 260, "<DIV class=\"review\">" + who + "</DIV>", 5);

  // The buttons.
  auto button = [](const char* name, const char* picture, const char* alt) {
    return common::image_button(name, picture, alt);
  };
  // Draws the same kind of picture as a link that shows a message, so a click posts nothing.
  // `what` ends up in a single-quoted script string and therefore must not contain an apostrophe.
  auto refused = [&](const char* picture, const char* alt, const char* what) {
    return "<A HREF=\"" + html_attr(std::string("javascript:NoRights('") + what + "')") + "\"><IMG SRC=\"" +
           html_attr(p.picture(picture)) + "\" BORDER=\"0\" ALT=\"" + html_attr(alt) + "\"></A>";
  };
  std::string b = "<TABLE CELLPADDING=\"0\" CELLSPACING=\"2\"><TR><TD>" +
                  button("salinclude", "ButSalInclude.gif", "Include salaried") + "</TD><TD>" +
                  button("jobcdeff", "ButJobDefs.gif", "Job definitions") + "</TD><TD>";
  b += e.may_clear_and_submit ? button("goclear", "ButClear.gif", "Clear data")
                              : refused("ButClear.gif", "Clear data", "clear the payroll data!");
  b += "</TD><TD>" + button("jdeduc", "ButJobDeduct.gif", "Deductions") + "</TD><TD>" +
       button("jobcwrite", "ButSave.gif", "Save") + "</TD><TD>";
  b += e.may_clear_and_submit ? button("jobcsubm", "ButSubmit.gif", "Submit")
                              : refused("ButSubmit.gif", "Submit", "submit the Paroll data!");
  b += "</TD></TR><TR><TD>" + button("jobcnewr", "ButAddLine.gif", "Add line") + "</TD><TD>" +
       button("printjt", "ButTotals.gif", "Payroll totals") + "</TD><TD COLSPAN=\"2\" ALIGN=\"right\">" +
       select("getSort", {"1. Job ID", "2. Employee Name", "3. Department"},
              p.state.sort == '2'   ? "2. Employee Name"
              : p.state.sort == '3' ? "3. Department"
                                    : "1. Job ID",
              "") +
       "</TD><TD>" + button("lprintJ", "ButPrintList.gif", "Job cost report") + "</TD></TR></TABLE>";
  s += common::layer("buttons", 30, 330, b, 5);

  // The lines.
  std::vector<std::string> kindEntries, jobEntries;
  // The common choices are gathered once; each row below works on its own copies, because a row
  // may put its own entry in front.
  for (const PayKind& k : e.kinds) kindEntries.push_back(k.entry);
  for (const Job& j : e.jobs) jobEntries.push_back(j.entry);
  std::string t =
      "<TABLE class=\"review\" CELLPADDING=\"2\">\r\n<TR><TH>Pay kind</TH><TH>Units</TH><TH>Rate</TH><TH>Gross</TH>"
      "<TH>Job</TH></TR>\r\n";
  Decimal total;
  std::string temps;
  for (int i = 0; i < count; ++i) {
    const ShownLine& l = e.lines[static_cast<size_t>(i)];
    const std::string n = std::to_string(i + 1);
    std::vector<std::string> kinds = kindEntries, jobs = jobEntries;
    // A stored entry the lists no longer hold stays choosable as it is.
    if (!l.kind_entry.empty() && std::find(kinds.begin(), kinds.end(), l.kind_entry) == kinds.end())
      kinds.insert(kinds.begin(), l.kind_entry);
    if (!l.job_entry.empty() && std::find(jobs.begin(), jobs.end(), l.job_entry) == jobs.end())
      jobs.insert(jobs.begin(), l.job_entry);
    // The number n in the field names is also passed to the handlers, so a handler works on its
    // own row. The gross field has no NoFocus: it can be typed over for any kind, and CheckGross
    // adds up again without touching units or rate. A gross therefore need not equal units times
    // rate.
    t += "<TR><TD>" +
         select("nCol1_" + n, kinds, l.kind_entry,
                "STYLE=\"font-family:Courier New, monospace\" onChange=\"ChooseKind(" + n + ")\"") +
         "</TD><TD>" +
         number_input("nCol2_" + n, l.units, 10,
                      "onFocus=\"NoFocus(this, " + n + ")\" onChange=\"CheckUnits(this, " + n + ")\"") +
         "</TD><TD>" +
         number_input("nCol3_" + n, l.rate, 8,
                      "onFocus=\"NoFocus(this, " + n + ")\" onChange=\"CheckRate(this, " + n + ")\"") +
         "</TD><TD>" + number_input("nCol4_" + n, l.gross, 10, "onChange=\"CheckGross(this, " + n + ")\"") +
         "</TD><TD>" + select("nCol5_" + n, jobs, l.job_entry, "") + "</TD></TR>\r\n";
    // The text may be one the user typed, hence posted_number. Rounding before adding keeps the
    // total equal to the sum of the Temp fields, which hold the same rounded amounts.
    const Decimal g = payroll::posted_number(l.gross);
    total += g.rounded(2);
    temps += common::hidden_field("Temp" + n, g.rounded(2).to_fixed(2));
  }
  // A salaried employee without lines still opens with the salary as gross: a pay rate of 1200
  // shows 1200.00 although the table has no row.
  if (salaried && count == 0) total = e.employee.payrate.rounded(2);
  t += "<TR><TD COLSPAN=\"3\" ALIGN=\"right\"><B>Gross Pay:</B></TD><TD ALIGN=\"right\"><B><SPAN "
       "id=\"grosstotal\">" +
       html_text(total.to_fixed(2)) + "</SPAN></B></TD><TD></TD></TR>\r\n</TABLE>\r\n";
  s += common::layer("lines", 30, 420, t, 4);

  // rates and komada repeat the texts the script holds as variables. linija tells the script how
  // many rows to add up, while gross and the Temp fields are rewritten by Total(), so they follow
  // what the user changes.
  s += common::hidden_field("rates", rates_text(e.employee)) +
       common::hidden_field("komada", units_text(e.employee)) +
       common::hidden_field("cPays", e.employee.paytype) + common::hidden_field("saho", e.employee.paytype) +
       common::hidden_field("linija", std::to_string(count)) +
       common::hidden_field("gross", total.to_fixed(2)) + temps;
  s += "</FORM>\r\n";
  p.out.write(s);
  write_job_tail(p);
}

}  // namespace jobs
