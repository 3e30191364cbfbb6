// A test page program for the server tests. What it does depends on the name
// it was started under (the tests link it in as several programs):
//   wagesheet      hangs (the server must stop it at the time limit)
//   tallyview      writes nothing (no page)
//   batchsend      crashes
//   sheetwipe      answers with a redirect and two cookies, written by hand
//   statementview  answers as a standard CGI program: environment and input back
//   checkdrop      a trivial page through the page framework
//   anything else  a page through the page framework listing what it was given:
//                  working folder, settings path, the raw query line of the data
//                  file, slot 40 as the framework reads it, and every form field
//                  as CGIFIELD's list holds it (name and value in hex, so that
//                  every byte can be compared)
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "framework/end_request.h"
#include "framework/output.h"
#include "framework/process.h"
#include "framework/request.h"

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

// A line of the data file as the server wrote it, before any decoding.
std::string raw_line(const std::string &data_file, const std::string &key) {
  std::istringstream in(read_all(data_file));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + "=", 0) == 0) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line.substr(key.size() + 1);
    }
  return "(none)";
}

std::string environment_value(const char *name) {
  const char *v = std::getenv(name);
  return v ? v : "(none)";
}

int page(int argc, char **argv, const std::string &name, const std::string &cwd) {
  using namespace framework;
  CGIINIT();
  if (argc < 2) return 0;
  OutputPage &out = CGIFORM(argv[1]);
  if (name == "checkdrop") {
    PUT("ok");
    CLOSECGISESSION();
    return 0;
  }
  Process &p = P();
  out.write("\ncwd=" + cwd + "\n");
  out.write("settings=" + environment_value("PORTAL_SETTINGS") + "\n");
  out.write("query=" + raw_line(argv[1], "Query String") + "\n");
  out.write("slot40=" + p.VARARRAY[40] + "\n");
  out.write("data=" + std::string(argv[1]) + "\n");
  for (const FormField &f : p.AFIELDARRAY) out.write("field " + hex(f.name) + " " + hex(f.value) + "\n");
  out.write("first " + hex(CGIFIELD("plus")) + "\n");
  CLOSECGISESSION();
  return 0;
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
  if (name == "tallyview") return 0;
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
  if (name == "sheetwipe") {
    if (argc < 2) return 0;
    std::ofstream(raw_line(argv[1], "Output File"), std::ios::binary)
        << "Location: /exes/dlls26/gatehouse.dll?ABC\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\n\r\n";
    return 0;
  }
  framework::Process process;
  framework::ProcessScope scope(process);
  try {
    return page(argc, argv, name, cwd);
  } catch (const framework::EndRequest &end) {
    return end.exit_code;
  }
}
