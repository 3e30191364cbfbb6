// Page pieces of the portal's entry: the sign-in programs' banner, the information page
// they and the login hub end a request with, and the small notice pages of the staff and
// demo stages.
//
// Every value from a table or the request is escaped for its place; pictures come from
// the payroll year's folder /htms/htms<yy>/.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace framework {
class OutputPage;
}

namespace portal {

// <IMG SRC="<folder><name>" BORDER=0 ALT="alt"> with the values escaped.
std::string picture(std::string_view folder, std::string_view name, std::string_view alt = {},
                    std::string_view extra = {});
// A link around `html`.
std::string link(std::string_view href, std::string_view html);

// The style block of the portal's own texts (class welcome, class label, class note).
std::string text_styles();

// The sign-in pages' banner: the base banner picture and the questions-and-answers
// button, then the caption pictures given (each at its place, already a layer).
void write_login_banner(framework::OutputPage& page, std::string_view year, std::string_view captions = {});

// The information page of the sign-in programs and the login hub: the page begun is
// closed, a new page "Wagora Web - INFORMATION" shows the caption (underscores as blanks,
// upper-cased, 40 characters, "XXX???" when empty) and the lines in a warning frame, with
// a Home button leading to `home`. Ends the request.
[[noreturn]] void INFORMATION_PAGE(const std::vector<std::string>& lines, std::string_view caption,
                                   std::string_view home);

// A notice page of the login hub: `title`, the inner-page banner of `register_flag`, the
// picture `picture_name` (none when empty), the lines of text and a Home link to `home`.
// Ends the request.
[[noreturn]] void NOTICE_PAGE(std::string_view title, std::string_view register_flag,
                              std::string_view picture_name, const std::vector<std::string>& lines,
                              std::string_view home);

// Closes the page and ends the program (its main wrapper closes the tables).
[[noreturn]] void end_request();

}  // namespace portal
