// The frame every employee page shares: the head (title, no caching, help pop-ups, the
// alert box), the banner with the client bar and the company line, the main-menu links,
// the page's end, and the small pieces of markup the forms are made of.
//
// Every value from a table or the request is escaped for its place here or by the caller.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "proof/proof.h"

namespace framework {
class OutputPage;
}

namespace employees {

struct PageFrame {
  const proof::PageStateFields& state;
  std::string year;            // the payroll year of the pictures
  std::string browser;         // "FF", "CH", "SA", "IE"
  std::string folder() const;  // "/htms/htms<yy>/"
};
PageFrame process_frame(const proof::PageStateFields& state);

// <HTML><HEAD> with the title, the no-cache headers, the help pop-ups Help1() and Help2()
// on `help_page` and qanswer.htm (none when `help_page` is empty: the page's scripts bring
// them), the alert box library, the pages' styles and `scripts`,
// then <BODY onload=...> and the centred container.
std::string page_head(const PageFrame& f, std::string_view title, std::string_view help_page,
                      std::string_view scripts, std::string_view onload = {});
// The banner with the client bar, the company line ("Client: " or "DEMO Client: " and the
// company name), the title picture and the main-menu link at the top.
void write_page_top(framework::OutputPage& out, const PageFrame& f, std::string_view title_picture,
                    std::string_view title_alt);
// The layer below the banner that holds the page's content, in the order written.
std::string page_body_open();
// The main-menu link at the foot of the content, the closing line, and the end of the page.
std::string page_end(const PageFrame& f);

// The main menu with the page-state query ("#" in the company name written as "_").
std::string main_menu_href(const proof::PageStateFields& state);

// ---- form pieces ----

// <INPUT TYPE="text"> of `size` characters holding at most `maxlength` (none when 0).
std::string text_input(std::string_view name, std::string_view value, int size, int maxlength = 0,
                       std::string_view extra = {});
// <INPUT TYPE="checkbox"> checked when `on`.
std::string check_box(std::string_view name, bool on, std::string_view extra = {});
// <SELECT> of the options, the one at `selected` marked.
std::string select(std::string_view name, const std::vector<std::string>& options, size_t selected,
                   std::string_view extra = {});
// An image button of the year's pictures.
std::string image_button(const PageFrame& f, std::string_view name, std::string_view picture,
                         std::string_view alt, std::string_view extra = {});
// A picture of the year's folder as a link.
std::string picture_link(const PageFrame& f, std::string_view href, std::string_view picture,
                         std::string_view alt);

}  // namespace employees
