// The parts of the server that need no network: form decoding, the data
// file, the program's reply.
#include <gtest/gtest.h>

#include "server/profile.h"
#include "server/reply.h"

namespace server {
namespace {

TEST(Form, DecodesUrlencodedBody) {
  // The body is cut at & and = before escapes are decoded, so %3D and %26 in d come out as data
  // and don't split it again. The empty piece in && yields no field, which leaves six.
  auto f = decode_form("a=1+2&b=%2B%25&c&&d=x%3Dy%26z&e=%zz%4&f=");
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[0].name, "a");
  // A bare + means a blank, while an escaped %2B stays a plus, so the + must be turned into a
  // blank before the escapes are decoded.
  EXPECT_EQ(f[0].value, "1 2");
  EXPECT_EQ(f[1].value, "+%");
  // A name without = still counts as a field, with an empty value.
  EXPECT_EQ(f[2].name, "c");
  EXPECT_EQ(f[2].value, "");
  EXPECT_EQ(f[3].value, "x=y&z");
  EXPECT_EQ(f[4].value, "%zz%4");  // malformed escapes stay
  EXPECT_EQ(f[5].name, "f");
  EXPECT_EQ(f[5].value, "");
}

// A value stays in the data file only if it survives there as one line: no blank at either end, no
// control characters, and at most 254 bytes once encoded. Only % and + are escaped, so the
// program's single decoding gives back what was posted: %2526 is written as %252526 and read as
// %2526.
TEST(Form, LiteralEncodingAndWhereValuesGo) {
  struct Case {
    std::string value, literal;
    bool external;
  } cases[] = {
      {"a+b", "a%2Bb", false},
      {"100%", "100%25", false},
      {"%2526", "%252526", false},
      {"x=y&z", "x=y&z", false},
      {"caf\xe9 [CGI]", "caf\xe9 [CGI]", false},
      {"", "", false},
      {" lead", "", true},
      {"trail ", "", true},
      {"two\r\nlines", "", true},
      {"tab\there", "", true},
      {std::string(254, 'x'), std::string(254, 'x'), false},
      {std::string(255, 'x'), "", true},
      {std::string(100, '%'), "", true},  // 300 bytes once encoded
  };
  for (const auto &c : cases) {
    EXPECT_EQ(needs_external(c.value), c.external) << c.value;
    // The empty literal in the external rows is only a filler and is not compared.
    if (!c.external) {
      EXPECT_EQ(encode_literal(c.value), c.literal);
    }
  }
  // A name becomes the key of a line, so it may not hold a = or a line break, nor look like a
  // section heading.
  EXPECT_TRUE(usable_field_name("hcompany"));
  EXPECT_TRUE(usable_field_name("lemployer.x"));
  EXPECT_FALSE(usable_field_name("a=b"));
  EXPECT_FALSE(usable_field_name("[CGI]"));
  EXPECT_FALSE(usable_field_name("a\nb"));
}

TEST(Profile, SectionsAndKeys) {
  CgiRequest r;
  r.method = "POST";
  r.executable_path = "/exes/dlls26/gatehouse.dll";
  // The query goes into the file undecoded, with its %2B and + as they came; decoding is left to
  // the program.
  r.query_string = "ABC|x%2B|y+z";
  r.server_name = "portal.example";
  r.server_port = "8080";
  r.remote_address = "127.0.0.1";
  r.document_root = "/srv/www";
  r.content_type = "application/x-www-form-urlencoded";
  r.content_length = 12;
  // The headers mix cases to be handled: two cookies that differ in case and are joined with "; ",
  // an Accept list with and without q values, and a line break inside a value, which is removed so
  // that the rest can't pass for a line of its own.
  r.headers = {{"Accept", "text/html,image/gif;q=0.9, */*;q=0.8"},
               {"cookie", "a=1"},
               {"Cookie", "b=2"},
               {"User-Agent", "Mozilla/5.0 (X11)"},
               {"Referer", "http://portal.example/velnor.htm"},
               {"ua-cpu", "x86"},
               {"Authorization", "Basic c2VjcmV0"},
               {"REMOTE_ADDR", "127.0.0.1"},
               {"X-Odd", "one\r\ntwo"}};
  // The values are already encoded here. A field with a path is written as that path and its
  // length, the others as literals.
  std::vector<ProfileField> fields = {
      {"a", "1%2B2", "", 0}, {"big", "", "/spool/r1/field1.txt", 300}, {"b", "x", "", 0}};
  std::string p = build_profile(r, {"/spool/r1/output.txt", "/spool/r1/content.txt"}, fields, true);

  // Each piece is searched for by itself, so only the order inside a piece is checked. The last
  // one shows that [Form Literal] is opened again after an external field, which keeps the fields
  // in posted order: a, big, b.
  for (const char *want : {
           "[CGI]\r\nRequest Protocol=HTTP/1.1\r\nRequest Method=POST\r\n",
           "Executable Path=/exes/dlls26/gatehouse.dll\r\n",
           "Server Name=portal.example\r\nServer Port=8080\r\n",
           "Remote Address=127.0.0.1\r\n",
           "Content Type=application/x-www-form-urlencoded\r\nContent Length=12\r\n",
           "Query String=ABC|x%2B|y+z\r\n",
           "User Agent=Mozilla/5.0 (X11)\r\n",
           "Referer=http://portal.example/velnor.htm\r\n",
           "\r\n\r\n[System]\r\n",
           "Output File=/spool/r1/output.txt\r\nContent File=/spool/r1/content.txt\r\n",
           "\r\n\r\n[Accept]\r\ntext/html=Yes\r\nimage/gif=q=0.9\r\n*/*=q=0.8\r\n",
           "[Extra Headers]\r\n",
           "Cookie=a=1; b=2\r\n",
           "User-Agent=Mozilla/5.0 (X11)\r\n",
           "UA-CPU=x86\r\n",
           "X-Odd=onetwo\r\n",
           "\r\n\r\n[Form Literal]\r\na=1%2B2\r\n",
           "\r\n\r\n[Form External]\r\nbig=/spool/r1/field1.txt 300\r\n"
           "\r\n[Form Literal]\r\nb=x\r\n",
       })
    EXPECT_NE(p.find(want), std::string::npos) << want << "\n--- in ---\n" << p;
  // Credentials and the HTTP library's own entries never reach a program.
  EXPECT_EQ(p.find("Authorization"), std::string::npos);
  // The header's value is searched for too, in case it turned up under another key.
  EXPECT_EQ(p.find("c2VjcmV0"), std::string::npos);
  EXPECT_EQ(p.find("REMOTE_ADDR"), std::string::npos);

  // A GET has no form sections, so nothing tells the program there was a form.
  r.method = "GET";
  // The request still has its content type and length from the POST above, yet no form section may
  // appear.
  std::string g = build_profile(r, {"/o", ""}, {}, false);
  EXPECT_EQ(g.find("[Form"), std::string::npos);
  EXPECT_EQ(g.find("Content File"), std::string::npos);
}

TEST(Reply, HeaderParsing) {
  // Only the first blank line ends the header; the second one belongs to the body.
  auto r = parse_program_output("Content-type: text/html\r\n\r\n\r\n<!-- banner -->\r\n<P>x</P>");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->content_type, "text/html; charset=windows-1252");
  EXPECT_EQ(r->body, "\r\n<!-- banner -->\r\n<P>x</P>");

