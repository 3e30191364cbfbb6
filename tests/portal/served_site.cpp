#include "tests/portal/served_site.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

namespace portal_test {

std::string ServedSiteTest::post_from(const std::string& address, const std::string& path,
                                      const std::string& body) const {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{}, to{};
  local.sin_family = to.sin_family = AF_INET;
  inet_pton(AF_INET, address.c_str(), &local.sin_addr);
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  to.sin_port = htons(static_cast<uint16_t>(port_));
  std::string answer;
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    std::string request = "POST " + path +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                          "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body;
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      char buf[8192];
      for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<size_t>(n));
    }
  }
  close(fd);
  size_t head = answer.find("\r\n\r\n");
  return head == std::string::npos ? std::string() : answer.substr(head + 4);
}

}  // namespace portal_test
