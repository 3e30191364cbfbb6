// Escaping of data and request values for their place in a page.
//
// Every value that comes from a table or from the request and goes into a page passes
// one of these. Input and output are Windows-1252 bytes; bytes above 127 pass through
// unchanged (pages are served as windows-1252), so only the markup and script
// characters are rewritten.
//
//   html_text     element content:        a < b & c     ->  a &lt; b &amp; c
//   html_attr     a quoted attribute:     say "hi"      ->  say &quot;hi&quot;
//   js_string     inside a script string literal, '...' or "...", in a script block
//                 or in a quoted event attribute: it's    ->  it\x27s
//   url_component one part of a URL (path segment, query value): a b&c -> a%20b%26c
//
// The entities used are &amp; &lt; &gt; &quot; &#39; and nothing else, so that the
// Excel export of captured pages can decode them again.
#pragma once

#include <string>
#include <string_view>

namespace framework {

std::string html_text(std::string_view s);
std::string html_attr(std::string_view s);
std::string js_string(std::string_view s);
std::string url_component(std::string_view s);

}  // namespace framework
