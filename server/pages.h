// The server's own pages: refusals and failures, in the portal's look.
#pragma once

#include <string>

namespace server {

// A complete page (Windows-1252) with a heading and one or two lines of text.
// Both texts are the server's own and are written as they are.
std::string message_page(const std::string &heading, const std::string &text);

// The heading and text the server shows for an HTTP status it answers with.
std::string status_page(int status);

}  // namespace server
