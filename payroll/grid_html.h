// Small markup helpers of the grid's pages (internal to the grid's page writers).
#pragma once

#include <string>
#include <string_view>

#include "common/pages.h"
#include "common/pagestate.h"
#include "framework/escape.h"
#include "payroll/grid_page.h"

namespace payroll::html {

using framework::html_attr;
using framework::html_text;
using framework::js_string;

// A picture of the year folder.
inline std::string img(const GridPage& g, std::string_view name, std::string_view extra = {}) {
  std::string s =
      "<IMG SRC=\"" + html_attr(common::picture_folder(g.year) + std::string(name)) + "\" BORDER=\"0\"";
  if (!extra.empty()) s += " " + std::string(extra);
  return s + ">";
}

// An image button; `tip` (with "<br>" line breaks) becomes its tool tip.
inline std::string image_button(const GridPage& g, std::string_view name, std::string_view picture,
                                std::string_view alt, std::string_view tip = {}) {
  std::string s = "<INPUT TYPE=\"image\" NAME=\"" + html_attr(name) + "\" SRC=\"" +
                  html_attr(common::picture_folder(g.year) + std::string(picture)) +
                  "\" BORDER=\"0\" ALT=\"" + html_attr(alt) + "\"";
  if (!tip.empty()) {
    std::string t;
    for (size_t i = 0; i < tip.size(); ++i) {
      if (tip.compare(i, 4, "<br>") == 0) {
        t += '\n';
        i += 3;
      } else {
        t += tip[i];
      }
    }
    s += " TITLE=\"" + html_attr(t) + "\"";
  }
  return s + ">";
}

inline std::string hidden(std::string_view name, std::string_view value) {
  return common::hidden_field(name, value);
}

// A text input checked when left by `onblur` (a script call, already escaped for JS).
inline std::string text_input(std::string_view name, std::string_view value, int size,
                              std::string_view onblur, bool readonly = false) {
  std::string s = "<INPUT TYPE=\"text\" NAME=\"" + html_attr(name) + "\" VALUE=\"" + html_attr(value) +
                  "\" SIZE=\"" + std::to_string(size) + "\" MAXLENGTH=\"12\" STYLE=\"text-align:right\"";
  if (readonly) s += " READONLY";
  if (!onblur.empty()) s += " onBlur=\"" + html_attr(onblur) + "\"";
  return s + ">";
}

// A script string literal: the text escaped for a '...' string.
inline std::string js_arg(std::string_view s) { return "'" + js_string(s) + "'"; }

}  // namespace payroll::html

namespace payroll {

// The layouts (grid_line.cpp, grid_detail.cpp): each writes the whole page.
void write_line_layout(GridPage& g);
void write_detail_layout(GridPage& g);

// Pieces shared by the layouts (grid_page.cpp).

// The common page head: title, scripts (the common ones, then `scripts`), the body with
// `onload`, the container, the banner and the client line with the payroll's dates.
void write_head(GridPage& g, std::string_view title, std::string_view scripts, std::string_view onload);
// The end of the container (the skeleton ends the body and the document).
void write_tail(GridPage& g);
// The form "tallyview" (department choice and the totals button) with the page state
// and `extra` hidden fields.
std::string tallyview_form(const GridPage& g, std::string_view extra);
// The start of the form "payroll" with the page state and `extra` hidden fields.
std::string payroll_form_open(const GridPage& g, std::string_view extra);
// The top buttons of the layout.
std::string top_buttons(const GridPage& g);
// The main-menu link and the save button again (payrolls of fewer than 250 rows).
std::string bottom_buttons(const GridPage& g);
// What onload shows: a refused button, or what a save could not store.
std::string notice_call(const GridPage& g, bool detail);

// Rows from this many on: salaried lines post no hours and the bottom buttons go.
inline constexpr long kLongPayroll = 250;

}  // namespace payroll
