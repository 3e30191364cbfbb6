/*
 * Builds the small HTML pages the server answers with when it has no other page to give.
 * status_page picks the wording for a status and message_page wraps it in a frame that carries its
 * own style, so no other file has to load.
 */
#include "server/pages.h"

namespace server {

// The heading is used twice, as the window title and above the text. Both arguments are joined in
// without escaping, so text taken from a request must not be passed here; a character outside
// ASCII would have to be a Windows-1252 byte.
std::string message_page(const std::string &heading, const std::string &text) {
  return "<!DOCTYPE html>\r\n<HTML><HEAD><META charset=\"windows-1252\">"
         "<TITLE>Wagora Web - " +
         heading +
         "</TITLE>"
         "<STYLE>body{margin:0;font-family:Arial,Helvetica,sans-serif;background:#eef2f7;color:#1d2a3a}"
         ".bar{background:#1f4e79;color:#fff;padding:14px 24px;font-size:20px;font-weight:bold}"
         ".box{margin:40px auto;max-width:560px;background:#fff;border:1px solid #b9c7d8;"
         "border-top:4px solid #c0504d;padding:20px 28px}"
         "h1{font-size:18px;margin:0 0 12px}a{color:#1f4e79}</STYLE></HEAD>\r\n"
         "<BODY><DIV class=\"bar\">Wagora Web</DIV><DIV class=\"box\"><H1>" +
         heading +
         "</H1>"
         "<P>" +
         text + "</P><P><A HREF=\"/\">Home</A></P></DIV></BODY></HTML>\r\n";
}

// Chooses only the wording; the caller sets the status itself. A status without a case, 500 among
// them, gets the general text at the end, so the result is never empty. A new status works without
// a change here, but with that vague text.
std::string status_page(int status) {
  switch (status) {
    case 400:
      return message_page("Bad request", "The browser sent a request this server cannot read.");
    case 403:
      // Shown before the document is looked up, so the text does not say whether it exists.
      return message_page("Not available",
                          "This document is only available to the signed-in company it belongs to. "
                          "Please sign in again and open it from the portal's pages.");
    case 404:
      return message_page("Page not found", "There is no such page on this server.");
    case 405:
      return message_page("Not allowed", "This address cannot be used that way.");
    case 408:
      return message_page(
          "The request came too slowly",
          "The browser did not send the whole request in the time allowed. Nothing was saved. "
          "Please try again.");
    case 413:
      return message_page("Request too large",
                          "The form sent more data than this server accepts. Nothing was saved. "
                          "Please go back and send a smaller request.");
    case 414:
      return message_page("Address too long", "The address of the request is too long.");
    case 431:
      return message_page("Request too large",
                          "The request carried more header data (cookies) than this server accepts. "
                          "Nothing was saved.");
    case 503:
      return message_page("Too many connections",
                          "Your address has more connections open to this server than it allows at once. "
                          "Please close other windows of the portal and try again in a moment.");
    case 504:
      return message_page("The page took too long",
                          "The page did not finish in the time allowed and was stopped. "
                          "Nothing more was done. Please try again in a moment.");
    // Says nothing about the cause, which for a failed program is written to the program log.
    default:
      return message_page("Page not available",
                          "The page could not be produced. Please try again in a moment.");
  }
}

}  // namespace server
