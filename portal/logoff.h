// Log-off, portalexit: clears the company's logged-in flag in the user table and shows a
// good-bye page whose Home button leads back to the right start page.
//
// Reached by the log-off query "xxUname|xxUpass|hregister|haddendum|hcompany|<action>"
// or by a post of the page-state fields (with the image button faq: no page). Action
// "Q" writes no page at all; anything else logs off, after the sign-in verified.
#pragma once

#include <string>
#include <string_view>

namespace portal {

// The action: "Q" or "L". From the query: the first character of its sixth field, "L"
// unless it is "Q". From a post: "Q" when faq.x is not zero.
std::string logoff_action(bool from_query, std::string_view action_field, std::string_view faq_x);

// The absolute Home link: https://<name>/<page> for port 443, http://<name>/<page> for
// 80, http://<name>:<port>/<page> otherwise. A server name or port that is not a plain
// host name or number gives the link relative to this server ("/<page>").
std::string home_link(std::string_view server_name, std::string_view server_port, std::string_view page);

struct LogoffPage {
  std::string title;  // "Wagora WEB - Loging Off A" ...
  std::string home;   // "/velnord.htm" ...
};
// By the kind of sign-in: bureau staff, demo, registered (the employee's too).
LogoffPage logoff_page_for(bool staff, std::string_view register_flag);

int portalexit_main(int argc, char** argv);

}  // namespace portal
