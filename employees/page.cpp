#include "employees/page.h"

#include "common/pages.h"
#include "common/pagestate.h"
#include "framework/escape.h"
#include "framework/output.h"
#include "framework/process.h"

using framework::html_attr;
using framework::html_text;

namespace employees {

std::string PageFrame::folder() const { return common::picture_folder(year); }

PageFrame process_frame(const proof::PageStateFields& state) {
  return {state, common::page_year(), framework::P().YUSERAGENT};
}

std::string page_head(const PageFrame& f, std::string_view title, std::string_view help_page,
                      std::string_view scripts, std::string_view onload) {
  std::string s =
      "<HTML>\r\n<HEAD>\r\n<TITLE>" + html_text(title) +
      "</TITLE>\r\n"
      "<META HTTP-EQUIV=\"Pragma\" CONTENT=\"no-cache\">\r\n"
      "<META HTTP-EQUIV=\"Cache-Control\" CONTENT=\"no-cache, no-store\">\r\n"
      "<META HTTP-EQUIV=\"Expires\" CONTENT=\"Mon, 01 Jan 1990 00:00:00 GMT\">\r\n"
      "<STYLE type=\"text/css\">\r\n"
      ".client {font-family:Tahoma; font-size:15px; font-weight:bold; color:#ffffff}\r\n"
      ".emp {font-family:Tahoma, Arial; font-size:12px; color:#1d2a3a}\r\n"
      ".emp td {font-family:Tahoma, Arial; font-size:12px; padding:1px 3px}\r\n"
      ".emp select {max-width:165px}\r\n"
      ".emp input[type=text] {max-width:160px}\r\n"
      ".lbl {font-weight:bold; color:#1f4e79; text-align:right; white-space:nowrap}\r\n"
      ".must {font-weight:bold; color:#c00000; text-align:right; white-space:nowrap}\r\n"
      ".wrap {font-weight:bold; color:#1f4e79; text-align:right; width:130px}\r\n"
      ".head {font-weight:bold; color:#ffffff; background:#2e75b6; text-align:center}\r\n"
      ".group {border:1px solid #9fb6cf; background:#f4f7fb}\r\n"
      ".note {font-family:Tahoma; font-size:12px; color:#1d2a3a}\r\n"
      ".tabs td {padding:0px 2px 0px 0px}\r\n"
      "</STYLE>\r\n" +
      (help_page.empty() ? std::string() : common::help_script(f.year, help_page, "qanswer.htm")) +
      common::special_alert_text() + std::string(scripts) + "</HEAD>\r\n<BODY";
  if (!onload.empty()) s += " onLoad=\"" + html_attr(onload) + "\"";
  s += ">\r\n" + common::container_open(f.browser);
  return s;
}

std::string main_menu_href(const proof::PageStateFields& state) {
  proof::PageStateFields s = state;
  for (char& c : s.hcompany)
    if (c == '#') c = '_';
  return "gatehouse.dll?" + common::page_state_query(s);
}

std::string picture_link(const PageFrame& f, std::string_view href, std::string_view picture,
                         std::string_view alt) {
  return "<A HREF=\"" + html_attr(href) + "\"><IMG SRC=\"" + html_attr(f.folder() + std::string(picture)) +
         "\" BORDER=\"0\" ALT=\"" + html_attr(alt) + "\"></A>";
}

void write_page_top(framework::OutputPage& out, const PageFrame& f, std::string_view title_picture,
                    std::string_view title_alt) {
  common::write_banner(out, common::banner_input(f.state.hregister, 1));
  std::string client = std::string(f.state.hregister == "0" ? "DEMO Client: " : "Client: ") +
                       common::company_display(f.state.hcompany);
  std::string s =
      common::layer("clientline", 30, 152, "<SPAN class=\"client\">" + html_text(client) + "</SPAN>", 6);
  s += common::layer("pagetitle", 30, 180,
                     "<IMG SRC=\"" + html_attr(f.folder() + std::string(title_picture)) +
                         "\" BORDER=\"0\" ALT=\"" + html_attr(title_alt) + "\">",
                     5);
  s += common::layer("mainmenu", 860, 182,
                     picture_link(f, main_menu_href(f.state), "MainMenu.gif", "Main menu"), 5);
  out.write(s);
}

std::string page_body_open() {
  return "<DIV id=\"pagebody\" style=\"position:absolute; left:10px; top:228px; width:980px; z-index:4\">\r\n";
}

std::string page_end(const PageFrame& f) {
  std::string s = "<BR>" + picture_link(f, main_menu_href(f.state), "MainMenu.gif", "Main menu");
  s += "<BR><IMG SRC=\"" + html_attr(f.folder() + "lastline.gif") + "\" BORDER=\"0\">\r\n</DIV>\r\n";
  // The program's frame ends the body and the page.
  s += common::kContainerClose;
  return s;
}

// ---- form pieces ----

std::string text_input(std::string_view name, std::string_view value, int size, int maxlength,
                       std::string_view extra) {
  std::string s = "<INPUT TYPE=\"text\" NAME=\"" + html_attr(name) + "\" VALUE=\"" + html_attr(value) +
                  "\" SIZE=" + std::to_string(size);
  if (maxlength > 0) s += " MAXLENGTH=" + std::to_string(maxlength);
  if (!extra.empty()) s += " " + std::string(extra);
  return s + ">";
}

std::string check_box(std::string_view name, bool on, std::string_view extra) {
  std::string s = "<INPUT TYPE=\"checkbox\" NAME=\"" + html_attr(name) + "\"";
  if (on) s += " CHECKED";
  if (!extra.empty()) s += " " + std::string(extra);
  return s + ">";
}

std::string select(std::string_view name, const std::vector<std::string>& options, size_t selected,
                   std::string_view extra) {
  std::string s = "<SELECT NAME=\"" + html_attr(name) + "\"";
  if (!extra.empty()) s += " " + std::string(extra);
  s += ">";
  for (size_t i = 0; i < options.size(); ++i) {
    s += "<OPTION VALUE=\"" + html_attr(options[i]) + "\"";
    if (i == selected) s += " SELECTED";
    s += ">" + html_text(options[i]) + "</OPTION>";
  }
  return s + "</SELECT>";
}

std::string image_button(const PageFrame& f, std::string_view name, std::string_view picture,
                         std::string_view alt, std::string_view extra) {
  std::string s = "<INPUT TYPE=\"image\" NAME=\"" + html_attr(name) + "\" SRC=\"" +
                  html_attr(f.folder() + std::string(picture)) + "\" ALT=\"" + html_attr(alt) + "\"";
  if (!extra.empty()) s += " " + std::string(extra);
  return s + ">";
}

}  // namespace employees
