/*
 * Answers HTTP requests for one installation, either with a file from its folders or with the page
 * a program writes. The constructor runs setup, which prepares the folders and registers the
 * handlers; bind must come before listen, which blocks until stop. Connections are held by
 * process_and_close_socket, which sets deadlines while the library parses; a request then reaches
 * handle, which picks serve_file or run. run passes the request on as a profile or as environment
 * variables, and finish_program turns the result into the reply. Worker threads share one Impl,
 * whose config and settings stay unchanged once it is built.
 */
#include "server/http_server.h"

#include <httplib.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "framework/files.h"
#include "server/access_log.h"
#include "server/connection.h"
#include "server/document_access.h"
#include "server/pages.h"
#include "server/profile.h"
#include "server/reply.h"
#include "server/request_folder.h"
#include "server/routes.h"
#include "server/spawn.h"
#include "server/static_files.h"
#include "server/text.h"

namespace server {
namespace {

using Clock = std::chrono::steady_clock;

// Checks the Host value before describe hands it to a program as the server name. An empty name
// fails too, and so does an IPv6 literal because of its brackets and colons; describe then falls
// back to the local address.
bool plain_host(const std::string &h) {
  if (h.empty() || h.size() > 255) return false;
  for (char c : h)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return false;
  return true;
}

// A path that the profile's [Form External] lines can carry: the programs
// decode those lines and cut them at the first blank.
bool plain_path(const std::string &p) {
  // A blank is refused because an external field's line is written as path, blank, size: a blank
  // inside the path would end it too early.
  for (char c : p)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' || c == '-'))
      return false;
  return !p.empty();
}

// Seconds east of UTC, summer time included: 3600 for a zone one hour ahead, 7200 while its clocks
// are an hour further on. It is worked out per request, so a server that runs across a clock
// change reports the new offset.
long gmt_offset() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm.tm_gmtoff;
}

// The charset must match the one that message_page declares in its META tag. The body it sets is
// never empty, which is how the error handler in setup recognises an answer that already has its
// page.
void set_page(httplib::Response &res, int status) {
  res.status = status;
  res.set_content(status_page(status), "text/html; charset=windows-1252");
}

// Taken from the raw target, so percent codes are still in place, unlike in req.path, which the
// library has decoded. Only the first question mark splits: "/p?a=1?b" gives "a=1?b", while "/p"
// and "/p?" both give "".
std::string query_of(const httplib::Request &req) {
  size_t q = req.target.find('?');
  return q == std::string::npos ? "" : req.target.substr(q + 1);
}

// What every answer carries besides its own headers. Proofs travel in URLs, so no
// Referer leaves the site. No other site may show a page in a frame (a page posing
// under another site's dress), and scripts, styles, pictures and form posts come only
// from this installation; the pages' own inline scripts and handlers stay allowed.
httplib::Headers answer_headers() {
  // A function of its own because these headers are needed in three places: as the library's
  // defaults, for a connection refused before the library sees it, and after the exception handler
  // has cleared a half-made answer.
  return {{"Referrer-Policy", "same-origin"},
          {"X-Frame-Options", "SAMEORIGIN"},
          {"Content-Security-Policy",
           "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; "
           "img-src 'self' data:; object-src 'none'; base-uri 'self'; form-action 'self'; "
           "frame-ancestors 'self'"}};
}

// The library's connection handling with a deadline for each request's head and body
// and a cap of connections per client address (connection.h): the library still reads
// and answers the requests; this class only decides how long it may wait for them.
struct HttpServer : httplib::Server {
  // Filled by setup before listening starts; the worker threads only read it.
  ConnectionLimits limits;
  AddressCounter addresses;

  // The library listens with a queue of five connections; a burst of browsers
  // (a page with many pictures, many users at once) would then wait a second
  // for the kernel to retry their connection. The socket is reachable here to
  // lengthen that queue.
  void lengthen_listen_queue() { ::listen(svr_sock_, 1024); }

