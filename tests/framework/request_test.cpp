// Reading request profiles, content files and [Form External] files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/error.h"
#include "framework/files.h"
#include "framework/output.h"
#include "framework/process.h"
#include "framework/request.h"
#include "tests/harness/cgi_harness.h"

using namespace framework;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Flattens the list into plain pairs, so a comparison sees order, duplicates and the exact
// spelling of names, which look-ups by name would hide.
Fields fields_of(const FieldList& list) {
  Fields out;
  for (const FormField& f : list) out.emplace_back(f.name, f.value);
  return out;
}

// ---- the fixed decoding ----

struct DecodeCase {
  // Input and expected result of one call; both decoding tests below use the pair.
  const char* in;
  const char* out;
};

// Decoding is one pass from left to right that goes on behind the character it has just produced.
// In "%2526" the "%25" becomes "%", then "26" is copied as it stands, giving "%26"; a second pass
// would turn that into "&".
TEST(FormatMsgData, FixedListOnePassUpperCaseOnly) {
  // The short inputs "%", "%2" and "a%2" check an escape cut off by the end of the text, which
  // stays as it is. Bytes above 0x7F pass through unchanged.
  const DecodeCase cases[] = {
      {"A+B%2Bc%24", "A B+c$"},
      {"%2b%3D%3d", "%2b%3D%3d"},  // lower case and escapes outside the list stay
      {"%2526", "%26"},            // a produced "%" is not decoded again
      {"%252B", "%2B"},
      {"%2B%2B+", "++ "},
      {"%20%21%23%24%25%26%27%28%29%2B%2C%2F%5E%60%7E", " !#$%&'()+,/^`~"},
      {"%22%3C%3E%41%E9", "%22%3C%3E%41%E9"},
      {"100%", "100%"},
      {"%2", "%2"},
      {"%", "%"},
      {"%%25", "%%"},
      {"a%2", "a%2"},
      {"", ""},
      {"\xe9t\xe9+%7E", "\xe9t\xe9 ~"},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(FORMATMSGDATA(c.in), c.out) << c.in;
}

// The order of steps matters. The split comes before decoding, so "a%3Db=c" gives "c" and not
// "b=c". Trimming comes after decoding, so "k=%20v%20" gives "v". Spaces are trimmed but tabs are
// kept.
TEST(ParseIniVar, DecodedTextBehindFirstEqualsTrimmed) {
  const DecodeCase cases[] = {
      {"a= x ", "x"},       {"a", ""},          {"a=", ""},         {"a=   ", ""},    {"=v", "v"},
      {"a=b=c", "b=c"},     {"x+y=1+2", "1 2"}, {"k=%20v%20", "v"}, {"a%3Db=c", "c"}, {"k=[CGI]", "[CGI]"},
      {"k=\tv\t", "\tv\t"},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(PARSEINIVAR(c.in), c.out) << c.in;
}

// ---- profiles ----

struct ProfileCase {
  // Shown through SCOPED_TRACE when a check fails, to tell which table entry it was.
  const char* name;
  std::string text;
  std::map<int, std::string> slots;  // slots expected to be set; all others "NIL"
  // Expected form fields in the order of their lines, with repeated names kept apart.
  Fields fields;
  // No value means that the text holds no User-Agent line under [Extra Headers]; a "User Agent"
  // line under [CGI] does not count.
  std::optional<std::string> user_agent;
  // Expected return value of parse_profile: whether a form section was met, even one without
  // fields.
  bool form;
};

const std::string kCrlf = "\r\n";

// Each entry is one whole profile with its complete expected result. A new entry must list every
// slot it fills, because the test checks the others for "NIL".
std::vector<ProfileCase> profile_cases() {
  std::vector<ProfileCase> cases;
  cases.push_back({"sections separated by empty lines",
                   "[CGI]\r\nRequest Method=POST\r\nQuery String=a|b\r\n\r\n"
                   "[System]\r\nOutput File=/tmp/x.out\r\nContent File=/tmp/x.inp\r\n\r\n"
                   "[Form Literal]\r\nname=Ann\r\n\r\n",
                   {{2, "POST"}, {40, "a|b"}, {13, "/tmp/x.out"}, {14, "/tmp/x.inp"}},
                   {{"name", "Ann"}},
                   std::nullopt,
                   true});
  // A header line closes the section before it, and a section may occur twice: the second [CGI]
  // still fills slot 5. The cookie shows the split at the first "=", which leaves "c=1; d=2"
  // whole.
  cases.push_back({"sections without empty lines",
                   "[CGI]\r\nRequest Method=GET\r\n[System]\r\nOutput File=o\r\n"
                   "[Accept]\r\ntext/html=Yes\r\n[Extra Headers]\r\nCookie=c=1; d=2\r\n"
                   "[Form Literal]\r\nx=1\r\n[CGI]\r\nServer Name=srv\r\n",
                   {{2, "GET"}, {13, "o"}, {28, "Yes"}, {50, "c=1; d=2"}, {5, "srv"}},
                   {{"x", "1"}},
                   std::nullopt,
                   true});
  // "request method" leaves slot 2 at "NIL" although its section is recognised, and of the two
  // cookie lines only the one spelled "Cookie" reaches slot 50.
  cases.push_back({"section names ignore case, keys do not",
                   "[cgi]\r\nrequest method=GET\r\nServer Port=80\r\n"
                   "[EXTRA headers]\r\ncookie=no\r\nCookie=yes\r\n[form LITERAL]\r\nA=1\r\n",
                   {{6, "80"}, {50, "yes"}},
                   {{"A", "1"}},
                   std::nullopt,
                   true});
  // Slot numbers do not follow the order of the keys: "Remote Address" goes to 9 but "Remote Host"
  // to 58. Programs address slots by number, so a changed mapping would hand them another value
  // without any error.
  cases.push_back({"every key of every section reaches its slot",
                   "[CGI]\r\nRequest Protocol=HTTP/1.1\r\nExecutable Path=/exes/dlls24/p.dll\r\n"
                   "Server Software=s\r\nServer Admin=a\r\nCGI Version=CGI/1.3a (Win)\r\n"
                   "Remote Address=10.0.0.1\r\nRemote Host=h\r\nContent Type=t\r\n"
                   "Content Length=12\r\nRequest Keep-Alive=No\r\nDocument Root=/r\r\n"
                   "User Agent=UA\r\nReferer=http://r/\r\nAuthenticated Username=u\r\n"
                   "Authentication Method=Basic\r\nAuthentication Realm=re\r\nNT Username=n\r\n"
                   "[System]\r\nGMT Offset=-18000\r\nDebug Mode=No\r\n"
                   "[Accept]\r\naudio/basic=Yes\r\nwww/mime=Yes\r\napplication/msword=Yes\r\n"
                   "application/vnd.ms-excel=Yes\r\n"
                   "[Extra Headers]\r\nx-Serial-Number=1\r\nFrom=f\r\nPragma=no-cache\r\n"
                   "Accept-Language=en\r\nHost=h:1\r\nUA-pixels=1\r\nUA-color=2\r\nUA-OS=3\r\n"
                   "UA-CPU=4\r\nExtension=e\r\n",
                   {{1, "HTTP/1.1"},
                    {3, "/exes/dlls24/p.dll"},
                    {4, "s"},
                    {7, "a"},
                    {8, "CGI/1.3a (Win)"},
                    {9, "10.0.0.1"},
                    {58, "h"},
                    {10, "t"},
                    {11, "12"},
                    {41, "No"},
                    {42, "/r"},
                    {34, "UA"},
                    {37, "http://r/"},
                    {53, "u"},
                    {55, "Basic"},
                    {56, "re"},
                    {57, "n"},
                    {52, "-18000"},
                    {12, "No"},
                    {15, "Yes"},
                    {33, "Yes"},
                    {44, "Yes"},
                    {43, "Yes"},
                    {35, "1"},
                    {36, "f"},
                    {38, "no-cache"},
                    {39, "en"},
                    {45, "h:1"},
                    {46, "1"},
                    {47, "2"},
                    {48, "3"},
                    {49, "4"},
                    {51, "e"}},
                   {},
                   std::nullopt,
                   false});
  // Searching the text for a key would find "Cookie=1" inside the referer, or "Query String=3"
  // behind "X-". Slots 40 and 50 must stay "NIL" here.
  cases.push_back({"a key must be the text before '=': key texts inside values fill nothing",
                   "[CGI]\r\nReferer=http://x/?Cookie=1&Query String=2\r\n"
                   "Server Name=Remote Address\r\nX-Query String=3\r\n"
                   "[Extra Headers]\r\nX-Cookie=evil\r\n",
                   {{37, "http://x/?Cookie=1&Query String=2"}, {5, "Remote Address"}},
                   {},
                   std::nullopt,
                   false});
  // A key line without "=" and one with only spaces behind it both give an empty text, so "NIL" is
  // left to mean that the key had no line.
  cases.push_back({"absent and empty values",
                   "[CGI]\r\nRequest Method=\r\nQuery String\r\n[System]\r\nDebug Mode= \r\n",
                   {{2, ""}, {40, ""}, {12, ""}},
                   {},
                   std::nullopt,
                   false});
  // Repeats are treated in two ways: slot 5 is overwritten by the later line, while the form list
  // keeps "k", "K" and "k" as three entries.
  cases.push_back({"duplicate fields all kept, a repeated slot key takes the last line",
                   "[CGI]\r\nServer Name=one\r\nServer Name=two\r\n"
                   "[Form Literal]\r\nk=1\r\nK=2\r\nk=3\r\n",
                   {{5, "two"}},
                   {{"k", "1"}, {"K", "2"}, {"k", "3"}},
                   std::nullopt,
                   true});
  // A header needs the bracket at both ends of the line. "[d=1" only opens one and "f=x]" only
  // closes one, so both are ordinary fields.
  cases.push_back({"values holding '[' or '=' never start a section",
                   "[Form Literal]\r\na=[CGI]\r\nb=x=y\r\nc=[Form External]\r\n"
                   "[d=1\r\ne=mid[CGI]dle\r\nf=x]\r\n",
                   {},
                   {{"a", "[CGI]"},
                    {"b", "x=y"},
                    {"c", "[Form External]"},
                    {"[d", "1"},
                    {"e", "mid[CGI]dle"},
                    {"f", "x]"}},
                   std::nullopt,
                   true});
  // Name and value follow different rules. The name " b  " loses only its trailing spaces, and
  // "c%20d+e" is not decoded. The value "%20v+w%2B" is decoded to " v w+" and then trimmed to "v
  // w+".
  cases.push_back({"form line rules: raw names trimmed right, values decoded and trimmed",
                   "[Form Literal]\r\nname=\r\nflag\r\na= x \r\n b  = y\r\n"
                   "c%20d+e=%20v+w%2B\r\nimg.x=12\r\nimg.y=7\r\n",
                   {},
                   {{"name", ""},
                    {"flag", ""},
                    {"a", "x"},
                    {" b", "y"},
                    {"c%20d+e", "v w+"},
                    {"img.x", "12"},
                    {"img.y", "7"}},
                   std::nullopt,
                   true});
  // A key counts only inside its own section: "Request Method=GET" under [Other] leaves slot 2 at
  // "NIL".
  cases.push_back({"sections not read: [Form Huge], [Form File] and unknown ones",
                   "[Form Huge]\r\nbig=1 2\r\n[Form File]\r\nf=[x] y\r\n[Other]\r\n"
                   "Request Method=GET\r\n[Form Literal]\r\nok=1\r\n",
                   {},
                   {{"ok", "1"}},
                   std::nullopt,
                   true});
  // "Server Port=1" and "b=2" each follow an empty line and belong to no section, so slot 6 stays
  // "NIL" and the form has one field.
  cases.push_back({"an empty line ends a section; lines up to the next header are skipped",
                   "[CGI]\r\nServer Name=s\r\n\r\nServer Port=1\r\n   \r\n[Form Literal]\r\n"
                   "a=1\r\n\r\nb=2\r\n",
                   {{5, "s"}},
                   {{"a", "1"}},
                   std::nullopt,
                   true});
  // The byte 0x8D before a line feed belongs to the line end and is dropped from the value, so the
  // port is "8". The zero byte is joined on as a std::string because a literal converted from a C
  // string would end there; "c=3" behind it is not read.
  cases.push_back({"line ends: CRLF, LF alone, soft line break; a zero byte ends the text",
                   "[CGI]\nServer Name=lf\nServer Port=8\x8d\n[Form Literal]\r\na=1\x8d\nb=2" +
                       std::string(1, '\0') + "\r\nc=3\r\n",
                   {{5, "lf"}, {6, "8"}},
                   {{"a", "1"}, {"b", "2"}},
                   std::nullopt,
                   true});
  // A space before "[CGI]" spoils the header, while spaces behind it do not. Only the last header
  // here opens a section, so "Server Name=no" is lost and port 9 is read.
  cases.push_back({"text before the first header and headers off line start are ignored",
                   "garbage=1\r\nRequest Method=GET\r\n [CGI]\r\nServer Name=no\r\n"
                   "x[CGI]\r\n[CGI]  \r\nServer Port=9\r\n",
                   {{6, "9"}},
                   {},
                   std::nullopt,
                   false});
  // The two agent lines go to different places: the one from [CGI] fills slot 34, the one from
  // [Extra Headers] sets user_agent. The latter key is matched in any case, unlike the other keys.
  cases.push_back({"User-Agent of the extra headers, in any case, is the browser",
                   "[CGI]\r\nUser Agent=from-cgi\r\n[Extra Headers]\r\nuser-agent=Mozilla/5.0 "
                   "Firefox/115.0\r\n",
                   {{34, "from-cgi"}},
                   {},
                   "Mozilla/5.0 Firefox/115.0",
                   false});
  // The result tells that the section was present, not that it had fields.
  cases.push_back({"an empty form section still counts as one",
                   "[CGI]\r\nServer Name=s\r\n\r\n[Form Literal]\r\n\r\n",
                   {{5, "s"}},
                   {},
                   std::nullopt,
                   true});
  // Control bytes and lines with "=" outside a section must leave the request untouched.
  cases.push_back({"no sections at all",
                   "just some text\r\nwith=equals\r\n\x01\x02\xff\r\n",
                   {},
                   {},
                   std::nullopt,
                   false});
  cases.push_back({"empty text", "", {}, {}, std::nullopt, false});
  return cases;
}

TEST(ParseProfile, TableOfProfiles) {
  for (const ProfileCase& c : profile_cases()) {
    SCOPED_TRACE(c.name);
    RequestData data;
    EXPECT_EQ(parse_profile(c.text, data), c.form);
    // Walks the whole array and not just the expected slots, so a value that lands in a wrong slot
    // fails too.
    for (int n = 1; n <= VarArray::kSize; ++n) {
      auto it = c.slots.find(n);
      EXPECT_EQ(data.vars[n], it == c.slots.end() ? std::string(kNil) : it->second) << "slot " << n;
    }
    EXPECT_EQ(fields_of(data.fields), c.fields);
    EXPECT_EQ(data.user_agent, c.user_agent);
  }
}

// The cookie stands behind the 6000 fields, so finding it proves that reading went on to the end
// of the text.
TEST(ParseProfile, ProfileAbove64000BytesIsReadWhole) {
  std::string text = "[CGI]\r\nRequest Method=POST\r\n\r\n[Form Literal]\r\n";
  const int kFields = 6000;
  // Each value depends on its index, for example HOURS2=14.25, so a field that was lost or shifted
  // shows up in the look-ups below.
  for (int i = 0; i < kFields; ++i)
    text += "HOURS" + std::to_string(i) + "=" + std::to_string(i * 7) + ".25\r\n";
  text += "\r\n[Extra Headers]\r\nCookie=last\r\n";
  // Guards the premise: should the generated text shrink, the test stops here instead of passing
  // without testing a long profile.
  ASSERT_GT(text.size(), 100000u);
  RequestData data;
  ASSERT_TRUE(parse_profile(text, data));
  ASSERT_EQ(data.fields.size(), static_cast<size_t>(kFields));
  EXPECT_EQ(data.fields.get("hours0"), "0.25");
  EXPECT_EQ(data.fields.get("HOURS5999"), std::to_string(5999 * 7) + ".25");
  EXPECT_EQ(data.vars[slot::kCookie], "last");
}

TEST(FieldList, LookupIgnoresCaseFirstWinsMissingIsNil) {
  FieldList f;
  f.add("Name", "first");
  f.add("NAME", "second");
  EXPECT_EQ(f.get("name"), "first");
  EXPECT_EQ(f.get("NAME"), "first");
  // get() answers a missing name with the text "NIL", while find() gives a null pointer and so can
  // tell a missing field from one whose value is "NIL".
  EXPECT_EQ(f.get("x"), "NIL");
  EXPECT_EQ(f.find("x"), nullptr);
  f.add("x", "late");  // fields added after a look-up are found too
  EXPECT_EQ(f.get("X"), "late");
  // The look-ups must work in the new list after the move, and the old one must not answer from
  // leftover look-up data.
  FieldList moved = std::move(f);
  EXPECT_EQ(moved.get("name"), "first");
  EXPECT_EQ(f.get("name"), "NIL");  // NOLINT: a moved-from list is empty
}

// Indexes count from 1, and both neighbours of the range, 0 and 101, raise an engine::RtError
// instead of touching other memory.
TEST(VarArray, SlotsOneToHundredStartAsNil) {
  VarArray v;
  EXPECT_EQ(v[1], "NIL");
  EXPECT_EQ(v[100], "NIL");
  v[59] = "mine";  // a program may keep a value of its own in a free slot
  EXPECT_EQ(v[59], "mine");
  EXPECT_THROW(v[0], engine::RtError);
  EXPECT_THROW(v[101], engine::RtError);
}

// ---- content files ----

struct ContentCase {
  // Label for the failure trace; the other two members are the file's bytes and the fields
  // expected from them in order.
  const char* name;
  std::string text;
  Fields fields;
};

// Line ends differ from those of a profile: here a carriage return, or 0x8D, ends a line and a
// line feed alone does not. Text without such an end is dropped, so "b=2" behind the last one is
// lost.
TEST(ParseContent, LinesEndedByCarriageReturnsUpToTheFirstEmptyOne) {
  // Pairs are cut at "&" before values are decoded, which lets "x%26y" become "x&y" in one field.
  // "%41" is not in the fixed list and stays. An empty pair, as in "flag&&x=", still adds a field
  // with an empty name and value.
  const ContentCase cases[] = {
      {"one posted line", "a=1&b=2\r\n", {{"a", "1"}, {"b", "2"}}},
      {"without a line end nothing is read", "a=1&b=2", {}},
      {"text after the last line end is not read", "a=1\r\nb=2", {{"a", "1"}}},
      {"stops at the first empty line", "a=1\r\nb=2\r\n\r\nc=3\r\n", {{"a", "1"}, {"b", "2"}}},
      {"a carriage return alone ends a line", "a=1\rb=2\r", {{"a", "1"}, {"b", "2"}}},
      {"soft line break", "a=1\x8d\nb=2\r\n", {{"a", "1"}, {"b", "2"}}},
      {"names raw, values decoded", "a+b=%41+x%26y\r\n", {{"a+b", "%41 x&y"}}},
      {"pairs without '=' and empty pairs", "flag&&x=\r\n", {{"flag", ""}, {"", ""}, {"x", ""}}},
      {"a line feed alone is not a line end", "a=1\nb=2\n", {}},
      {"a zero byte ends the text", std::string("a=1\r\n") + '\0' + "b=2\r\n", {{"a", "1"}}},
  };
  for (const ContentCase& c : cases) {
    SCOPED_TRACE(c.name);
    FieldList f;
    parse_content(c.text, f);
    EXPECT_EQ(fields_of(f), c.fields);
  }
}

// ---- files: externals, content fallback, missing data file ----

TEST(FormExternal, ValuesOnlyFromTheRequestFolderRawAndWhole) {
  // The first folder is the one the policy will allow; the second holds a file that must stay out
  // of reach.
  harness::TempDir dir("ext");
  harness::TempDir other("ext-other");
  // Spaces at both ends, "+", "%20", line breaks and a zero byte are all things that the decoding
  // of literal values or the line reading would change or cut. An external value must keep them.
  std::string raw = " a+b%20 \r\nline two\r\n";
  raw += '\0';
  raw += "tail";
  dir.write("v1.val", raw);
  dir.write("rel.val", "relative");
  std::string outside = other.write("secret.val", "secret");
  // The link itself lies in the request folder but its target does not, so a check of the path's
  // text alone would let it through.
  ASSERT_EQ(::symlink(outside.c_str(), dir.file("link.val").c_str()), 0);
  ::mkdir(dir.file("sub").c_str(), 0700);
  dir.write("sub/deep.val", "deep");
  // Twice the limit of 1000 bytes set below.
  dir.write("big.val", std::string(2000, 'x'));

  // Each line is name=path, a space and a number. The number may exceed the file's size: "raw"
  // states 27 for 25 bytes and is still read whole. The "dotdot" path begins with the allowed
  // folder but climbs out of it.
  std::string text =
      "[Form External]\r\n"
      "raw=" +
      dir.file("v1.val") +
      " 27\r\n"
      "rel=rel.val 8\r\n"
      "deep=" +
      dir.file("sub/deep.val") +
      " 4\r\n"
      "outside=" +
      outside +
      " 6\r\n"
      "link=" +
      dir.file("link.val") +
      " 6\r\n"
      "dotdot=" +
      dir.path() + "/../" + other.path().substr(other.path().rfind('/') + 1) +
      "/secret.val 6\r\n"
      "etc=/etc/passwd 100\r\n"
      "missing=" +
      dir.file("nope.val") +
      " 1\r\n"
      "big=" +
      dir.file("big.val") +
      " 2000\r\n"
      "folder=" +
      dir.path() +
      " 0\r\n"
      "noname\r\n";
  RequestData data;
  ExternalPolicy policy;
  // Relative paths such as "rel.val" are found in this folder, which is not the working folder of
  // the test.
  policy.folder = dir.path();
  policy.max_bytes = 1000;
  EXPECT_TRUE(parse_profile(text, data, policy));
  // Refused and unreadable entries add no field at all, not even an empty one, so a look-up of
  // them would give "NIL".
  EXPECT_EQ(fields_of(data.fields), (Fields{{"raw", raw}, {"rel", "relative"}, {"deep", "deep"}}));

  RequestData refused;  // without a request folder nothing external is read
  parse_profile(text, refused);
  EXPECT_TRUE(refused.fields.empty());
}

// Gives each test an empty working folder. The order of the members matters: in_ needs the path of
// dir_, and being destroyed first it leaves the folder before that is removed.
class InFreshFolder : public ::testing::Test {
 protected:
  harness::TempDir dir_{"fw"};
  harness::InFolder in_{dir_.path()};
};

TEST_F(InFreshFolder, ContentFileReadOnlyWithoutAFormSection) {
  // Request files lie apart from the working folder, so they are named by full path.
  harness::TempDir req("req");
  std::string content = req.write("c.inp", "a=1&b=x+y\r\n");
  std::string profile = "[System]\r\nContent File=" + content + "\r\n";
  RequestData data = read_request(req.write("p.ini", profile));
  EXPECT_EQ(fields_of(data.fields), (Fields{{"a", "1"}, {"b", "x y"}}));

  // The same content file is named again, but the form section takes its place: neither "a" nor
  // "b" appears.
  data = read_request(req.write("p2.ini", profile + "[Form Literal]\r\nz=9\r\n"));
  EXPECT_EQ(fields_of(data.fields), (Fields{{"z", "9"}}));

  // A content file that does not exist gives an empty form and no error.
  data = read_request(req.write("p3.ini", "[System]\r\nContent File=" + req.file("none") + "\r\n"));
  EXPECT_TRUE(data.fields.empty());
}

TEST_F(InFreshFolder, ContentFileAbove64000BytesIsReadWhole) {
  harness::TempDir req("req");
  std::string line;
  // Builds one single line "f0=v0&f1=v1&..." whose last pair is f8999=v8999; looking that one up
  // proves that the end was read.
  for (int i = 0; i < 9000; ++i) line += (i ? "&f" : "f") + std::to_string(i) + "=v" + std::to_string(i);
  ASSERT_GT(line.size(), 64000u);
  std::string content = req.write("c.inp", line + "\r\n");
  RequestData data = read_request(req.write("p.ini", "[System]\r\nContent File=" + content + "\r\n"));
  ASSERT_EQ(data.fields.size(), 9000u);
  EXPECT_EQ(data.fields.get("f8999"), "v8999");
}

TEST_F(InFreshFolder, MissingDataFileReadsAsEmptyAndWritesNothing) {
  Process process;
  // Ties the functions called without an object, such as CGIINIT and PUT, to this process; their
  // effects are then checked on it.
  ProcessScope scope(process);
  process.use_settings(Settings());
  CGIINIT();
  OutputPage& page = CGIFORM(dir_.file("no-such.ini"));
  EXPECT_FALSE(page.is_open());
  // Output to a page that did not open must vanish silently; the check of the folder at the end
  // would reveal a stray file.
  PUT("dropped");
  EXPECT_EQ(CGIFIELD("x"), "NIL");
  for (int n = 1; n <= 100; ++n) EXPECT_EQ(process.VARARRAY[n], "NIL");
  // The missing agent reads as one space, unlike the slots and fields, which read as "NIL".
  EXPECT_EQ(process.YUSERAGENT, " ");
  CLOSECGISESSION();
  // No file named "NIL" (or anything else) appears in the working folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(InFreshFolder, CgiFormFillsTheProcessAndStartsThePage) {
  harness::TempDir req("req");
  std::string out = req.file("page.out");
  // Starting the page must replace this text; the comparison with the whole file below would show
  // any remainder.
  req.write("page.out", "old content that must go");
  std::string profile = "[CGI]\r\nRequest Method=POST\r\n[System]\r\nOutput File=" + out +
                        "\r\n[Extra Headers]\r\nUser-Agent=Mozilla Firefox\r\n"
                        "[Form Literal]\r\nxxUname=ANN\r\nhcompany=A_%26_B\r\n";
  Process process;
  ProcessScope scope(process);
  Settings s;
  s.set("banner1", "Line one");
  process.use_settings(s);
  EXPECT_TRUE(CGIINIT());
  OutputPage& page = CGIFORM(req.write("p.ini", profile));
  // CGIFORM hands back the page owned by the process, not a copy.
  EXPECT_EQ(&page, &process.NHOUT);
  EXPECT_EQ(CGIFIELD("XXUNAME"), "ANN");
  EXPECT_EQ(CGIFIELD("hcompany"), "A_&_B");
  EXPECT_EQ(process.VARARRAY[2], "POST");
  EXPECT_EQ(process.YUSERAGENT, "Mozilla Firefox");
  PUT("body");
  CLOSECGISESSION();
  // Read only after the session is closed, when the page has been written out.
  std::optional<std::string> written = read_whole_file(out);
  ASSERT_TRUE(written);
  // The page starts with the HTTP header and the banner from the settings. PUT adds a space behind
  // its text, hence "body ".
  EXPECT_EQ(*written, std::string(kHttpHeader) + banner_text(s) + "body ");

  // A second request in the same process starts from fresh names.
  CGIINIT();
  // Without the reset in CGIINIT, values of one request would show up in the next.
  EXPECT_EQ(CGIFIELD("xxUname"), "NIL");
  EXPECT_EQ(process.VARARRAY[2], "NIL");
}

// VARINIT does not reset anything: the slot from the first text is still there after the second.
// Its result refers to the text just given, true only for the one with a form section.
TEST(VarInit, AddsToTheCurrentNames) {
  Process process;
  ProcessScope scope(process);
  CGIINIT();
  EXPECT_FALSE(VARINIT("[CGI]\r\nServer Name=a\r\n"));
  EXPECT_TRUE(VARINIT("[Form Literal]\r\nf=1\r\n"));
  EXPECT_EQ(process.VARARRAY[5], "a");
  EXPECT_EQ(CGIFIELD("F"), "1");
}

}  // namespace
