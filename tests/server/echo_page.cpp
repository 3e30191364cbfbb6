// A test page program for the server tests. What it does depends on the name
// it was started under (the tests link it in as several programs):
//   wagesheet      hangs (the server must stop it at the time limit)
//   tallyview      writes nothing (no page)
//   batchsend      crashes
//   statementview  answers as a standard CGI program: environment and input back
//   checkdrop      answers with only a blank line after a plain header (a trivial page)
//   anything else  a Windows CGI page listing what it was given: working folder,
//                  settings path, the raw query line, and every form field
//                  (name and value in hex, so that every byte can be compared)
//
// The form fields are read from the data file the way the portal's programs
// read them: [Form Literal] values decoded with the fixed escape list and
// trimmed; [Form External] values read raw from their files.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string read_all(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string hex(const std::string &s) {
  static const char d[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

std::string trim(const std::string &s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The programs' fixed escape list, one pass, upper case only.
std::string fixed_decoding(const std::string &s) {
  static const char *from[] = {"%20", "%21", "%23", "%24", "%25", "%26", "%27", "%28",
                               "%29", "%2B", "%2C", "%2F", "%5E", "%60", "%7E"};
  static const char to[] = {' ', '!', '#', '$', '%', '&', '\'', '(', ')', '+', ',', '/', '^', '`', '~'};
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
      continue;
    }
    bool done = false;
    if (s[i] == '%') {
      for (int k = 0; k < 15; ++k)
        if (s.compare(i, 3, from[k]) == 0) {
          out += to[k];
          i += 2;
          done = true;
          break;
        }
    }
    if (!done) out += s[i];
  }
  return out;
}

struct Profile {
  std::vector<std::pair<std::string, std::string>> fields;
  std::string output_file, query_line;
};

Profile read_profile(const std::string &path) {
  Profile p;
  std::istringstream in(read_all(path));
  std::string line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']' && line.find('=') == std::string::npos) {
      section = line;
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    if (section == "[System]" && key == "Output File") p.output_file = line.substr(eq + 1);
    if (section == "[CGI]" && key == "Query String") p.query_line = line.substr(eq + 1);
    if (section == "[Form Literal]") p.fields.emplace_back(key, trim(fixed_decoding(line.substr(eq + 1))));
    if (section == "[Form External]") {
      std::string v = trim(fixed_decoding(line.substr(eq + 1)));
      p.fields.emplace_back(key, read_all(v.substr(0, v.find(' '))));
    }
  }
  return p;
}

std::string environment_value(const char *name) {
  const char *v = std::getenv(name);
  return v ? v : "(none)";
}

}  // namespace

int main(int argc, char **argv) {
  std::string self = argv[0];
  std::string name = self.substr(self.rfind('/') + 1);
  char cwd[4096] = "";
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;

  if (name == "wagesheet") {
    std::this_thread::sleep_for(std::chrono::hours(1));
    return 0;
  }
  if (name == "batchsend") std::abort();
  if (name == "statementview") {
    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::cout << "Content-Type: text/plain\nSet-Cookie: xcYear=26; Path=/\n\n"
              << "cwd=" << cwd << "\n"
              << "query=" << environment_value("QUERY_STRING") << "\n"
              << "method=" << environment_value("REQUEST_METHOD") << "\n"
              << "cookie=" << environment_value("HTTP_COOKIE") << "\n"
              << "length=" << environment_value("CONTENT_LENGTH") << "\n"
              << "settings=" << environment_value("PORTAL_SETTINGS") << "\n"
              << "input=" << input;
    return 0;
  }
  if (argc < 2) return 0;
  Profile p = read_profile(argv[1]);
  if (name == "tallyview") return 0;
  std::ofstream out(p.output_file, std::ios::binary);
  if (name == "checkdrop") {
    out << "Content-type: text/html\r\n\r\n\r\n<P>ok</P>";
    return 0;
  }
  out << "Content-type: text/plain\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\n\r\n";
  out << "cwd=" << cwd << "\n";
  out << "settings=" << environment_value("PORTAL_SETTINGS") << "\n";
  out << "query=" << p.query_line << "\n";
  out << "data=" << argv[1] << "\n";
  for (const auto &[n, v] : p.fields) out << "field " << hex(n) << " " << hex(v) << "\n";
  return 0;
}