 private:
  // The next request's first byte, waited for in short steps so that a stopping server
  // does not wait out every idle connection.
  bool wait_for_request(const ConnectionStream &stream, std::chrono::milliseconds idle) const {
    // The end time is fixed once, so the short waits add up to the idle time and no more: with 5
    // seconds idle there are about fifty waits of 100 ms. stop() invalidates svr_sock_, which ends
    // the loop at the next step.
    auto until = SteadyClock::now() + idle;
    while (svr_sock_ != INVALID_SOCKET) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now());
      if (left.count() <= 0) return false;
      if (stream.wait_for_request(std::min(left, std::chrono::milliseconds(100)))) return true;
    }
    return false;
  }

  // Runs on a worker thread and holds it for as long as the connection lives. The socket belongs
  // to this method: whichever branch is taken, it is shut down and closed here.
  bool process_and_close_socket(socket_t sock) override {
    std::string address = peer_address(sock);
    bool ok = false;
    // A refused address was not entered, so only the other branch calls leave. The two calls must
    // stay paired, or the count for an address would drift and shut its browsers out.
    if (!addresses.enter(address, limits.per_address, limits.busy)) {
      refuse_connection(sock, answer_headers());
    } else {
      ConnectionStream stream(sock, limits);
      // The handlers report their progress through functions that take no connection, such as
      // request_reading_done, so the stream is registered here. It has to be unregistered before
      // the block ends, because the stream is a local object.
      set_current_connection(&stream);
      auto idle = std::chrono::milliseconds(std::max(1, limits.keep_alive_seconds) * 1000);
      // Counts down so that the last permitted request is known: with left == 1 the library is
      // told to close, and the browser learns from the answer that it must open a new connection.
      for (size_t left = limits.keep_alive_max_requests; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
        if (!wait_for_request(stream, idle)) break;
        // The deadline starts only when the first byte of a request has arrived. Idle time between
        // two requests is therefore not charged to the next request's head.
        stream.set_deadline(SteadyClock::now() + std::chrono::seconds(limits.head_timeout_seconds));
        bool closed = false;
        ok = process_request(stream, left == 1, closed, nullptr);
        stream.clear_deadline();
        // After a timeout or a failed request the position in the byte stream is unknown, so
        // nothing further may be read as a new request.
        if (!ok || closed || stream.timed_out()) break;
      }
      set_current_connection(nullptr);
      addresses.leave(address);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
  }
};

// A posted body as the programs get it.
struct PostBody {
  std::string data;
  std::string content_type;  // "" for a request without a body
};

}  // namespace

// The registered handlers capture this pointer, so an Impl must stay at one address; PortalServer
// keeps it behind a unique_ptr and cannot be copied. Document checks are also given a pointer to
// settings.
struct PortalServer::Impl {
  ServerConfig config;
  Settings settings;
  HttpServer http;
  AccessLog access_log;
  std::string program_log;
  std::vector<std::string> base_environment;

  Impl(ServerConfig c, Settings s) : config(std::move(c)), settings(std::move(s)) {}

  void setup();
  // Returns 0 when the body is complete, otherwise the HTTP status to answer with; the caller sets
  // the page.
  int read_body(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader,
                PostBody &out) const;
  void handle(const httplib::Request &req, httplib::Response &res, const PostBody &body);
  void serve_file(const std::string &path, const std::string &type, httplib::Response &res);
  void run(const httplib::Request &req, httplib::Response &res, const PostBody &body,
           const std::string &program, const std::string &folder, bool standard_cgi);
  std::string windows_cgi_profile(const CgiRequest &c, const RequestFolder &dir, const std::string &content,
                                  const std::string &output) const;
  void add_cgi_environment(const CgiRequest &c, const std::string &script, const std::string &program,
                           std::vector<std::string> &environment) const;
  bool finish_program(const SpawnResult &result, const std::string &output_file, const std::string &program,
                      httplib::Response &res);
  CgiRequest describe(const httplib::Request &req, const PostBody &body) const;
  std::size_t header_bytes(const httplib::Request &req) const;
};

