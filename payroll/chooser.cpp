/*
 * Draws the page on which a payroll is opened and turns the posted choices into the query that
 * opens the grid or job cost. CHOOSER starts from what suggestions() reads out of the company's
 * tables, lays the posted values over it when the "choose" button was pressed, and hands the
 * result to write_page. That writes either the form, with a message if a date was refused, or a
 * page that forwards to the target program.
 */
#include "payroll/chooser.h"

#include "common/locking.h"
#include "common/opener.h"
#include "common/pages.h"
#include "common/pagestate.h"
#include "common/skeleton.h"
#include "engine/date.h"
#include "framework/escape.h"
#include "framework/output.h"
#include "framework/process.h"
#include "framework/text.h"
#include "payroll/grid_context.h"
#include "payroll/grid_state.h"

namespace payroll {
namespace {

using framework::html_attr;
using framework::html_text;

const char* const kFilters[][2] = {
    {"A", "All employees"}, {"W", "Weekly"}, {"B", "Bi-Weekly"}, {"S", "Semi-Monthly"}, {"M", "Monthly"}};
// "J" stands first so that it heads the list when offered. listed() accepts it for every company,
// which is why CHOOSER tests jobcost as well.
const char* const kMethods[][2] = {
    {"J", "Job cost: hours per employee per job"},
    {"B", "Line entry: one line per paycheck"},
    {"A", "Detail entry: one paycheck at a time"},
    {"C", "Termination checks"},
};

// After a refused date these strings hold the user's raw input, so they are not valid dates by
// nature.
struct Choices {
  std::string paydate, enddate, startdate, filter = "A", method = "B";
  bool jobcost = false;  // the company pays by job: job cost is offered, and first
};

template <size_t N>
bool listed(const char* const (&list)[N][2], const std::string& v) {
  for (const auto& e : list)
    if (v == e[0]) return true;
  return false;
}

// Codes and labels are written unescaped, so the lists must stay fixed text without markup
// characters. If chosen matches no entry, nothing is marked and the browser shows the first
// option.
template <size_t N>
std::string select(const char* name, const char* const (&list)[N][2], const std::string& chosen,
                   const char* leave_out = "") {
  std::string s = "<SELECT NAME=\"" + std::string(name) + "\">";
  for (const auto& e : list) {
    if (std::string_view(leave_out) == e[0]) continue;
    s += "<OPTION VALUE=\"" + std::string(e[0]) + "\"" + (chosen == e[0] ? " SELECTED" : "") + ">" + e[1] +
         "\r\n";
  }
  return s + "</SELECT>";
}

// The value is escaped because a refused date comes back here exactly as it was typed.
std::string text_field(const char* name, const std::string& value) {
  return "<INPUT TYPE=\"text\" NAME=\"" + std::string(name) + "\" VALUE=\"" + html_attr(value) +
         "\" SIZE=\"10\" MAXLENGTH=\"10\">";
}

// What the company's tables suggest.
Choices suggestions() {
  Choices c;
  engine::Workspace& ws = common::workspace();
  const common::WorkAreas& a = common::work_areas();
  const int epoch = ws.settings.epoch;
  engine::Date pay = engine::Date::today();
  if (engine::Table* co = ws.find(a.NCOMPANY)) {
    co->go_top();
    c.jobcost = !co->eof() && co->has_field("USEJOB") && co->get_logical("USEJOB");
  }
  if (c.jobcost) c.method = "J";
  // The payroll in progress: job cost keeps it in its lines.
  engine::Table* progress = c.jobcost ? ws.find(a.NJOBDTEMP) : nullptr;
  // Job-cost lines, when there are any, settle the date: a blank one in the first line leaves
  // today and does not fall through to the N_TEXT paychecks. Those are read when the job-cost
  // table is empty or not found, or the company does not pay by job.
  if (progress && progress->reccount() > 0) {
    progress->go_top();
    if (!progress->eof()) {
      engine::Date d = engine::Date::ctod(progress->get_string("DATE"), epoch);
      if (!d.blank()) pay = d;
    }
  } else if (engine::Table* t = ws.find(a.N_TEXT)) {
    // The order decides which paycheck counts as the first, so it must be set before go_top. It is
    // not put back afterwards.
    t->set_order("filetext");
    t->go_top();
    if (!t->eof()) {
      engine::Date d = engine::Date::ctod(t->get_string("DATE"), epoch);
      if (!d.blank()) pay = d;
    }
  }
  // Subtracted from the pay date to get the start date. With 6, a pay date of 01/22/26 gives
  // 01/16/26, seven days counting both ends; a PRD_DAYS of 13 gives 01/09/26.
  long days = 6;
  if (engine::Table* co = ws.find(a.NCOMPANY)) {
    co->go_top();
    if (!co->eof()) {
      std::string period(framework::trim(co->get_string("PAYPERIOD")));
      if (listed(kFilters, period)) c.filter = period;
      long prd = static_cast<long>(co->get_number("PRD_DAYS").to_int());
      // Lengths from 1 to 61 are taken; anything else keeps the default.
      if (prd > 0 && prd < 62) days = prd;
    }
  }
  c.paydate = pay.dtoc();
  c.enddate = pay.dtoc();
  c.startdate = (pay - days).dtoc();
  return c;
}

// With a refresh address the body is a short notice with a link, for browsers that do not follow
// the refresh; otherwise it is the form. The message appears only with the form, so callers pass
// one or the other.
void write_page(const Choices& c, const std::string& message, const std::string& refresh) {
  framework::Process& p = framework::P();
  const common::PageState& ps = common::session().state;
  const std::string year = common::page_year();
  std::string s = "<HTML>\r\n<HEAD>\r\n<TITLE>Wagora WEB - Payroll Entry</TITLE>\r\n";
  if (!refresh.empty())
    s += "<META HTTP-EQUIV=\"refresh\" CONTENT=\"0; URL=" + html_attr(refresh) + "\">\r\n";
  s += common::help_script(year, "choice.htm", "qanswer.htm") + "</HEAD>\r\n<BODY>\r\n" +
       common::container_open(p.YUSERAGENT);
  framework::PUT(s);
  common::WRITE_BANNER(p.LREGISTER, 1);
  std::string client =
      std::string(p.LREGISTER == "1" ? "Client: " : "DEMO Client: ") + common::company_display(ps.hcompany);
  s = common::layer("clientline", 30, 152,
                    "<SPAN style=\"font-family:Tahoma; font-size:15px; font-weight:bold; color:#ffffff\">" +
                        html_text(client) + "</SPAN>",
                    6);
  std::string body;
  if (!refresh.empty()) {
    body = "<H2>Opening the payroll of " + html_text(c.paydate) + "...</H2><P><A HREF=\"" +
           html_attr(refresh) + "\">Open the payroll</A></P>";
  } else {
    if (!message.empty()) body += "<H3><FONT COLOR=\"red\">" + html_text(message) + "</FONT></H3>\r\n";
    body +=
        "<FORM METHOD=\"POST\" ACTION=\"Choice.dll\" NAME=\"choice\">\r\n<TABLE CELLPADDING=\"4\">\r\n"
        "<TR><TD>Pay date</TD><TD>" +
        text_field("cPayDate", c.paydate) +
        "</TD></TR>\r\n"
        "<TR><TD>Period end date</TD><TD>" +
        text_field("cEndDate", c.enddate) +
        "</TD></TR>\r\n"
        "<TR><TD>Period start date</TD><TD>" +
        text_field("cStartDate", c.startdate) +
        "</TD></TR>\r\n"
        "<TR><TD>Employees paid</TD><TD>" +
        select("payperiod", kFilters, c.filter) +
        "</TD></TR>\r\n"
        "<TR><TD>Entry method</TD><TD>" +
        select("cMethod", kMethods, c.method, c.jobcost ? "" : "J") +
        "</TD></TR>\r\n"
        "</TABLE>\r\n" +
        common::page_state_hidden_fields(ps) +
        "\r\n"
        "<INPUT TYPE=\"image\" NAME=\"choose\" SRC=\"" +
        html_attr(common::picture_folder(year) + "ButOpenPayroll.gif") +
        "\" BORDER=\"0\" ALT=\"Open the payroll\">\r\n"
        // The same choices to the employee selection, which opens the grid with the
        // employees ticked there.
        "<INPUT TYPE=\"image\" NAME=\"pick\" FORMACTION=\"staffpick.dll\" SRC=\"" +
        html_attr(common::picture_folder(year) + "ButSelectEmployees.gif") +
        "\" BORDER=\"0\" ALT=\"Select employees\">\r\n</FORM>\r\n";
  }
  body += "<P><A HREF=\"" + html_attr("gatehouse.dll?" + common::page_state_query(ps)) + "\"><IMG SRC=\"" +
          html_attr(common::picture_folder(year) + "mainmenu.gif") +
          "\" BORDER=\"0\" ALT=\"Main menu\"></A></P>";
  s += common::layer("choice", 200, 200,
                     "<DIV style=\"font-family:Arial; font-size:10pt\">" + body + "</DIV>", 5);
  s += std::string(common::kContainerClose);
  framework::PUT(s);
}

}  // namespace

std::string payroll_query(const proof::PageStateFields& ps, const std::string& paydate,
                          const std::string& enddate, const std::string& startdate, const std::string& filter,
                          const std::string& method) {
  // The values are read by position: an empty start or end date still needs its place, and adding
  // or dropping a value would shift those after it.
  return common::page_state_query(ps, {"F", paydate, enddate, startdate, filter, "F", method});
}

void CHOOSER() {
  framework::Process& p = framework::P();
  const Posted post(p.AFIELDARRAY);
  // Needed even for a posted form, because jobcost decides below whether "J" may be chosen.
  Choices c = suggestions();
  if (!post.pressed("choose")) return write_page(c, "", "");

  const int epoch = common::workspace().settings.epoch;
  std::string message;
  // Refused text is kept as typed so that the user can correct it, and the first refusal alone
  // sets the message: if pay date and end date are both bad, the page names the pay date.
  auto date = [&](const char* field, const char* what, bool required, std::string& into) {
    std::string given = post.value(field);
    if (given.empty() && !required) {
      into.clear();
      return;
    }
    if (std::optional<std::string> d = normalize_date(given, epoch)) {
      into = *d;
    } else {
      into = given;
      if (message.empty()) message = std::string("The ") + what + " must be a date such as 01/22/26.";
    }
  };
  date("cPayDate", "pay date", true, c.paydate);
  date("cEndDate", "period end date", false, c.enddate);
  date("cStartDate", "period start date", false, c.startdate);
  c.filter = post.value("payperiod");
  c.method = post.value("cMethod");
  // Unlisted codes fall back without a message, as does job cost for a company without it. This
  // comes before the message test so that a form shown again carries codes its lists offer.
  if (!listed(kFilters, c.filter)) c.filter = "A";
  if (!listed(kMethods, c.method) || (c.method == "J" && !c.jobcost)) c.method = "B";
  if (!message.empty()) return write_page(c, message, "");
  const common::PageState& ps = common::session().state;
  // Job cost reads the payroll query's dates and frequency; its entry method is unused.
  if (c.method == "J")
    return write_page(
        c, "", "laborsplit.dll?" + payroll_query(ps, c.paydate, c.enddate, c.startdate, c.filter, "A"));
  write_page(c, "",
             "wagesheet.dll?" + payroll_query(ps, c.paydate, c.enddate, c.startdate, c.filter, c.method));
}

int choice_main(int argc, char** argv) {
  common::PageOptions options;
  options.name = "Choice";
  options.signin.function = common::Function::Payroll;
  return common::run_page(argc, argv, options, [](common::Page&) { CHOOSER(); });
}

}  // namespace payroll
