// The CGI harness, proved end to end on the echo page: what a test puts into a request
// is what the page program reads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framework/files.h"
#include "framework/output.h"
#include "framework/settings.h"
#include "tests/harness/cgi_harness.h"

namespace {

const std::string kEcho = CGI_ECHO_PATH;

// Turns each "%" with two characters after it into the byte they spell in hex, so "a%7Cb" gives
// "a|b". A "%" too near the end for two digits is copied as it stands, and so is "+". Non-hex
// digits make std::stoi throw, which fails the running test.
std::string url_decode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// What the echo page wrote back.
struct Echo {
  std::map<int, std::string> slots;
  std::vector<std::pair<std::string, std::string>> fields;
  std::map<std::string, std::string> settings;
  std::string user_agent;
  std::string working_dir;
};

// Reads the page's records, each ended by <BR>, as kind, bar, first part and an optional second
// part. Splitting comes before decoding, so an encoded bar or "<BR>" inside a value can't cut a
// record short.
Echo parse_echo(const std::string& body) {
  Echo e;
  // The records start after the last banner line. Without a banner both searches give npos and
  // reading starts at 0; the 5 added below is the length of "-->" and its line end.
  size_t pos = body.find("-->\r\n", body.rfind("<!-- ****"));
  pos = pos == std::string::npos ? 0 : pos + 5;
  while (pos < body.size()) {
    size_t br = body.find("<BR>", pos);
    // Text after the last <BR> is not a record and is dropped.
    if (br == std::string::npos) break;
    std::string item = body.substr(pos, br - pos);
    pos = br + 4;
    size_t bar1 = item.find('|');
    size_t bar2 = item.find('|', bar1 + 1);
    std::string kind = item.substr(0, bar1);
    // For "F|plain|x" the bars are at 1 and 7, so the name is 7 - 1 - 1 = 5 characters from
    // position 2. With no second bar, as in a "U" record, the count is npos and the part runs to
    // the end.
    std::string a = url_decode(item.substr(bar1 + 1, bar2 == std::string::npos ? bar2 : bar2 - bar1 - 1));
    std::string b = bar2 == std::string::npos ? "" : url_decode(item.substr(bar2 + 1));
    if (kind == "S") e.slots[std::stoi(a)] = b;
    if (kind == "F") e.fields.emplace_back(a, b);
    if (kind == "C") e.settings[a] = b;
    if (kind == "U") e.user_agent = a;
    if (kind == "W") e.working_dir = a;
  }
  return e;
}

TEST(Harness, FormValuesComeBackExactly) {
  std::string control_bytes;
  for (int c = 1; c < 32; ++c) control_bytes += static_cast<char>(c);
  // "nul" gives its length explicitly, since a plain literal would stop at the zero byte. "limit"
  // and "long" sit on either side of the 254-byte bound.
  const std::vector<std::pair<std::string, std::string>> values = {
      {"plain", "Ann Smith"},
      {"plus", "a+b"},
      {"percent", "100% of %2B and %2526"},
      {"equals", "x=y=z"},
      {"bracket", "[Form Literal]"},
      {"amp", "a&b&c"},
      {"escapes", "%20%21%7E+"},
      {"high", "Jos\xe9 M\xfcller \x80\xff"},
      {"empty", ""},
      {"crlf", "line one\r\nline two\r\n"},
      {"controls", control_bytes},
      {"nul", std::string("a\0b", 3)},
      {"long", std::string(255, 'L')},
      {"limit", std::string(254, 'l')},
      {"blanks inside", "a  b"},
      {"hours.x", "12"},
  };
  harness::CgiRequest req;
  req.method = "POST";
  for (const auto& [name, value] : values) req.form.push_back({name, value});
  // A repeated name must come back as a second field, neither merged with the first nor replacing
  // it.
  req.form.push_back({"plain", "second of the same name"});
  harness::CgiResult r = harness::run_cgi(kEcho, req);
  ASSERT_EQ(r.exit_status, 0) << r.stderr_text;
  Echo e = parse_echo(r.body);
  std::vector<std::pair<std::string, std::string>> expected = values;
  expected.emplace_back("plain", "second of the same name");
  // Literal fields come first, then the external ones, each group in request order.
  std::vector<std::pair<std::string, std::string>> literal, external;
  // By the server's rules "crlf", "controls", "nul" and "long" go external, so the second "plain",
  // though added last, is expected ahead of them.
  for (const auto& f : expected) (harness::needs_external(f.second) ? external : literal).push_back(f);
  literal.insert(literal.end(), external.begin(), external.end());
  EXPECT_EQ(e.fields, literal);
}

TEST(Harness, BlankEndsAndLengthsChooseTheExternalRoadAsTheServerDoes) {
  harness::CgiRequest req;
  // 200 percent signs are within the limit as given but become 600 bytes as "%25", so the encoded
  // length has to decide. "y" needs no file and gets one through its flag alone.
  req.form = {
      {"padded", "  x  "}, {"encoded past 254", std::string(200, '%')}, {"forced", "y", /*external=*/true}};
  harness::TempDir dir("road");
  harness::WrittenRequest w = harness::write_request(req, dir.path());
  std::string profile = *framework::read_whole_file(w.data_file);
  EXPECT_NE(profile.find("[Form External]\r\npadded="), std::string::npos);
  // The value written for an external field begins with the path of its file, here inside the
  // request folder.
  EXPECT_NE(profile.find("encoded past 254=" + dir.path()), std::string::npos);
  Echo e = parse_echo(harness::run_cgi(kEcho, req).body);
  EXPECT_EQ(e.fields,
            (std::vector<std::pair<std::string, std::string>>{
                {"padded", "  x  "}, {"encoded past 254", std::string(200, '%')}, {"forced", "y"}}));
}

TEST(Harness, RequestVariablesHeaderAndBanner) {
  harness::CgiRequest req;
  req.method = "GET";
  req.query = "ANN|proof|1|ABC|A_B_C";
  req.cookie = "state=1; other=2";
  req.user_agent = "Mozilla/5.0 (X11; Linux x86_64; rv:115.0) Gecko/20100101 Firefox/115.0";
  req.remote_address = "10.1.2.3";
  req.headers = {{"Accept-Language", "en-US"}};
  harness::CgiResult r = harness::run_cgi(kEcho, req);
  ASSERT_EQ(r.exit_status, 0);
  ASSERT_TRUE(r.output_exists);
  EXPECT_EQ(r.header, "Content-type: text/html");
  EXPECT_EQ(r.header_value("content-type"), "text/html");
  EXPECT_EQ(r.output.substr(0, r.output.find("<!--")), "Content-type: text/html\r\n\r\n\r\n");
  // The body keeps the line end that follows the blank line: 2 bytes, then 73 * 8 = 584 of banner.
  // The banner is that of default settings, so this run must not pick up a settings file that
  // changes it.
  EXPECT_EQ(r.body.substr(0, 2 + 73 * 8), "\r\n" + framework::banner_text(framework::Settings()));
  Echo e = parse_echo(r.body);
  EXPECT_EQ(e.slots[2], "GET");
  EXPECT_EQ(e.slots[3], "/exes/dlls24/test.dll");
  EXPECT_EQ(e.slots[5], "localhost");
  EXPECT_EQ(e.slots[9], "10.1.2.3");
  // Compares path text; the request folder need not exist any more, as keep_folders is off.
  EXPECT_EQ(e.slots[13], r.request_folder + "/cgi.out");
  EXPECT_EQ(e.slots[34], req.user_agent);
  EXPECT_EQ(e.slots[39], "en-US");
  EXPECT_EQ(e.slots[40], "ANN|proof|1|ABC|A_B_C");
  EXPECT_EQ(e.slots[50], "state=1; other=2");
  // Absence is tested with count(), because [] would insert an empty entry and hide the
  // difference.
  EXPECT_EQ(e.slots.count(14), 0u);  // a GET without a body has no content file
  EXPECT_EQ(e.user_agent, req.user_agent);
  EXPECT_TRUE(e.fields.empty());
}

TEST(Harness, ProfileWithoutEmptyLinesAndContentFileFallback) {
  harness::CgiRequest req;
  req.method = "POST";
  req.blank_lines = false;
  req.form_sections = false;
  // "&", "+" and "%" have a meaning in a urlencoded line, so this value comes back whole if both
  // sides encode and decode them.
  req.form = {{"a", "1"}, {"b", "x&y+z%"}};
  Echo e = parse_echo(harness::run_cgi(kEcho, req).body);
  EXPECT_EQ(e.fields, (std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"b", "x&y+z%"}}));
  EXPECT_EQ(e.slots[2], "POST");
  EXPECT_EQ(e.slots.count(14), 1u);
}

