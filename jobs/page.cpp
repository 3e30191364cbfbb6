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

std::string job_form_open(std::string_view name) {
  return "<FORM NAME=\"" + html_attr(name) + "\" METHOD=\"POST\" ACTION=\"laborsplit.dll\">\r\n";
}

std::string notice_call(std::string_view title, std::string_view text, bool error) {
  std::string html = "<h1>" + html_text(title) + "</h1><p>";
  size_t start = 0;
  for (size_t at; (at = text.find('\n', start)) != std::string_view::npos; start = at + 1)
    html += html_text(text.substr(start, at - start)) + "<br/>";
  html += html_text(text.substr(start)) + "</p>";
  return std::string(error ? "Sexy.error" : "Sexy.info") + "('" + js_string(html) + "');";
}

}  // namespace jobs
