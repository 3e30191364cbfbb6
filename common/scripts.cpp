/*
 * Supplies two pieces of browser JavaScript as fixed text for pages to embed. The scroll functions
 * call GetCookie and SetCookie from the first piece, so a page using them needs both.
 */
#include "common/scripts.h"

namespace common {

// GetCookie steps from one ";" to the next, skips blanks and compares the whole "name=", so
// looking for "Pos" does not hit "yPos=5". It returns null when nothing matches. SetCookie encodes
// the value and getCookieVal decodes it, so a ";" inside a value does not cut it short.
std::string cookie_script() {
  return R"JS(<!-- Brisca Generated JavaScript Starts Here -->
<SCRIPT LANGUAGE="JavaScript">
function getCookieVal(offset) {
  var end = document.cookie.indexOf(";", offset);
  if (end == -1) end = document.cookie.length;
  return decodeURIComponent(document.cookie.substring(offset, end));
}
function GetCookie(name) {
  var all = document.cookie, want = name + "=";
  var i = 0;
  while (i < all.length) {
    while (all.charAt(i) == " ") i++;
    if (all.substring(i, i + want.length) == want) return getCookieVal(i + want.length);
    i = all.indexOf(";", i);
    if (i == -1) break;
    i++;
  }
  return null;
}
function SetCookie(name, value, expires, path, domain, secure) {
  document.cookie = name + "=" + encodeURIComponent(value) +
    (expires ? "; expires=" + expires.toUTCString() : "") +
    (path ? "; path=" + path : "") +
    (domain ? "; domain=" + domain : "") +
    (secure ? "; secure" : "");
}
function DeleteCookie(name) {
  var past = new Date();
  past.setTime(past.getTime() - 1);
  document.cookie = name + "=; expires=" + past.toUTCString();
}
</SCRIPT>
<!-- Brisca Generated JavaScript Ends Here -->
)JS";
}

// GetDivPosition accepts the cookie only with both marks in place: in "!~120~!" the end mark is at
// 5, and characters 2 to 4 give 120. An empty "!~~!" has it at 2 and is ignored. setcoords skips
// forms without the hidden fields.
std::string scroll_state_functions() {
  return R"JS(function getScrollXY() {
  var x = window.pageXOffset || (document.documentElement && document.documentElement.scrollLeft) ||
          (document.body && document.body.scrollLeft) || 0;
  var y = window.pageYOffset || (document.documentElement && document.documentElement.scrollTop) ||
          (document.body && document.body.scrollTop) || 0;
  return [x, y];
}
function setcoords() {
  var xy = getScrollXY();
  for (var i = 0; i < document.forms.length; i++) {
    var f = document.forms[i];
    if (f.elements["PageX"]) f.elements["PageX"].value = xy[0];
    if (f.elements["PageY"]) f.elements["PageY"].value = xy[1];
  }
}
function ScrollIt() { setcoords(); }
function iditamo(x, y) { window.scrollTo(x, y); }
function GetDivPosition() {
  var list = document.getElementById("emplist");
  var c = GetCookie("yPos");
  if (!list || !c) return;
  var a = c.indexOf("!~"), b = c.indexOf("~!");
  if (a == 0 && b > 2) list.scrollTop = Number(c.substring(2, b)) || 0;
}
function SetDivPosition() {
  var list = document.getElementById("emplist");
  if (list) SetCookie("yPos", "!~" + list.scrollTop + "~!");
}
)JS";
}

}  // namespace common