TEST(Harness, APostFarAbove64000BytesArrivesWhole) {
  harness::CgiRequest req;
  req.method = "POST";
  // Names, "=" and values alone come to 82,780 bytes, before any line ends or separators.
  for (int i = 0; i < 5000; ++i) req.form.push_back({"HOURS" + std::to_string(i), std::to_string(i) + ".50"});
  req.cookie = "after=the form";
  harness::CgiResult r = harness::run_cgi(kEcho, req);
  Echo e = parse_echo(r.body);
  ASSERT_EQ(e.fields.size(), 5000u);
  EXPECT_EQ(e.fields.back(), (std::pair<std::string, std::string>{"HOURS4999", "4999.50"}));
  EXPECT_EQ(e.slots[50], "after=the form");
}

TEST(Harness, NoArgumentNoDataFileNoOutputFile) {
  harness::TempDir work("work");
  harness::RunOptions opts;
  opts.working_dir = work.path();

  // An engaged but empty list means no arguments at all; nullopt, restored by reset() below, means
  // the profile's path.
  opts.args = std::vector<std::string>{};
  harness::CgiResult none = harness::run_cgi(kEcho, {}, opts);
  EXPECT_EQ(none.exit_status, 0);
  EXPECT_FALSE(none.output_exists);
  EXPECT_EQ(none.stdout_text, "");

  opts.args = std::vector<std::string>{work.file("missing.ini")};
  harness::CgiResult missing = harness::run_cgi(kEcho, {}, opts);
  EXPECT_EQ(missing.exit_status, 0);
  EXPECT_FALSE(missing.output_exists);

  opts.args.reset();
  harness::CgiRequest req;
  req.output_file = false;
  harness::CgiResult no_output = harness::run_cgi(kEcho, req, opts);
  EXPECT_EQ(no_output.exit_status, 0);
  EXPECT_FALSE(no_output.output_exists);
  // All three runs shared this working folder, so the check covers each of them.
  EXPECT_TRUE(std::filesystem::is_empty(work.path()));  // no stray "NIL" file
}

