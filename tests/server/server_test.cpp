// End to end: the server on a loopback port in front of the test page
// program (echo_page.cpp), linked into a small installation in a temporary
// folder.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "proof/proof.h"
#include "server/http_server.h"
#include "server/settings.h"

namespace server {
namespace {

namespace fs = std::filesystem;

void put(const fs::path &p, const std::string &text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string unhex(const std::string &h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2)
    out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

// As a browser encodes a form of a windows-1252 page.
std::string form_encode(const std::vector<std::pair<std::string, std::string>> &fields) {
  static const char d[] = "0123456789ABCDEF";
  auto enc = [](const std::string &s) {
    std::string o;
    for (unsigned char c : s) {
      if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_')
        o += static_cast<char>(c);
      else if (c == ' ')
        o += '+';
      else {
        o += '%';
        o += d[c >> 4];
        o += d[c & 15];
      }
    }
    return o;
  };
  std::string body;
  for (const auto &[n, v] : fields) body += (body.empty() ? "" : "&") + enc(n) + "=" + enc(v);
  return body;
}

std::string lower_name(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct Echo {
  std::map<std::string, std::string> info;  // cwd, settings, query, data
  std::vector<std::pair<std::string, std::string>> fields;
};

Echo parse_echo(const std::string &body) {
  Echo e;
  std::istringstream in(body);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("field ", 0) == 0) {
      std::istringstream f(line.substr(6));
      std::string n, v;
      f >> n >> v;
      e.fields.emplace_back(unhex(n), unhex(v));
    } else if (auto eq = line.find('='); eq != std::string::npos) {
      e.info[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  return e;
}

class ServerTest : public ::testing::Test {
 protected:
  static inline fs::path root;
  static inline std::unique_ptr<PortalServer> srv;
  static inline std::thread loop;
  static inline int port = 0;

  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/portal-server-test-XXXXXX";
    root = mkdtemp(tmpl);
    put(root / "portal.conf",
        "secret = 00112233445566778899aabbccddeeff\nport = 0\nprogram_timeout = 1\n"
        "max_body_bytes = 65536\nmax_header_bytes = 4096\nthreads = 80\n"
        "request_head_timeout = 2\nrequest_body_timeout = 2\nmax_connections_per_address = 20\n");
    chmod((root / "portal.conf").c_str(), 0600);
    put(root / "www/velnor.htm", "<HTML>start</HTML>");
    put(root / "www/htms/htms26/QA.jpg", "JPEGDATA");
    put(root / "exes/dlls26/PATH.INI", "[PATHS]\r\ndbfpath=/x/DATA26\r\n");
    put(root / "exes/dlls26/taxyear.gif", "GIF89a");
    put(root / "exes/dlls26/ABC_0105C.pdf", "%PDF-1.4");
    put(root / "exes/dlls26/ABC_report.xlsx", "PK");
    put(root / "exes/userlogo.gif", "GIF89a-logo");
    put(root / "data/DATA26/PRTAX.dbf", "dbf");
    put(root / "logs/old.log", "x");
    fs::create_symlink(root / "portal.conf", root / "www/settings.htm");
    for (const char *name :
         {"gatehouse", "wagesheet", "tallyview", "batchsend", "statementview", "checkdrop", "sheetwipe"})
      fs::create_symlink(SERVER_ECHO_PAGE, root / "exes/dlls26" / name);
    fs::create_symlink(SERVER_ECHO_PAGE, root / "exes/portalgate");

    Settings s = Settings::load((root / "portal.conf").string());
    srv = std::make_unique<PortalServer>(server_config(s, (root / "portal.conf").string()), s);
    port = srv->bind();
    ASSERT_GT(port, 0);
    loop = std::thread([] { srv->listen(); });
    for (int i = 0; i < 200; ++i) {
      httplib::Client c("127.0.0.1", port);
      if (c.Get("/velnor.htm")) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  static void TearDownTestSuite() {
    srv->stop();
    loop.join();
    std::string spool = srv->config().spool_dir;
    srv.reset();
    fs::remove_all(root);
    fs::remove_all(spool);
  }

  static httplib::Client client() {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(20, 0);
    c.set_url_encode(false);  // send paths and queries exactly as written here
    return c;
  }

  static size_t request_folders_left() {
    size_t n = 0;
    for (auto &e : fs::directory_iterator(srv->config().spool_dir)) (void)e, ++n;
    return n;
  }
};

TEST_F(ServerTest, PostedValuesReachTheProgramUnchanged) {
  std::vector<std::pair<std::string, std::string>> sent = {
      {"plus", "a+b"},
      {"blank", "a b"},
      {"encplus", "%2B"},
      {"encpercent", "%25"},
      {"trap", "%2526"},
      {"amp", "Smith & Sons"},
      {"eq", "x=y=z"},
      {"latin",
       "Gr\xfc\xdf"
       "e, caf\xe9 \x80 \xa0\xff"},
      {"long", std::string(150, 'a') + std::string(150, '%')},
      {"lines", "first line\r\nsecond line\r\n"},
      {"edges", "  padded  "},
      {"bracket", "[Form Literal]"},
      {"empty", ""},
      {"plus", "second of the same name"},
      {"hcompany", "O'Brien_Co"},
  };
  auto c = client();
  auto res = c.Post("/exes/dlls26/gatehouse.dll", form_encode(sent), "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  Echo e = parse_echo(res->body);
  ASSERT_EQ(e.fields.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(e.fields[i].first, sent[i].first);
    EXPECT_EQ(e.fields[i].second, sent[i].second) << sent[i].first;
  }
  // CGIFIELD finds the first of two fields of one name.
  EXPECT_NE(res->body.find("first 612b62\n"), std::string::npos);
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=windows-1252");
}

TEST_F(ServerTest, RedirectAndCookiesFromAProgram) {
  auto c = client();
  auto res = c.Get("/exes/dlls26/sheetwipe.dll");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 302);
  EXPECT_EQ(res->get_header_value("Location"), "/exes/dlls26/gatehouse.dll?ABC");
  ASSERT_EQ(res->get_header_value_count("Set-Cookie"), 2u);
  EXPECT_EQ(res->get_header_value("Set-Cookie", 0), "a=1");
  EXPECT_EQ(res->get_header_value("Set-Cookie", 1), "b=2");
  EXPECT_EQ(res->get_header_value("Referrer-Policy"), "same-origin");
}

TEST_F(ServerTest, QueryStringAndRequestDescription) {
  auto c = client();
  auto res = c.Get("/exes/dlls26/gatehouse.dll?ABC|Smith_Co|x%2B1|a+b|%7C", {{"Cookie", "yPos=10"}});
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  Echo e = parse_echo(res->body);
  EXPECT_EQ(e.info["query"], "ABC|Smith_Co|x%2B1|a+b|%7C");
  // ... and the framework decodes it with its fixed list, as it always has.
  EXPECT_EQ(e.info["slot40"], "ABC|Smith_Co|x+1|a b|%7C");
  EXPECT_EQ(fs::path(e.info["cwd"]), root / "exes/dlls26");
  EXPECT_EQ(e.info["settings"], (root / "portal.conf").string());
  EXPECT_TRUE(e.fields.empty());
  // The data file lay in a private folder of the spool, gone by now.
  EXPECT_EQ(fs::path(e.info["data"]).parent_path().parent_path(), srv->config().spool_dir);
  EXPECT_FALSE(fs::exists(e.info["data"]));

  // The sign-in programs run at the root, in the web root.
  res = c.Get("/portalgate.dll");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(fs::path(parse_echo(res->body).info["cwd"]), root / "www");
}

TEST_F(ServerTest, StandardCgiForTheViewer) {
  auto c = client();
  auto res = c.Post("/exes/dlls26/statementview.exe?a%2Bb", {{"Cookie", "xcYear=26"}}, "getYearE=26&x=%2B",
                    "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  Echo e = parse_echo(res->body);
  EXPECT_EQ(e.info["query"], "a%2Bb");
  EXPECT_EQ(e.info["method"], "POST");
  EXPECT_EQ(e.info["cookie"], "xcYear=26");
  EXPECT_EQ(e.info["length"], "17");
  EXPECT_EQ(e.info["input"], "getYearE=26&x=%2B");
  EXPECT_EQ(fs::path(e.info["cwd"]), root / "exes/dlls26");
  EXPECT_EQ(res->get_header_value("Set-Cookie"), "xcYear=26; Path=/");
}

TEST_F(ServerTest, StaticFilesAndRefusals) {
  struct Case {
    const char *path;
    int status;
  } cases[] = {
      {"/", 200},
      {"/velnor.htm", 200},
      {"/VELNOR.HTM", 200},
      {"/htms/htms26/qa.jpg", 200},
      {"/exes/dlls26/taxyear.gif", 200},
      {"/exes/userlogo.gif", 200},
      {"/exes/dlls26/nosuch.dll", 404},
      {"/exes/dlls26/accountadmin.dll", 404},  // a program this installation lacks
      {"/exes/dlls27/gatehouse.dll", 404},
      {"/exes/dlls26/gatehouse", 404},
      {"/exes/dlls26/gatehouse.exe", 404},
      {"/exes/dlls26/PATH.INI", 404},
      {"/exes/dlls26/path.ini", 404},
      {"/portal.conf", 404},
      {"/../portal.conf", 404},
      {"/htms/../../portal.conf", 404},
      {"/htms/%2e%2e/%2e%2e/portal.conf", 404},
      {"/exes/dlls26/%2e%2e/%2e%2e/portal.conf", 404},
      {"/settings.htm", 404},  // a link out of the web root
      {"/data/DATA26/PRTAX.dbf", 404},
      {"/exes/../data/DATA26/PRTAX.dbf", 404},
      {"/logs/old.log", 404},
      {"/exes/dlls26/ABC_0105C.pdf", 403},
      {"/exes/dlls26/ABC_0105C.pdf?ABC|proof|1", 403},
      {"/exes/dlls26/abc_report.xlsx", 403},
  };
  auto c = client();
  for (const auto &k : cases) {
    auto res = c.Get(k.path);
    ASSERT_TRUE(res) << k.path;
    EXPECT_EQ(res->status, k.status) << k.path;
    if (k.status != 200) {
      EXPECT_NE(res->body.find("<TITLE>Wagora Web"), std::string::npos) << k.path;
      EXPECT_EQ(res->body.find("secret"), std::string::npos) << k.path;
      EXPECT_EQ(res->body.find("dbfpath"), std::string::npos) << k.path;
    }
  }
  EXPECT_EQ(c.Get("/velnor.htm")->get_header_value("Content-Type"), "text/html; charset=windows-1252");
  EXPECT_EQ(c.Get("/velnor.htm")->body, "<HTML>start</HTML>");
  EXPECT_EQ(c.Post("/velnor.htm", "a=1", "application/x-www-form-urlencoded")->status, 405);
}

// A generated document goes only with a proof of its company for its year.
TEST_F(ServerTest, DocumentsNeedTheirCompanysProof) {
  auto key = proof::ProofKey::from_hex("00112233445566778899aabbccddeeff");
  ASSERT_TRUE(key);
  auto query = [&](const std::string &company, const std::string &year) {
    proof::PageStateFields f;
    f.xxUname = "ANN";
    f.hregister = "1";
    f.haddendum = company;
    f.hcompany = "Company_Inc";
    proof::ProofClaims claims = proof::claims_of(f, proof::SigninKind::Employer, proof::ProofStage::Full,
                                                 year, proof::Moment::from_seconds(std::time(nullptr)));
    f.xxUpass = proof::issue_proof(*key, claims);
    return proof::make_query({f.xxUname, f.xxUpass, f.hregister, f.haddendum, f.hcompany});
  };
  auto c = client();
  auto res = c.Get("/exes/dlls26/ABC_0105C.pdf?" + query("ABC", "26"));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "%PDF-1.4");
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/pdf");
  EXPECT_EQ(c.Get("/exes/dlls26/abc_report.xlsx?" + query("ABC", "26"))->status, 200);
  EXPECT_EQ(c.Get("/exes/dlls26/ABC_0105C.pdf?" + query("XYZ", "26"))->status, 403);
  EXPECT_EQ(c.Get("/exes/dlls26/ABC_0105C.pdf?" + query("ABC", "25"))->status, 403);
  std::string forged = query("ABC", "26");
  forged[forged.find('|') + 20] ^= 1;
  EXPECT_EQ(c.Get("/exes/dlls26/ABC_0105C.pdf?" + forged)->status, 403);
  EXPECT_EQ(c.Get("/exes/dlls26/ABC_none.pdf?" + query("ABC", "26"))->status, 404);
}

// A connection of our own, from a loopback address of the test's choosing (the whole
// 127/8 network answers on Linux), that sends what the test says when it says it.
class RawClient {
 public:
  RawClient(int port, const std::string &from) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (bind(fd_, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        connect(fd_, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawClient(const RawClient &) = delete;
  bool ok() const { return fd_ >= 0; }
  bool send(const std::string &s) {
    return ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL) == (ssize_t)s.size();
  }
  // Everything the server sends until it closes the connection or `wait` passes.
  std::string receive(std::chrono::milliseconds wait, bool *closed = nullptr) {
    std::string got;
    auto until = std::chrono::steady_clock::now() + wait;
    if (closed) *closed = false;
    for (;;) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return got;
      char buf[4096];
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        if (closed) *closed = true;
        return got;
      }
      got.append(buf, static_cast<size_t>(n));
    }
  }

 private:
  int fd_ = -1;
};

TEST_F(ServerTest, OversizeRequestsAreRefused) {
  // The server answers as soon as the body passes the limit and closes without reading
  // the rest, so the request goes out whole before the answer is read: a client that is
  // still writing meets the closed connection first (an HTTP library then reports the
  // failed write, not the answer), and whether it does depends on the machine's load.
  auto refused = [&](const std::string &request) {
    RawClient raw(port, "127.0.0.12");
    EXPECT_TRUE(raw.ok());
    raw.send(request);
    return raw.receive(std::chrono::seconds(20));
  };
  const std::string head =
      "POST /exes/dlls26/gatehouse.dll HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\n";
  const std::string big = "field=" + std::string(70000, 'x');
  std::string answer = refused(head + "Content-Length: " + std::to_string(big.size()) + "\r\n\r\n" + big);
  EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer.substr(0, 80);
  EXPECT_NE(answer.find("Nothing was saved"), std::string::npos);

  // The same body sent in chunks, without a length up front.
  std::string chunked = head + "Transfer-Encoding: chunked\r\n\r\n";
  for (size_t offset = 0; offset < big.size(); offset += 8192) {
    std::string part = big.substr(offset, 8192);
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", part.size());
    chunked += size + part + "\r\n";
  }
  answer = refused(chunked + "0\r\n\r\n");
  EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer.substr(0, 80);
  EXPECT_NE(answer.find("Nothing was saved"), std::string::npos);

  auto c3 = client();
  auto res = c3.Get("/exes/dlls26/gatehouse.dll",
                    {{"Cookie", std::string(3000, 'c')}, {"X-More", std::string(3000, 'm')}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 431);
  EXPECT_EQ(request_folders_left(), 0u);
}

TEST_F(ServerTest, FailingProgramsGetAnErrorPage) {
  auto c = client();
  auto start = std::chrono::steady_clock::now();
  auto res = c.Get("/exes/dlls26/wagesheet.dll");
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 504);
  EXPECT_NE(res->body.find("took too long"), std::string::npos);
  EXPECT_LT(took, std::chrono::seconds(10));  // stopped, not waited out (it sleeps an hour)

  for (const char *path : {"/exes/dlls26/tallyview.dll", "/exes/dlls26/batchsend.dll"}) {
    res = c.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 500) << path;
    EXPECT_NE(res->body.find("could not be produced"), std::string::npos) << path;
  }
  EXPECT_EQ(request_folders_left(), 0u);
  std::string log = slurp(root / "logs/programs.log");
  EXPECT_NE(log.find("wagesheet: stopped at the time limit"), std::string::npos);
  EXPECT_NE(log.find("tallyview: no page"), std::string::npos);
}

TEST_F(ServerTest, FiftyConcurrentRequests) {
  constexpr int n = 50;
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i)
    threads.emplace_back([&, i] {
      auto c = client();
      std::string value = "request " + std::to_string(i);
      auto res = c.Post("/exes/dlls26/gatehouse.dll", form_encode({{"n", value}}),
                        "application/x-www-form-urlencoded");
      if (res && res->status == 200) {
        Echo e = parse_echo(res->body);
        if (e.fields.size() == 1 && e.fields[0].second == value) ++ok;
      }
    });
  for (auto &t : threads) t.join();
  EXPECT_EQ(ok.load(), n);
  EXPECT_EQ(request_folders_left(), 0u);
}

TEST_F(ServerTest, AccessLogKeepsNoQueryFormOrCookie) {
  auto c = client();
  c.Get("/exes/dlls26/gatehouse.dll?ABC|proofQUERYSECRET", {{"Cookie", "xcUserPasswordE=COOKIESECRET"}});
  c.Post("/exes/dlls26/gatehouse.dll", "xxUpass=FORMSECRET", "application/x-www-form-urlencoded");
  std::string log = slurp(root / "logs/access.log");
  EXPECT_NE(log.find("GET /exes/dlls26/gatehouse.dll 200"), std::string::npos);
  EXPECT_NE(log.find("POST /exes/dlls26/gatehouse.dll 200"), std::string::npos);
  for (const char *secret : {"QUERYSECRET", "COOKIESECRET", "FORMSECRET", "proof"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

// ---- slow clients, odd bodies, the answer's headers ----

// A client that sends its request head a line at a time, every `pause`, and never
// finishes it; its connection ends when the server closes it.
void crawl(int port, const std::string &from, std::chrono::milliseconds pause, std::atomic<bool> &stop,
           std::atomic<int> &closed_by_server) {
  RawClient c(port, from);
  if (!c.ok() || !c.send("GET /velnor.htm HTTP/1.1\r\nHost: x\r\n")) return;
  for (int i = 0; !stop; ++i) {
    bool closed = false;
    c.receive(pause, &closed);
    if (closed || !c.send("X-Slow-" + std::to_string(i) + ": y\r\n")) {
      ++closed_by_server;
      return;
    }
  }
}

// Hundreds of connections that each send one header line now and then: one address
// keeps only its share of the threads, nobody keeps a thread past the head's deadline,
// and the other clients are answered at once all the while.
TEST_F(ServerTest, SlowClientsDoNotStarveOthers) {
  std::atomic<bool> stop{false};
  std::atomic<int> closed_by_server{0};
  std::vector<std::thread> slow;
  // 300 from one address: 60 may stay connected (the server counts as busy with 60 of its
  // 80 threads in use), until the deadline.
  for (int i = 0; i < 300; ++i)
    slow.emplace_back(crawl, port, "127.0.0.2", std::chrono::milliseconds(500), std::ref(stop),
                      std::ref(closed_by_server));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto begin = std::chrono::steady_clock::now();
  int answered = 0;
  while (std::chrono::steady_clock::now() - begin < std::chrono::seconds(5)) {
    auto c = client();
    auto start = std::chrono::steady_clock::now();
    auto res = c.Get("/velnor.htm");
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(res) << httplib::to_string(res.error()) << " after "
                     << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(res->status, 200);
    EXPECT_LT(took, std::chrono::seconds(1)) << "request " << answered;
    ++answered;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_GE(answered, 10);
  // Every slow client has been cut off by now (the head's deadline is 2 s) or refused.
  EXPECT_EQ(closed_by_server.load(), 300);
  stop = true;
  for (auto &t : slow) t.join();
}

TEST_F(ServerTest, TheRequestHeadAndBodyHaveADeadline) {
  // A head that never ends: the connection is closed at the deadline, not at the
  // per-read time limit (30 s).
  RawClient head(port, "127.0.0.10");
  ASSERT_TRUE(head.ok());
  auto start = std::chrono::steady_clock::now();
  head.send("GET /velnor.htm HTTP/1.1\r\n");
  bool closed = false;
  for (int i = 0; i < 40 && !closed; ++i) {
    head.receive(std::chrono::milliseconds(400), &closed);
    if (!closed) head.send("X-Drip: " + std::to_string(i) + "\r\n");
  }
  EXPECT_TRUE(closed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));

  // A body that comes too slowly gets a page that says so, and no program runs.
  RawClient body(port, "127.0.0.10");
  ASSERT_TRUE(body.ok());
  body.send(
      "POST /exes/dlls26/gatehouse.dll HTTP/1.1\r\nHost: x\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 100\r\n\r\na=1");
  std::string answer;
  closed = false;
  for (int i = 0; i < 40 && !closed; ++i) {
    answer += body.receive(std::chrono::milliseconds(400), &closed);
    if (!answer.empty()) break;
    body.send("1");
  }
  // The answer can come in more than one piece (a loaded machine): read on to its end.
  for (int i = 0; i < 25 && !closed && answer.find("Nothing was saved") == std::string::npos; ++i)
    answer += body.receive(std::chrono::milliseconds(400), &closed);
  EXPECT_EQ(answer.rfind("HTTP/1.1 408", 0), 0u) << answer.substr(0, 80);
  EXPECT_NE(answer.find("Nothing was saved"), std::string::npos);
  EXPECT_EQ(request_folders_left(), 0u);
}

// Once the server is busy (60 of its 80 threads), an address that holds more than its
// share (20) gets no more connections; others still do.
TEST_F(ServerTest, OneAddressHoldsOnlyItsShareOfConnections) {
  std::vector<std::unique_ptr<RawClient>> held;
  for (int i = 0; i < 60; ++i) {
    held.push_back(std::make_unique<RawClient>(port, "127.0.0.11"));
    ASSERT_TRUE(held.back()->ok());
    held.back()->send("GET /velnor.htm HTTP/1.1\r\n");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  RawClient extra(port, "127.0.0.11");
  ASSERT_TRUE(extra.ok());
  extra.send("GET /velnor.htm HTTP/1.1\r\nHost: x\r\n\r\n");
  bool closed = false;
  std::string answer = extra.receive(std::chrono::milliseconds(1500), &closed);
  EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << answer.substr(0, 80);
  EXPECT_NE(answer.find("Too many connections"), std::string::npos);
  EXPECT_NE(answer.find("Content-Security-Policy:"), std::string::npos);
  EXPECT_TRUE(closed);
  // Another address is served meanwhile, and this one again once its connections end.
  auto c = client();
  EXPECT_EQ(c.Get("/velnor.htm")->status, 200);
  held.clear();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  RawClient again(port, "127.0.0.11");
  again.send("GET /velnor.htm HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(again.receive(std::chrono::milliseconds(1500)).rfind("HTTP/1.1 200", 0), 0u);
}

// A form sent as multipart/form-data reaches the program as the same form urlencoded;
// a file's part reads as absent; a body that is not what it says gets a plain page.
TEST_F(ServerTest, MultipartFormsAreReadAsForms) {
  auto c = client();
  httplib::MultipartFormDataItems items = {
      {"UserID", "ann", "", ""},
      {"note", "a+b %25 & c\r\nsecond line", "", ""},
      {"upload", "file content", "a.txt", "text/plain"},
      {"empty", "", "", ""},
  };
  auto res = c.Post("/exes/dlls26/gatehouse.dll", items);
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  Echo e = parse_echo(res->body);
  ASSERT_EQ(e.fields.size(), 3u);
  EXPECT_EQ(e.fields[0], std::make_pair(std::string("UserID"), std::string("ann")));
  EXPECT_EQ(e.fields[1], std::make_pair(std::string("note"), std::string("a+b %25 & c\r\nsecond line")));
  EXPECT_EQ(e.fields[2], std::make_pair(std::string("empty"), std::string("")));

  for (const char *type : {"multipart/form-data", "multipart/form-data; boundary=zz"}) {
    res = c.Post("/exes/dlls26/gatehouse.dll", "--yy\r\nnot a part\r\n", type);
    ASSERT_TRUE(res) << type;
    EXPECT_EQ(res->status, 400) << type;
    EXPECT_NE(res->body.find("<TITLE>Wagora Web"), std::string::npos);
    for (const auto &[k, v] : res->headers) {
      EXPECT_EQ(lower_name(k).find("exception"), std::string::npos) << k;
      EXPECT_EQ(v.find("bad_function_call"), std::string::npos) << k;
    }
  }
  EXPECT_EQ(request_folders_left(), 0u);
}

TEST_F(ServerTest, EveryAnswerForbidsFramingAndForeignScripts) {
  auto c = client();
  for (const char *path :
       {"/velnor.htm", "/exes/dlls26/gatehouse.dll", "/nosuch.htm", "/exes/dlls26/sheetwipe.dll"}) {
    auto res = c.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->get_header_value("X-Frame-Options"), "SAMEORIGIN") << path;
    std::string csp = res->get_header_value("Content-Security-Policy");
    EXPECT_NE(csp.find("frame-ancestors 'self'"), std::string::npos) << path;
    EXPECT_NE(csp.find("script-src 'self' 'unsafe-inline'"), std::string::npos) << path;
    EXPECT_EQ(res->get_header_value("Referrer-Policy"), "same-origin") << path;
  }
}

}  // namespace
}  // namespace server
