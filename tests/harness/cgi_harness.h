// Test harness for page programs: it plays the web server's part of a Windows CGI
// request. It writes the request profile (the CGI data file), the content file and any
// [Form External] value files into a fresh private folder, runs the program with the
// profile's path as its only argument, and hands back what the program wrote into the
// output file (header and body split at the first blank line), its exit status and
// what it wrote to standard error.
//
//   harness::CgiRequest req;
//   req.method = "POST";
//   req.form = {{"xxUname", "ANN"}, {"haddendum", "ABC"}};
//   harness::CgiResult r = harness::run_cgi(program, req);
//   EXPECT_EQ(r.header, "Content-type: text/html");
//   EXPECT_NE(r.body.find("..."), std::string::npos);
//
// Form values are written by the web server's own rules (server/profile.h), so that the
// framework's fixed decoding gives back exactly the value given here: "%" becomes %25,
// "+" becomes %2B, everything else stays; a value holding a control character or a
// blank at either end, or longer than 254 bytes once encoded, goes to [Form External]
// as a file of its own.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace harness {

// A fresh folder (mode 0700) under the system's temporary folder, removed with all
// its content when the object goes.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "cgi");
  ~TempDir();
  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&&) = delete;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
  // Writes `content` to `name` inside the folder; returns its path.
  std::string write(std::string_view name, std::string_view content) const;
  // Leaves the folder on disk (to look at after a failure).
  void keep() { keep_ = true; }

 private:
  std::string path_;
  bool keep_ = false;
};

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Field {
  std::string name;
  std::string value;
  bool external = false;  // send through [Form External] even when not needed
};

struct CgiRequest {
  std::string method = "GET";
  std::string query;        // the query string as it came in the URL
  std::vector<Field> form;  // [Form Literal] / [Form External]
  std::string cookie;       // the Cookie header, "" for none
  std::string user_agent;   // User-Agent ([CGI] and [Extra Headers]), "" for none
  std::string remote_address = "127.0.0.1";
  std::string executable_path = "/exes/dlls24/test.dll";
  Pairs cgi;      // more [CGI] lines (a key given here replaces the default)
  Pairs headers;  // more [Extra Headers] lines
  Pairs accept = {{"text/html", "Yes"}, {"*/*", "Yes"}};
  // The content file's bytes. By default a POST gets the browser's urlencoded body of
  // `form` (no line end, as browsers send it).
  std::optional<std::string> content;
  // false: the form goes only into the content file, one CR-ended line of name=value
  // pairs ("%", "+" and "&" encoded), and the profile has no form section.
  bool form_sections = true;
  bool blank_lines = true;  // an empty line after each section
  bool output_file = true;  // false: the profile names no output file
  std::string extra;        // raw text appended to the profile
};

// What write_request() put on disk.
struct WrittenRequest {
  std::string data_file;
  std::string output_file;
  std::string content_file;  // "" when none
};

// Writes the profile and its files for `req` into `folder`.
WrittenRequest write_request(const CgiRequest& req, const std::string& folder);

struct RunOptions {
  std::string working_dir;  // "" : a fresh empty folder for this run
  // Environment changes over the test's own environment; nullopt removes a variable.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::chrono::milliseconds time_limit{10000};
  // Arguments instead of the profile's path (for example none at all).
  std::optional<std::vector<std::string>> args;
  bool keep_folders = false;  // leave the request and working folders on disk
};

struct ProcessResult {
  int exit_status = -1;  // exit code; 128 + signal number when killed by a signal
  int term_signal = 0;
  bool timed_out = false;  // killed at the time limit
  std::string stdout_text;
  std::string stderr_text;
};

struct CgiResult : ProcessResult {
  bool output_exists = false;
  std::string output;          // the whole output file
  std::string header;          // up to the first blank line
  std::string body;            // after it
  std::string request_folder;  // only meaningful with keep_folders
  std::string working_dir;
  // The value of one header line ("Content-type"), ignoring the name's case; "" if absent.
  std::string header_value(std::string_view name) const;
};

// Runs `program` with `args` (without waiting past the time limit).
ProcessResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const RunOptions& options = {});

// Writes `req` into a fresh folder and runs `program` on it.
CgiResult run_cgi(const std::string& program, const CgiRequest& req, const RunOptions& options = {});

// Runs `program` on a hand-written profile (hostile or malformed input). In the profile
// "$DIR" stands for the request folder and "$OUT" for the output file's path there,
// which is read back afterwards.
CgiResult run_profile(const std::string& program, std::string_view profile, const RunOptions& options = {});

// Header and body of an output file, split at the first blank line.
void split_output(std::string_view output, std::string* header, std::string* body);

// How a form value is written into a [Form Literal] line, and when it must go to
// [Form External] instead: the server's rules.
std::string encode_literal_value(std::string_view value);
bool needs_external(std::string_view value);

// Makes `folder` the working folder for its lifetime (tests of readers that look in
// the working folder).
class InFolder {
 public:
  explicit InFolder(const std::string& folder);
  ~InFolder();
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::string previous_;
};

}  // namespace harness
