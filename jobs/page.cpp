/*
 * Makes the HTML that the job-cost pages share. write_job_head and write_job_tail send theirs to
 * the page's output and enclose the rest, while the other functions return text for the caller to
 * join and write. job_form_open leaves the form open: the caller adds the hidden fields and closes
 * it.
 */
#include "jobs/page.h"

#include "common/pages.h"
#include "framework/escape.h"

namespace jobs {

using framework::html_attr;
using framework::html_text;
using framework::js_string;

std::string JobPage::picture(std::string_view name) const {
  return common::picture_folder(year) + std::string(name);
}

void write_job_head(const JobPage& p, std::string_view title, std::string_view help_page,
                    std::string_view scripts, std::string_view onload) {
  std::string s = common::special_alert_text() + std::string(scripts);
  // A listener is added instead of setting window.onload, so other load handlers of the page stay
  // in force.
  if (!onload.empty())
    s += "<SCRIPT LANGUAGE=\"JavaScript\">\r\nwindow.addEventListener('load', function() { " +
         std::string(onload) + " });\r\n</SCRIPT>\r\n";
  payroll::write_review_head(p.frame(), title, help_page, s);
  p.out.write(common::layer("mainmenu", 860, 185, common::main_menu_form(p.ps), 6));
}

void write_job_tail(const JobPage& p) { payroll::write_review_tail(p.frame(), false); }

std::string job_form_fields(const JobPage& p, std::string_view ecurrent, int lines) {
  return common::page_state_hidden_fields(p.ps) + payroll_hidden_fields(p.state) +
         common::hidden_field("ecurrent", ecurrent) + common::hidden_field("lines", std::to_string(lines));
}

std::string job_form_open() {
  return "<FORM NAME=\"laborsplit\" METHOD=\"POST\" ACTION=\"laborsplit.dll\">\r\n";
}

std::string action_fields(const JobPage& p, std::string_view ecurrent) {
  return common::hidden_field("hnewdel", "F") + common::hidden_field("hworkdate", p.state.paydate) +
         common::hidden_field("henddate", p.state.enddate) + common::hidden_field("fromwhere", "deductions") +
         common::hidden_field("hssn", ecurrent);
}

std::string heading_layer(const JobPage& p, std::string_view picture, std::string_view alt) {
  return common::layer(
      "heading", 290, 185,
      "<IMG SRC=\"" + html_attr(p.picture(picture)) + "\" BORDER=\"0\" ALT=\"" + html_attr(alt) + "\">", 4);
}

std::string date_layer(const JobPage& p, std::string_view label) {
  return common::layer(
      "paydate", 520, 235,
      "<SPAN class=\"paydate\">" + html_text(label) + ": " + html_text(p.state.paydate) + "</SPAN>", 4);
}

// The escapes are nested: each piece of text is escaped as HTML first, then the whole as script
// text, because it ends up inside a quoted script argument.
std::string notice_call(std::string_view title, std::string_view text, bool error) {
  std::string html = "<h1>" + html_text(title) + "</h1><p>";
  size_t start = 0;
  // For "one\ntwo" the loop writes "one" and a break, and the statement after it writes "two"; a
  // text without a line break skips the loop and is written whole there.
  for (size_t at; (at = text.find('\n', start)) != std::string_view::npos; start = at + 1)
    html += html_text(text.substr(start, at - start)) + "<br/>";
  html += html_text(text.substr(start)) + "</p>";
  return std::string(error ? "Sexy.error" : "Sexy.info") + "('" + js_string(html) + "');";
}

}  // namespace jobs
