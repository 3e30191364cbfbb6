// Script pieces that several pages share, as text to put into a page.
//
// The cookie helpers and the scroll state: a page with a scrolling list (the list
// element's id is "emplist") keeps the list's position in the browser cookie yPos as
// "!~<pixels>~!" and the window's in the hidden fields PageX and PageY of its forms, so
// that the page posted back opens where the user left it.
#pragma once

#include <string>

namespace common {

// A script block with getCookieVal, GetCookie, SetCookie and DeleteCookie, framed by the
// comments the pages have always started it with.
std::string cookie_script();

// Functions (no SCRIPT tags) getScrollXY, setcoords, ScrollIt, iditamo, GetDivPosition
// and SetDivPosition; they need the cookie helpers.
std::string scroll_state_functions();

}  // namespace common
