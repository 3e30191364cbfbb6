// The installation's settings file, <root>/portal.conf: "key = value" lines.
// The server, the installation tool and the page programs read the same file;
// each takes the keys it knows and leaves the others alone.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace server {

class Settings {
 public:
  // Parses settings text. Blank lines and lines starting with '#' or ';' are
  // skipped; a line without '=' is ignored. Keys are matched ignoring case.
  static Settings parse(const std::string &text);
  // Reads the file; throws std::runtime_error when it cannot be read.
  static Settings load(const std::string &path);

  std::optional<std::string> get(const std::string &key) const;
  std::string get_or(const std::string &key, const std::string &fallback) const;
  // A whole non-negative number; throws std::runtime_error on anything else.
  long long number_or(const std::string &key, long long fallback) const;
  void set(const std::string &key, const std::string &value);

 private:
  std::map<std::string, std::string> values_;  // lower-case key -> value
};

// What the server takes from the settings, with its defaults filled in.
struct ServerConfig {
  std::string root;           // folder of portal.conf
  std::string settings_path;  // passed to every program as PORTAL_SETTINGS
  std::string web_root;       // <root>/www
  std::string exes_dir;       // <root>/exes (year folders dlls<yy> below it)
  std::string spool_dir;      // private request folders (default_spool_dir)
  std::string log_dir;        // <root>/logs
  std::string listen_address = "127.0.0.1";
  int port = 8080;
  // httplib serves each connection on a thread of its own while it is kept
  // alive, and a browser opens several: room for many more than the requests
  // that run programs at once.
  int threads = 256;
  int program_timeout_seconds = 120;
  std::size_t max_body_bytes = 8 * 1024 * 1024;
  std::size_t max_header_bytes = 16 * 1024;
  int keep_alive_timeout = 3;
  // A request's head must arrive whole within request_head_timeout seconds of its first
  // byte, its body within request_body_timeout seconds of the head's end.
  int request_head_timeout = 10;
  int request_body_timeout = 60;
  // Connections one client address may hold at once while three quarters of the
  // threads are in use (0: no cap; behind a proxy every client has the proxy's address).
  int max_connections_per_address = 32;
  std::string server_name;  // empty: the request's Host, when it is plain
  std::string server_port;  // empty: the port the request came in on
  std::string server_admin;
  std::string default_page = "velnor.htm";
};

ServerConfig server_config(const Settings &settings, const std::string &settings_path);

// Where request folders go without a spool_dir setting: a folder of this user
// and installation on /dev/shm, or <root>/spool where there is no /dev/shm.
std::string default_spool_dir(const std::string &root);

}  // namespace server
