/*
 * Builds the parts shared by the payroll review pages: the head with banner and client line, the
 * closing tags, red notices and the links to the grid, the line items and the main menu. A page
 * fills a ReviewFrame, calls write_review_head, writes its own layers and ends with
 * write_review_tail. posted_dates turns raw posted fields into the PayrollDates that the links
 * carry in their queries.
 */
#include "payroll/review_page.h"

#include "common/pages.h"
#include "common/pagestate.h"
#include "framework/escape.h"
#include "framework/text.h"
#include "payroll/grid_state.h"

namespace payroll {

using framework::html_attr;
using framework::html_text;

std::string ReviewFrame::picture(std::string_view name) const {
  return common::picture_folder(year) + std::string(name);
}

PayrollDates posted_dates(const framework::FieldList& posted, int epoch) {
  // A field that was not posted and one holding kNil both read as "", so the checks below need no
  // separate case for either.
  auto value = [&](const char* name) {
    const std::string* v = posted.find(name);
    return !v || *v == framework::kNil ? std::string() : std::string(framework::trim(*v));
  };
  auto date = [&](const char* name) {
    std::optional<std::string> d = normalize_date(value(name), epoch);
    return d ? *d : std::string();
  };
  PayrollDates d;
  d.paydate = date("hworkdate");
  d.enddate = date("henddate");
  d.startdate = date("hstartdate");
  d.filter = value("hfilter");
  // The length is tested as well because find looks only at the first letter: "AB" would otherwise
  // be kept on the strength of its A.
  if (d.filter.size() != 1 || std::string_view("AWBSM").find(d.filter[0]) == std::string_view::npos)
    d.filter = "A";
  d.method = value("cMethod");
  if (d.method != "B" && d.method != "C") d.method = "A";
  d.selection = value("hwchar");
  // Only an exact "w" is kept; a blank, "T" or anything else becomes "F".
  if (d.selection != "w") d.selection = "F";
  return d;
}

// Returns plain text, not markup, so the caller has to escape it as write_review_head does.
std::string client_line(const ReviewFrame& f) {
  return std::string(f.registered() ? "Client: " : "DEMO Client: ") + common::company_display(f.ps.hcompany);
}

// The container opened here stays open for the page's own layers until write_review_tail closes
// it. The title is escaped, but scripts goes in as given and must already be complete markup.
void write_review_head(const ReviewFrame& f, std::string_view title, std::string_view help_page,
                       std::string_view scripts) {
  std::string s = "<HTML>\r\n<HEAD>\r\n<TITLE>" + html_text(title) +
                  "</TITLE>\r\n"
                  "<STYLE type=\"text/css\">\r\n"
                  ".client {font-family:Tahoma; font-size:15px; font-weight:bold; color:#ffffff}\r\n"
                  ".review {font-family:Tahoma, Arial; font-size:13px}\r\n"
                  ".paydate {font-family:Verdana; font-size:18px; font-weight:bold; color:#8b0000}\r\n"
                  "</STYLE>\r\n" +
                  common::help_script(f.year, help_page, "qanswer.htm") + std::string(scripts) +
                  "</HEAD>\r\n<BODY>\r\n" + common::container_open(f.browser);
  f.out.write(s);
  if (f.banner)
    f.banner(f.out);
  else
    common::write_banner(f.out, common::banner_input(f.ps.hregister, 1, f.program_name));
  f.out.write(common::layer("clientline", 30, 152,
                            "<SPAN class=\"client\">" + html_text(client_line(f)) + "</SPAN>", 6));
}

void write_review_tail(const ReviewFrame& f, bool whole) {
  f.out.write(std::string(common::kContainerClose));
  if (whole) f.out.write("</BODY>\r\n</HTML>\r\n");
}

// The marker comes from the selection argument and d.selection is not read, so a page can link
// back with another marker than the one posted.
std::string payroll_href(const ReviewFrame& f, const PayrollDates& d, std::string_view selection) {
  return "wagesheet.dll?" + common::page_state_query(f.ps, {"F", d.paydate, d.enddate, d.startdate, d.filter,
                                                            std::string(selection), d.method});
}

std::string detail_href(const ReviewFrame& f, const PayrollDates& d, std::string_view origin,
                        std::string_view department) {
  return "lineitemview.dll?" +
         common::page_state_query(f.ps, {"F", d.paydate, d.enddate, d.startdate, d.filter,
                                         std::string(origin), std::string(department), d.method});
}

std::string main_menu_href(const ReviewFrame& f) { return "gatehouse.dll?" + common::page_state_query(f.ps); }

Access session_access() {
  const common::Session& s = common::session();
  Access a;
  a.staff = s.LLOCAL;
  a.usedepts = s.USEDEPTS;
  a.depts = s.ADEPTSOK;
  return a;
}

std::string picture_link(const ReviewFrame& f, std::string_view href, std::string_view picture,
                         std::string_view alt) {
  return "<A HREF=\"" + html_attr(href) + "\"><IMG SRC=\"" + html_attr(f.picture(picture)) +
         "\" BORDER=\"0\" ALT=\"" + html_attr(alt) + "\"></A>";
}

std::string review_notice(std::string_view id, int top, std::string_view text) {
  return common::layer(
      id, 30, top, "<SPAN class=\"review\"><FONT COLOR=\"red\"><B>" + html_text(text) + "</B></FONT></SPAN>");
}

}  // namespace payroll
