// An installation (site.h) served by the portal's web server on a loopback port, for the
// tests that go through the server as a browser does.
//
//   class MyTest : public ServedSiteTest {};
//   TEST_F(MyTest, X) {
//     httplib::Client c = client();
//     auto res = c.Post(program("gatehouse"), form_encode({{"UserID", "ADMIN"}, ...}),
//                       "application/x-www-form-urlencoded");
//   }
#pragma once

#include <httplib.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server/http_server.h"
#include "tests/portal/site.h"

namespace portal_test {

// Fields as a browser encodes a form of a windows-1252 page.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields);

class ServedSiteTest : public SiteTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Settings of the installation the test wants besides those the installation tool
  // wrote (set before SetUp, or call serve() again).
  std::map<std::string, std::string> settings;
  // (Re)starts the server with the installation's settings and `settings`.
  void serve();
  void stop();

  httplib::Client client() const;
  // The URL path of a program of the year.
  std::string program(const std::string& name) const { return "/exes/dlls" + site->yy + "/" + name + ".dll"; }
  // An employer's sign-in, posted as the sign-in page posts it.
  httplib::Result sign_in(const std::string& user, const std::string& password,
                          const std::vector<std::pair<std::string, std::string>>& headers = {}) const;

  // A form post from another client address (a loopback address such as 127.0.0.2); the
  // answer's body, "" without an answer.
  std::string post_from(const std::string& address, const std::string& path, const std::string& body) const;

  std::unique_ptr<server::PortalServer> srv_;
  std::thread loop_;
  int port_ = 0;
};

}  // namespace portal_test
