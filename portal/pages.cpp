/*
 * Holds the markup helpers the portal's pages are put together from, and the two complete pages
 * that finish a request. INFORMATION_PAGE and NOTICE_PAGE both write the head, then a banner, then
 * their layers, and finish through end_request, which closes the output and throws. Their callers
 * can therefore use them as a last step with no return after them. Output goes to the process's
 * page NHOUT, except in write_login_banner, which takes the page as an argument.
 */
#include "portal/pages.h"

#include "common/locking.h"
#include "common/pages.h"
#include "common/pagestate.h"
#include "framework/end_request.h"
#include "framework/escape.h"
#include "framework/output.h"
#include "framework/process.h"
#include "framework/text.h"

using framework::html_attr;
using framework::html_text;

namespace portal {

namespace {

framework::OutputPage& out() { return framework::P().NHOUT; }

}  // namespace

// The folder and name are joined and escaped together, and an empty alt leaves the ALT attribute
// out. The extra text goes in exactly as given, so it must be fixed markup and never a value from
// a table or the request.
std::string picture(std::string_view folder, std::string_view name, std::string_view alt,
                    std::string_view extra) {
  std::string s = "<IMG SRC=\"" + html_attr(std::string(folder) + std::string(name)) + "\" BORDER=0";
  if (!alt.empty()) s += " ALT=\"" + html_attr(alt) + "\"";
  if (!extra.empty()) {
    s += ' ';
    s += extra;
  }
  return s + ">";
}

// Only the href is escaped. The inner html is taken as finished markup, which lets a picture be
// wrapped, so plain text must go through html_text before it is passed in.
std::string link(std::string_view href, std::string_view html) {
  return "<A HREF=\"" + html_attr(href) + "\">" + std::string(html) + "</A>";
}

std::string text_styles() {
  return "<STYLE type=\"text/css\">\r\n"
         ".welcome {font-family:Tahoma; font-size:15px; font-weight:bold; color:#006699}\r\n"
         ".label {font-family:Tahoma; font-size:13px; font-weight:bold; color:#1f4e79}\r\n"
         ".note {font-family:Tahoma; font-size:12px; color:#1d2a3a}\r\n"
         ".client {font-family:Tahoma; font-size:14px; font-weight:bold; color:white}\r\n"
         "</STYLE>\r\n";
}

void write_login_banner(framework::OutputPage& page, std::string_view year, std::string_view captions) {
  std::string folder = common::picture_folder(year);
  std::string s = common::layer("basebanner", 0, 0, picture(folder, "basebanner.jpg"), 1);
  s += common::layer("qabutton", 900, 133, link("javascript:Help2()", picture(folder, "QA.jpg", "Q&A")), 3);
  s += captions;
  page.write(s);
}

// The tables are closed by the program's main wrapper once the stack is unwound: a walk
// that ends here puts its table's place back (KeepPlace) while the table is still open.
void end_request() {
  out().close();
  // A throw rather than an exit, so the destructors of locals in the callers run on the way out. A
  // catch-all handler placed between here and the main wrapper would have to rethrow it, or the
  // request would go on after its page was closed.
  throw framework::EndRequest{0};
}

void INFORMATION_PAGE(const std::vector<std::string>& lines, std::string_view caption,
                      std::string_view home) {
  framework::Process& p = framework::P();
  std::string year = common::page_year(), folder = common::picture_folder(year);
  std::string s = "</BODY>\r\n</HTML>\r\n<HTML>\r\n";
  s += "<HEAD><TITLE>Wagora Web - INFORMATION</TITLE>\r\n";
  s += common::help_script(year, "webhelp.htm", "qanswer.htm");
  s += text_styles();
  s += "</HEAD>\r\n<BODY>\r\n";
  s += common::container_open(p.YUSERAGENT);
  // Written before the banner is built, because write_login_banner writes straight to the page and
  // its layers belong inside the container just opened.
  out().write(s);
  write_login_banner(out(), year);
  s = common::layer("caption", 30, 152,
                    "<SPAN class=\"welcome\">" + html_text(common::company_display(caption)) + "</SPAN>", 3);
  s += common::layer("warnframe", 197, 200, picture(folder, "TableWarning.gif"), 2);
  // A single line is a paragraph at 210. Several lines stand 20 apart from 200 on, so the third is
  // at 240. An empty list leaves the warning frame without text.
  if (lines.size() == 1) {
    s += common::layer("infoline", 240, 210,
                       "<P class=\"welcome\">" + html_text(framework::trim(lines[0])) + "</P>", 4);
  } else {
    for (size_t i = 0; i < lines.size(); ++i)
      s += common::layer("infoline", 240, 200 + 20 * static_cast<int>(i),
                         "<SPAN class=\"welcome\">" + html_text(framework::trim(lines[i])) + "</SPAN>", 4);
  }
  s += common::layer("homebutton", 480, 430, link(home, picture(folder, "HomeButton_0.gif", "Home")), 4);
  s += common::layer("lastline", 0, 470, picture(folder, "lastline.gif"), 2);
  s += common::kContainerClose;
  s += "</BODY>\r\n</HTML>\r\n";
  out().write(s);
  end_request();
}

void NOTICE_PAGE(std::string_view title, std::string_view register_flag, std::string_view picture_name,
                 const std::vector<std::string>& lines, std::string_view home) {
  framework::Process& p = framework::P();
  std::string year = common::page_year(), folder = common::picture_folder(year);
  std::string s = "<HTML>\r\n<HEAD><TITLE>" + html_text(title) + "</TITLE>\r\n";
  s += common::help_script(year, "gatehouse.htm", "qanswer.htm");
  s += text_styles();
  s += "</HEAD>\r\n<BODY>\r\n";
  s += common::container_open(p.YUSERAGENT);
  out().write(s);
  common::WRITE_BANNER(register_flag, 0);
  s.clear();
  // The position runs down the page with the content. With a picture and three lines, the text
  // stands at 280, 302 and 324, the Home button at 366 and the last line at 416; without a picture
  // the text starts at 200.
  int top = 200;
  if (!picture_name.empty()) {
    s += common::layer("notice", 290, top, picture(folder, picture_name), 3);
    top += 80;
  }
  for (const std::string& line : lines) {
    s += common::layer("noticeline", 290, top, "<SPAN class=\"welcome\">" + html_text(line) + "</SPAN>", 4);
    top += 22;
  }
  top += 20;
  s += common::layer("homebutton", 440, top, link(home, picture(folder, "HomeButton_0.gif", "Home")), 4);
  s += common::layer("lastline", 0, top + 50, picture(folder, "lastline.gif"), 2);
  s += common::kContainerClose;
  s += "</BODY>\r\n</HTML>\r\n";
  out().write(s);
  end_request();
}

}  // namespace portal