TEST(Harness, WorkingFolderSettingsAndDebugTrace) {
  harness::TempDir install("install");
  ::mkdir(install.file("exes").c_str(), 0700);
  ::mkdir(install.file("exes/dlls24").c_str(), 0700);
  install.write("portal.conf", "banner1 = Bureau Web Payroll\nsupport_name = Bureau Help\ndebug = on\n");
  harness::RunOptions opts;
  // The program starts two levels below portal.conf, and must find it from there.
  opts.working_dir = install.file("exes/dlls24");
  // A PORTAL_SETTINGS inherited from the test's own environment would take the place of the
  // installation's file.
  opts.env = {{"PORTAL_SETTINGS", std::nullopt}};
  harness::CgiRequest req;
  req.form = {{"echo_setting", "support_name"}, {"echo_debug", "trace line"}};
  harness::CgiResult r = harness::run_cgi(kEcho, req, opts);
  Echo e = parse_echo(r.body);
  // Both sides are resolved first, as the temporary folder may be reached through a symbolic link.
  EXPECT_EQ(std::filesystem::canonical(e.working_dir), std::filesystem::canonical(opts.working_dir));
  EXPECT_EQ(e.settings["support_name"], "Bureau Help");
  EXPECT_NE(r.body.find("<!-- Bureau Web Payroll "), std::string::npos);
  EXPECT_EQ(r.stderr_text, "trace line\n");

  // The server's PORTAL_SETTINGS wins; there debugging is off.
  std::string conf = install.write("other.conf", "support_name = Elsewhere\n");
  opts.env = {{"PORTAL_SETTINGS", conf}};
  r = harness::run_cgi(kEcho, req, opts);
  e = parse_echo(r.body);
  EXPECT_EQ(e.settings["support_name"], "Elsewhere");
  EXPECT_EQ(r.stderr_text, "");
}

TEST(Harness, ExitStatusAndTimeLimit) {
  harness::CgiRequest req;
  req.form = {{"echo_exit", "3"}};
  EXPECT_EQ(harness::run_cgi(kEcho, req).exit_status, 3);

  harness::RunOptions opts;
  // Far below the 5 seconds of sleep, so the run has to end by the kill.
  opts.time_limit = std::chrono::milliseconds(200);
  harness::ProcessResult slow = harness::run_program("/bin/sleep", {"5"}, opts);
  EXPECT_TRUE(slow.timed_out);
  EXPECT_EQ(slow.term_signal, SIGKILL);
}

TEST(Harness, HostileProfilesNeverCrashThePage) {
  std::string junk;
  // 7919 is odd, so any 256 steps in a row yield each byte value once: 0, 239, 222 and so on. The
  // junk thus holds zero bytes, line ends and brackets, and is the same in each run.
  for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 7919) % 256);
  const std::string profiles[] = {
      junk,
      "[System]\r\nOutput File=$OUT\r\n" + junk,
      "[System]\r\nOutput File=$OUT\r\n[Form Literal]\r\n" + std::string(300000, 'A') + "\r\n",
      "[System]\r\nOutput File=$OUT\r\n[Form External]\r\nx=/etc/passwd 10\r\ny=$DIR/../x 1\r\n",
      "[[[[]]]]\r\n[\r\n]\r\n=\r\n[System]\r\nOutput File=$OUT\r\n[Form Literal]\r\n=\r\n==\r\n",
  };
  for (const std::string& p : profiles) {
    harness::CgiResult r = harness::run_profile(kEcho, p);
    EXPECT_EQ(r.exit_status, 0) << r.stderr_text;
    EXPECT_EQ(r.term_signal, 0);
  }
  // The profile at index 3 names external files outside its request folder; it runs again here for
  // its body.
  harness::CgiResult r = harness::run_profile(kEcho, profiles[3]);
  EXPECT_EQ(parse_echo(r.body).fields.size(), 0u);  // nothing read from outside the folder
}

TEST(Harness, RefusesWhatAProfileCannotCarry) {
  harness::TempDir dir("bad");
  harness::CgiRequest req;
  // Values may hold "=", so a name may not: "a=b=1" would read back as "a" with the value "b=1".
  req.form = {{"a=b", "1"}};
  EXPECT_THROW(harness::write_request(req, dir.path()), std::invalid_argument);
  // With the bad name gone, the next refusal can come from the query alone, whose line end would
  // start a new profile line.
  req.form.clear();
  req.query = "a\r\nb";
  EXPECT_THROW(harness::write_request(req, dir.path()), std::invalid_argument);
}

}  // namespace
