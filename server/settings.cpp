#include "server/settings.h"

#include "server/text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace server {
namespace {

std::string trim(std::string_view s) { return std::string(trim_view(s)); }

}  // namespace

Settings Settings::parse(const std::string &text) {
  Settings s;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::string t = trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    s.values_[lower(trim(t.substr(0, eq)))] = trim(t.substr(eq + 1));
  }
  return s;
}

Settings Settings::load(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read settings file " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return parse(text.str());
}

std::optional<std::string> Settings::get(const std::string &key) const {
  auto it = values_.find(lower(key));
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::string Settings::get_or(const std::string &key, const std::string &fallback) const {
  auto v = get(key);
  return v && !v->empty() ? *v : fallback;
}

long long Settings::number_or(const std::string &key, long long fallback) const {
  auto v = get(key);
  if (!v || v->empty()) return fallback;
  for (char c : *v)
    if (!std::isdigit(static_cast<unsigned char>(c)))
      throw std::runtime_error("setting " + key + " must be a whole number, not \"" + *v + "\"");
  return std::stoll(*v);
}

void Settings::set(const std::string &key, const std::string &value) { values_[lower(key)] = value; }

std::string default_spool_dir(const std::string &root) {
  // Request files live for a few milliseconds: on a memory file system their
  // creation and removal cost a tenth of what a journalled disk costs, and
  // parallel requests do not queue behind the journal. One folder per user
  // and installation.
  struct stat st {};
  if (stat("/dev/shm", &st) != 0 || !S_ISDIR(st.st_mode)) return root + "/spool";
  uint32_t h = 2166136261u;  // FNV-1a of the installation folder
  for (unsigned char ch : root) h = (h ^ ch) * 16777619u;
  char name[64];
  std::snprintf(name, sizeof name, "/dev/shm/portal-spool-%u-%08x", static_cast<unsigned>(geteuid()), h);
  return name;
}

ServerConfig server_config(const Settings &s, const std::string &settings_path) {
  namespace fs = std::filesystem;
  ServerConfig c;
  c.settings_path = fs::absolute(settings_path).lexically_normal().string();
  c.root = fs::path(c.settings_path).parent_path().string();
  auto folder = [&](const char *key, const char *dflt) {
    fs::path p = s.get_or(key, dflt);
    if (p.is_relative()) p = fs::path(c.root) / p;
    return p.lexically_normal().string();
  };
  c.web_root = folder("web_root", "www");
  c.exes_dir = folder("exes_dir", "exes");
  c.spool_dir = s.get("spool_dir") && !s.get("spool_dir")->empty() ? folder("spool_dir", "spool")
                                                                   : default_spool_dir(c.root);
  c.log_dir = folder("log_dir", "logs");
  c.listen_address = s.get_or("listen_address", c.listen_address);
  c.port = static_cast<int>(s.number_or("port", c.port));
  c.threads = static_cast<int>(s.number_or("threads", c.threads));
  c.program_timeout_seconds = static_cast<int>(s.number_or("program_timeout", c.program_timeout_seconds));
  c.max_body_bytes = static_cast<std::size_t>(s.number_or("max_body_bytes", c.max_body_bytes));
  c.max_header_bytes = static_cast<std::size_t>(s.number_or("max_header_bytes", c.max_header_bytes));
  c.keep_alive_timeout = static_cast<int>(s.number_or("keep_alive_timeout", c.keep_alive_timeout));
  c.request_head_timeout = static_cast<int>(s.number_or("request_head_timeout", c.request_head_timeout));
  c.request_body_timeout = static_cast<int>(s.number_or("request_body_timeout", c.request_body_timeout));
  c.max_connections_per_address =
      static_cast<int>(s.number_or("max_connections_per_address", c.max_connections_per_address));
  c.server_name = s.get_or("server_name", "");
  c.server_port = s.get_or("server_port", "");
  c.server_admin = s.get_or("server_admin", "");
  c.default_page = s.get_or("default_page", c.default_page);
  if (c.threads < 1) c.threads = 1;
  if (c.request_head_timeout < 1) c.request_head_timeout = 1;
  if (c.request_body_timeout < 1) c.request_body_timeout = 1;
  return c;
}

}  // namespace server
