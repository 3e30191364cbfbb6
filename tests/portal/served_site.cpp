#include "tests/portal/served_site.h"

#include <chrono>
#include <filesystem>

#include "server/settings.h"

namespace portal_test {

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
  static const char hex[] = "0123456789ABCDEF";
  std::string body;
  for (const auto& [name, value] : fields) {
    body += body.empty() ? "" : "&";
    for (const std::string* s : {&name, &value}) {
      for (unsigned char c : *s) {
        if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
          body += static_cast<char>(c);
        } else {
          body += '%';
          body += hex[c >> 4];
          body += hex[c & 15];
        }
      }
      if (s == &name) body += '=';
    }
  }
  return body;
}

void ServedSiteTest::SetUp() {
  SiteTest::SetUp();
  if (IsSkipped()) return;
  serve();
}

void ServedSiteTest::TearDown() { stop(); }

void ServedSiteTest::serve() {
  stop();
  const std::string conf = site->root() + "/portal.conf";
  server::Settings s = server::Settings::load(conf);
  s.set("port", "0");
  for (const auto& [k, v] : settings) s.set(k, v);
  srv_ = std::make_unique<server::PortalServer>(server::server_config(s, conf), s);
  port_ = srv_->bind();
  ASSERT_GT(port_, 0);
  loop_ = std::thread([this] { srv_->listen(); });
  for (int i = 0; i < 200; ++i) {
    httplib::Client c("127.0.0.1", port_);
    if (c.Get("/velnor.htm")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ServedSiteTest::stop() {
  if (!srv_) return;
  srv_->stop();
  loop_.join();
  std::string spool = srv_->config().spool_dir;
  srv_.reset();
  std::filesystem::remove_all(spool);
}

httplib::Client ServedSiteTest::client() const {
  httplib::Client c("127.0.0.1", port_);
  c.set_read_timeout(120, 0);
  c.set_url_encode(false);
  return c;
}

httplib::Result ServedSiteTest::sign_in(
    const std::string& user, const std::string& password,
    const std::vector<std::pair<std::string, std::string>>& headers) const {
  httplib::Headers h;
  for (const auto& [k, v] : headers) h.emplace(k, v);
  return client().Post(program("gatehouse"), h,
                       form_encode({{"UserID", user},
                                    {"UserPassword", password},
                                    {"getYear", site->yy},
                                    {"logbutton.x", "4"},
                                    {"xyz", "XYZ"},
                                    {"justbegin", "T"},
                                    {"employee", "F"}}),
                       "application/x-www-form-urlencoded");
}

}  // namespace portal_test