  // Without a Status line, a Location makes the reply a 302. Bare line feeds are accepted, and
  // both cookies are kept, in order.
  r = parse_program_output("Location: /exes/dlls26/gatehouse.dll\nSet-Cookie: a=1\nSet-Cookie: b=2\n\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 302);
  ASSERT_EQ(r->headers.size(), 3u);
  EXPECT_EQ(r->headers[0].second, "/exes/dlls26/gatehouse.dll");
  EXPECT_EQ(r->headers[2].second, "b=2");

  // The stated length of 9999 doesn't fit the four-byte body, so passing it on would leave the
  // browser waiting for more.
  r = parse_program_output(
      "Status: 404 Not Found\r\nContent-Type: application/pdf\r\n"
      "Content-Length: 9999\r\nConnection: close\r\n\r\n%PDF");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(r->content_type, "application/pdf");
  EXPECT_TRUE(r->headers.empty());  // framing stays the server's
  EXPECT_EQ(r->body, "%PDF");

  r = parse_program_output("Content-Type: text/html; charset=utf-8\n\nx");
  EXPECT_EQ(r->content_type, "text/html; charset=utf-8");

  // No reply comes back for empty output, a missing header, a status that isn't a number or a
  // header name with a blank in it.
  EXPECT_FALSE(parse_program_output(""));
  EXPECT_FALSE(parse_program_output("<HTML>no header</HTML>"));
  EXPECT_FALSE(parse_program_output("Status: abc\r\n\r\n"));
  EXPECT_FALSE(parse_program_output("Bad Name: x\r\n\r\n"));
}

}  // namespace
}  // namespace server
