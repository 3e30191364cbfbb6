// Escaping values for their place in a page.
#include <gtest/gtest.h>

#include <string>

#include "framework/escape.h"

using namespace framework;

namespace {

// One input with its expected form for element text, an attribute, a script string and a URL part.
struct EscapeCase {
  std::string in;
  std::string text, attr, js, url;
};

TEST(Escape, EveryPlace) {
  // The places differ on purpose: quotes stay as they are in text but become entities in an
  // attribute, and a zero byte vanishes from both HTML forms yet is written as \x00 in script and
  // %00 in a URL. Bytes above 0x7F pass through unchanged except in URLs, where \xe9 becomes %E9.
  const EscapeCase cases[] = {
      {"plain 123", "plain 123", "plain 123", "plain 123", "plain%20123"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;",
       "&lt;script&gt;alert(1)&lt;/script&gt;", "\\x3Cscript\\x3Ealert(1)\\x3C/script\\x3E",
       "%3Cscript%3Ealert%281%29%3C%2Fscript%3E"},
      {"A & B \"Co\" 'x'", "A &amp; B \"Co\" 'x'", "A &amp; B &quot;Co&quot; &#39;x&#39;",
       "A \\x26 B \\x22Co\\x22 \\x27x\\x27", "A%20%26%20B%20%22Co%22%20%27x%27"},
      {"a\\b\r\n\tc", "a\\b\r\n\tc", "a\\b\r\n\tc", "a\\\\b\\r\\n\\tc", "a%5Cb%0D%0A%09c"},
      {"--> <!-- `x`", "--&gt; &lt;!-- `x`", "--&gt; &lt;!-- `x`", "--\\x3E \\x3C!-- \\x60x\\x60",
       "--%3E%20%3C%21--%20%60x%60"},
      {"caf\xe9 \x80 \xff", "caf\xe9 \x80 \xff", "caf\xe9 \x80 \xff", "caf\xe9 \x80 \xff",
       "caf%E9%20%80%20%FF"},
      {std::string("n\0l\x01\x7f", 5), "nl\x01\x7f", "nl\x01\x7f", "n\\x00l\\x01\\x7F", "n%00l%01%7F"},
      {"a|b=c?d#e+f%g~h_i-j.k", "a|b=c?d#e+f%g~h_i-j.k", "a|b=c?d#e+f%g~h_i-j.k", "a|b=c?d#e+f%g~h_i-j.k",
       "a%7Cb%3Dc%3Fd%23e%2Bf%25g~h_i-j.k"},
      {"", "", "", "", ""},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(html_text(c.in), c.text);
    EXPECT_EQ(html_attr(c.in), c.attr);
    EXPECT_EQ(js_string(c.in), c.js);
    EXPECT_EQ(url_component(c.in), c.url);
  }
}

TEST(Escape, ScriptStringCannotLeaveItsPlace) {
  // Whatever the bytes, the result holds no quote, no markup character and no raw line
  // break, so it stays inside '...' or "..." in a script block and in an event attribute.
  std::string all;
  // The counter is an int because a char could not reach 256 and the loop would not end.
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  std::string js = js_string(all);
  for (char bad : {'\'', '"', '<', '>', '&', '\n', '\r', '\0'})
    EXPECT_EQ(js.find(bad), std::string::npos) << int(bad);
  std::string attr = html_attr(all);
  // The ampersand is left out of this list because the entities themselves begin with it. Line
  // breaks are left out too, since html_attr keeps them.
  for (char bad : {'\'', '"', '<', '>', '\0'}) EXPECT_EQ(attr.find(bad), std::string::npos);
}

}  // namespace