void PortalServer::Impl::setup() {
  namespace fs = std::filesystem;
  // Files and folders the server and its programs create are for the owner and the
  // installation's group only (0640, 0750): logs and tables hold pay data. The programs
  // set the same mask themselves.
  ::umask(framework::kFileModeMask);
  // Checked before anything is created, so a bad setting leaves no folder behind.
  if (!plain_path(config.spool_dir))
    throw std::runtime_error("spool_dir may hold only letters, digits and / . _ - : " + config.spool_dir);
  for (const std::string &dir : {config.spool_dir, config.log_dir}) {
    std::error_code ec;
    // The error code is not looked at, since a folder that already exists is fine too; the test on
    // the next line decides.
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir)) throw std::runtime_error("cannot create folder " + dir);
  }
  // The spool may lie in a folder that everyone can write to (/dev/shm): it
  // must be our own folder, not a link, and private.
  struct stat st {};
  // lstat looks at a link itself and not at its target, so a link in place of the folder fails
  // S_ISDIR. This must come before chmod, which would follow the link and change the target.
  if (lstat(config.spool_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
    throw std::runtime_error("the spool folder " + config.spool_dir + " is not a folder of this user");
  if (chmod(config.spool_dir.c_str(), 0700) != 0)
    throw std::runtime_error("cannot make the spool folder " + config.spool_dir + " private");
  // Comes after the owner and mode checks, so that leftovers are deleted only in a folder known to
  // be our own.
  remove_stale_request_folders(config.spool_dir);
  access_log.open(config.log_dir + "/access.log");
  program_log = config.log_dir + "/programs.log";

  // The programs get a small, fixed environment: the settings file, and what
  // the C library needs for the time of day.
  base_environment = {"PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C",
                      "PORTAL_SETTINGS=" + config.settings_path};
  // Without TZ the programs would use the system's zone and could disagree with the GMT offset the
  // server writes into the profile.
  if (const char *tz = std::getenv("TZ")) base_environment.push_back(std::string("TZ=") + tz);

  // The library takes ownership of the pool and deletes it when listening ends, hence the bare
  // new.
  http.new_task_queue = [n = config.threads] { return new httplib::ThreadPool(static_cast<size_t>(n)); };
  http.set_payload_max_length(config.max_body_bytes);
  http.set_tcp_nodelay(true);
  http.set_default_headers(answer_headers());
  http.limits.head_timeout_seconds = config.request_head_timeout;
  http.limits.body_timeout_seconds = config.request_body_timeout;
  http.limits.per_address = config.max_connections_per_address;
  // Three quarters of the workers, rounded down: 8 threads give 6. A single thread would give 0,
  // so the value is held at 1 or more.
  http.limits.busy = std::max(1, config.threads * 3 / 4);
  http.limits.keep_alive_seconds = config.keep_alive_timeout;
  // An exception in a handler gets the plain failure page; its text goes to the log only.
  http.set_exception_handler(
      [this](const httplib::Request &req, httplib::Response &res, std::exception_ptr ep) {
        std::string what = "unknown exception";
        try {
          if (ep) std::rethrow_exception(ep);
        } catch (const std::exception &e) {
          what = e.what();
        } catch (...) {
        }
        write_file_append(program_log, "server: " + req.method + " " + req.path + ": " + what + "\n");
        // Drops what the failed handler had already set, such as a Cache-Control header. That also
        // removes the defaults, so they are put back by hand.
        res.headers.clear();
        for (const auto &h : answer_headers()) res.headers.insert(h);
        set_page(res, 500);
      });

  // The library sends HEAD requests through the Get handlers as well, so those take this path too.
  http.Get(".*", [this](const httplib::Request &req, httplib::Response &res) {
    // No body is read for this route, so the reading phase ends before the work starts; a
    // program's running time is then not held against the browser's deadline.
    request_reading_done();
    auto start = Clock::now();
    handle(req, res, PostBody{});
    access_log.write(req.remote_addr, req.method, req.path, res.status, res.body.size(),
                     std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  });
  http.Post(".*", [this](const httplib::Request &req, httplib::Response &res,
                         const httplib::ContentReader &reader) {
    // Taken before the body is read, so a slow upload counts in the logged time.
    auto start = Clock::now();
    body_reading_starts(http.limits);
    PostBody body;
    int refused = read_body(req, res, reader, body);
    // Called for a refused body as well, and only after read_body, which still asks
    // request_timed_out to choose its status.
    request_reading_done();
    if (refused)
      set_page(res, refused);
    else
      handle(req, res, body);
    access_log.write(req.remote_addr, req.method, req.path, res.status, res.body.size(),
                     std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  });
  http.set_error_handler(
      httplib::Server::HandlerWithResponse([this](const httplib::Request &req, httplib::Response &res) {
        // The library calls this for every error status. A page that is already there came from a
        // handler, which writes its own log line; only requests the library refused itself are
        // given a page and logged here.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        set_page(res, res.status);
        access_log.write(req.remote_addr, req.method, req.path, res.status, res.body.size(), 0);
        return httplib::Server::HandlerResponse::Handled;
      }));
}

// An estimate of the head's size on the wire: the 4 stands for the colon, the blank and the line
// break of each header. "Host: abc" counts 4 + 3 + 4 = 11 bytes.
std::size_t PortalServer::Impl::header_bytes(const httplib::Request &req) const {
  std::size_t n = req.target.size();
  for (const auto &[k, v] : req.headers) n += k.size() + v.size() + 4;
  return n;
}

int PortalServer::Impl::read_body(const httplib::Request &req, httplib::Response &res,
                                  const httplib::ContentReader &reader, PostBody &out) const {
  bool too_large = false;
  size_t total = 0;
  // The library caps a body it is told the length of; a chunked one is capped here.
  auto room = [&](size_t n) {
    total += n;
    // Once set, the flag stays set, so read_body can tell a stop caused by size from other
    // failures. A body of exactly max_body_bytes still passes.
    too_large = too_large || total > config.max_body_bytes;
    return !too_large;
  };
  out.content_type = req.get_header_value("Content-Type");
  bool ok;
  if (req.is_multipart_form_data()) {
    // A form the browser sent as multipart/form-data: its fields go to the program as
    // the same form sent urlencoded. A file's part reads as absent, as the programs
    // read every field of the Windows CGI [Form File] section.
    std::vector<FormField> fields;
    bool file_part = false;
    ok = reader(
        [&](const httplib::MultipartFormData &part) {
          // The library reports a part's header before its data, so file_part describes the part
          // whose bytes arrive next, and fields.back() is the field just added.
          file_part = !part.filename.empty();
          if (!file_part) fields.push_back({part.name, ""});
          return true;
        },
        [&](const char *data, size_t n) {
          // Bytes of a file part count towards the limit although they are then thrown away.
          if (!room(n)) return false;
          if (!file_part) fields.back().value.append(data, n);
          return true;
        });
    // From here on the body and its type agree with each other but not with what the browser sent;
    // describe takes type and length from this pair and not from the request headers.
    out.data = encode_form(fields);
    out.content_type = "application/x-www-form-urlencoded";
  } else {
    ok = reader([&](const char *data, size_t n) {
      if (!room(n)) return false;
      out.data.append(data, n);
      return true;
    });
  }
  if (ok && !too_large) return 0;
  // The order matters: a timeout also makes the reader fail, so it is asked about first, and 400
  // is left for failures with no better explanation. The library marks a body whose announced
  // length is over the limit with 413.
  if (request_timed_out()) return 408;
  if (too_large || res.status == 413) return 413;
  return 400;
}

void PortalServer::Impl::handle(const httplib::Request &req, httplib::Response &res, const PostBody &body) {
  // Tested before routing, so an oversized head costs neither a file lookup nor a program start.
  if (header_bytes(req) > config.max_header_bytes) return set_page(res, 431);
  Route route = classify(req.path);
  bool post = req.method == "POST";
  switch (route.kind) {
    case RouteKind::not_found:
      return set_page(res, 404);
    case RouteKind::default_page:
    case RouteKind::web_file: {
      if (post) return set_page(res, 405);
      std::vector<std::string> segs = route.segments;
      if (route.kind == RouteKind::default_page) segs = {config.default_page};
      auto file = resolve_served_file(config.web_root, segs);
      std::string type = web_file_type(segs.back());
      // A file whose type is not known is answered like a missing one, so a stray file in the web
      // root is not handed out.
      if (!file || type.empty()) return set_page(res, 404);
      return serve_file(*file, type, res);
    }
    case RouteKind::exes_picture:
    case RouteKind::year_picture: {
      if (post) return set_page(res, 405);
      std::vector<std::string> segs = {route.file_name};
      // Year pictures lie one folder deeper: year "05" and "a.gif" are looked up as dlls05/a.gif,
      // while other pictures are looked up directly in exes_dir.
      if (route.kind == RouteKind::year_picture) segs.insert(segs.begin(), "dlls" + route.year);
      auto file = resolve_served_file(config.exes_dir, segs);
      if (!file) return set_page(res, 404);
      return serve_file(*file, year_file_type(route.file_name), res);
    }
    case RouteKind::document: {
      if (post) return set_page(res, 405);
      DocumentRequest d{route.year,    route.file_name, document_company_code(route.file_name),
                        query_of(req), &settings,       config.settings_path};
      // Permission is settled before the disk is touched, so a request without it gets 403 whether
      // or not the document exists.
      if (!document_allowed(d)) return set_page(res, 403);
      auto file = resolve_served_file(config.exes_dir, {"dlls" + route.year, route.file_name});
      if (!file) return set_page(res, 404);
      // Keeps the document out of browser and proxy caches, from which it could be shown again
      // without a new permission check.
      res.set_header("Cache-Control", "no-store");
      return serve_file(*file, year_file_type(route.file_name), res);
    }
    case RouteKind::signin_program:
      // The last argument chooses how the request is passed on: false writes a Windows CGI
      // profile, true uses environment variables and standard input. Sign-in programs work in the
      // web root, the others in their year's folder.
      return run(req, res, body, config.exes_dir + "/" + route.program, config.web_root, false);
    case RouteKind::year_program: {
      std::string folder = config.exes_dir + "/dlls" + route.year;
      return run(req, res, body, folder + "/" + route.program, folder, false);
    }
    case RouteKind::standard_cgi: {
      std::string folder = config.exes_dir + "/dlls" + route.year;
      return run(req, res, body, folder + "/" + route.program, folder, true);
    }
  }
  set_page(res, 404);
}

// Reads the whole file into memory before answering. A file that vanished or became unreadable
// since it was resolved gives 404.
void PortalServer::Impl::serve_file(const std::string &path, const std::string &type,
                                    httplib::Response &res) {
  std::string data;
  if (!read_file(path, data)) return set_page(res, 404);
  res.status = 200;
  res.set_content(std::move(data), type);
}

// Gathers what either kind of program is told, so that run can build a profile or an environment
// from the same data.
CgiRequest PortalServer::Impl::describe(const httplib::Request &req, const PostBody &body) const {
  CgiRequest c;
  c.protocol = req.version.empty() ? "HTTP/1.1" : req.version;
  c.method = req.method;
  c.executable_path = req.path;
  c.query_string = query_of(req);
  c.remote_address = req.remote_addr;
  c.document_root = config.web_root;
  c.server_admin = config.server_admin;
  c.server_name = config.server_name;
  if (c.server_name.empty()) {
    std::string host = req.get_header_value("Host");
    // Cuts a port at the last colon: "portal:8080" becomes "portal", and a name without a colon
    // stays whole.
    host = host.substr(0, host.rfind(':') == std::string::npos ? host.size() : host.rfind(':'));
    c.server_name = plain_host(host) ? host : req.local_addr;
  }
  c.server_port = config.server_port.empty() ? std::to_string(req.local_port) : config.server_port;
  c.content_type = body.content_type;
  // The length of the body as stored, which for a converted multipart form differs from the
  // browser's Content-Length. It has to match the content file the program reads.
  c.content_length = body.data.size();
  c.body = body.data;
  c.keep_alive = req.version == "HTTP/1.1" && req.get_header_value("Connection") != "close";
  c.gmt_offset_seconds = gmt_offset();
  for (const auto &[k, v] : req.headers) c.headers.emplace_back(k, v);
  return c;
}

void PortalServer::Impl::run(const httplib::Request &req, httplib::Response &res, const PostBody &body,
                             const std::string &program, const std::string &folder, bool standard_cgi) {
  // A missing or non-executable program gives 404 here, before a request folder is made for it.
  if (access(program.c_str(), X_OK) != 0) return set_page(res, 404);
  try {
    // Each request works in its own folder, so two running at once cannot mix their files. It
    // stays in scope until finish_program has read the output.
    RequestFolder dir(config.spool_dir);
    CgiRequest c = describe(req, body);
    std::string content = dir.file("content.txt"), output = dir.file("output.txt");
    write_file(content, body.data);
    SpawnSpec spec;
    spec.program = program;
    spec.environment = base_environment;
    spec.working_folder = folder;
    spec.stderr_path = program_log;
    spec.timeout_ms = config.program_timeout_seconds * 1000;
    if (standard_cgi) {
      add_cgi_environment(c, req.path, program, spec.environment);
      spec.stdin_path = content;
      spec.stdout_path = output;
    } else {
      std::string profile = dir.file("request.ini");
      write_file(profile, windows_cgi_profile(c, dir, content, output));
      spec.arguments = {profile};
    }
    finish_program(run_program(spec), output, program, res);
  } catch (const std::exception &e) {
    // The exception ends here and not in the library's handler, so the log line can name the
    // program.
    write_file_append(program_log, std::string("server: ") + program + ": " + e.what() + "\n");
    set_page(res, 500);
  }
}

std::string PortalServer::Impl::windows_cgi_profile(const CgiRequest &c, const RequestFolder &dir,
                                                    const std::string &content,
                                                    const std::string &output) const {
  // The prefix test on the lowercased type also accepts a type with parameters, such as ";
  // charset=utf-8". For other bodies the field list stays empty and the program has only the
  // content file.
  bool form = c.method == "POST" && lower(c.content_type).rfind("application/x-www-form-urlencoded", 0) == 0;
  std::vector<ProfileField> fields;
  if (form) {
    int n = 0;
    for (auto &f : decode_form(c.body)) {
      if (!usable_field_name(f.name)) continue;
      ProfileField p;
      p.name = std::move(f.name);
      if (needs_external(f.value)) {
        // Only external values use up a number: if the second and fifth field are external, their
        // files are field1.txt and field2.txt. A filled external_path is what tells build_profile
        // to list the field as external.
        p.external_path = dir.file("field" + std::to_string(++n) + ".txt");
        p.external_size = f.value.size();
        write_file(p.external_path, f.value);
      } else {
        p.literal = encode_literal(f.value);
      }
      fields.push_back(std::move(p));
    }
  }
  return build_profile(c, ProfilePaths{output, content}, fields, form);
}

void PortalServer::Impl::add_cgi_environment(const CgiRequest &c, const std::string &script,
                                             const std::string &program,
                                             std::vector<std::string> &environment) const {
  auto env = [&](const std::string &k, const std::string &v) { environment.push_back(k + "=" + v); };
  env("GATEWAY_INTERFACE", "CGI/1.1");
  env("SERVER_SOFTWARE", c.server_software);
  env("SERVER_NAME", c.server_name);
  env("SERVER_PORT", c.server_port);
  env("SERVER_PROTOCOL", c.protocol);
  env("REQUEST_METHOD", c.method);
  env("SCRIPT_NAME", script);
  env("SCRIPT_FILENAME", program);
  env("QUERY_STRING", c.query_string);
  env("REMOTE_ADDR", c.remote_address);
  env("DOCUMENT_ROOT", c.document_root);
  // A POST without a body still gets CONTENT_LENGTH=0, so the program can tell an empty body from
  // an unknown length.
  if (c.method == "POST" || c.content_length > 0) {
    env("CONTENT_LENGTH", std::to_string(c.content_length));
    if (!c.content_type.empty()) env("CONTENT_TYPE", c.content_type);
  }
  for (const auto &[name, value] : c.headers) {
    // "Accept-Language" becomes HTTP_ACCEPT_LANGUAGE. A name with an underscore or other sign is
    // dropped, since "X_A" and "X-A" would otherwise end up as the same variable.
    std::string key = "HTTP_";
    bool ok = true;
    for (char ch : name) {
      if (std::isalnum(static_cast<unsigned char>(ch)))
        key += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      else if (ch == '-')
        key += '_';
      else
        ok = false;
    }
    // Framing, credentials, the library's own entries, and "Proxy", which
    // would pose as the programs' HTTP_PROXY setting.
    if (!ok || key == "HTTP_CONTENT_TYPE" || key == "HTTP_CONTENT_LENGTH" || key == "HTTP_AUTHORIZATION" ||
        key == "HTTP_PROXY_AUTHORIZATION" || key == "HTTP_PROXY" || key == "HTTP_REMOTE_ADDR" ||
        key == "HTTP_REMOTE_PORT" || key == "HTTP_LOCAL_ADDR" || key == "HTTP_LOCAL_PORT")
      continue;
    // A value with a control byte is left out whole and not shortened; tabs are allowed.
    bool clean = true;
    for (char ch : value)
      if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t') clean = false;
    if (clean) env(key, value);
  }
}

bool PortalServer::Impl::finish_program(const SpawnResult &result, const std::string &output_file,
                                        const std::string &program, httplib::Response &res) {
  std::string name = std::filesystem::path(program).filename().string();
  if (!result.started) {
    write_file_append(program_log, "server: " + name + ": " + result.error + "\n");
    set_page(res, 500);
    return false;
  }
  // Tested before the signal, so a result that carries both is reported as a timeout with 504 and
  // not as a crash.
  if (result.timed_out) {
    write_file_append(program_log, "server: " + name + ": stopped at the time limit of " +
                                       std::to_string(config.program_timeout_seconds) + " s\n");
    set_page(res, 504);
    return false;
  }
  if (result.signal != 0) {
    write_file_append(program_log,
                      "server: " + name + ": ended by signal " + std::to_string(result.signal) + "\n");
    set_page(res, 500);
    return false;
  }
  std::string output;
  std::optional<ProgramReply> reply;
  if (read_file(output_file, output)) reply = parse_program_output(output);
  // The exit code is only logged: a program that wrote a readable page has it delivered even when
  // it ended with an error code.
  if (!reply) {
    write_file_append(program_log, "server: " + name + ": no page in its output (exit code " +
                                       std::to_string(result.exit_code) + ")\n");
    set_page(res, 500);
    return false;
  }
  res.status = reply->status;
  // Adds and does not replace, so repeated headers such as several Set-Cookie lines all reach the
  // browser.
  for (auto &[k, v] : reply->headers) res.headers.emplace(k, v);
  res.set_content(std::move(reply->body), reply->content_type);
  return true;
}

PortalServer::PortalServer(ServerConfig config, Settings settings)
    : impl_(std::make_unique<Impl>(std::move(config), std::move(settings))) {
  impl_->setup();
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
PortalServer::~PortalServer() = default;

int PortalServer::bind() {
  int port = -1;
  // Port 0 lets the system choose, and the library returns the chosen number. A failed bind on a
  // fixed port leaves -1.
  if (impl_->config.port == 0)
    port = impl_->http.bind_to_any_port(impl_->config.listen_address);
  else if (impl_->http.bind_to_port(impl_->config.listen_address, impl_->config.port))
    port = impl_->config.port;
  // Needs the socket that binding has just opened; calling listen again on it only changes the
  // queue length.
  if (port > 0) impl_->http.lengthen_listen_queue();
  return port;
}

bool PortalServer::listen() { return impl_->http.listen_after_bind(); }
void PortalServer::stop() { impl_->http.stop(); }
const ServerConfig &PortalServer::config() const { return impl_->config; }

}  // namespace server
