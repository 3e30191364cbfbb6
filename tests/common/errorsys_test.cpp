// The error handler: the message, its masking and lines, the error page, the log, the
// absorbed errors and the guard against an error inside the error page.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/error.h"
#include "framework/end_request.h"
#include "framework/errorsys.h"
#include "framework/files.h"
#include "framework/output.h"
#include "framework/process.h"
#include "framework/request.h"
#include "tests/harness/cgi_harness.h"

using namespace framework;
using engine::RtError;

namespace {

// The search resumes one character after each hit, so overlapping matches count too.
size_t count(const std::string& s, std::string_view what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// The last argument is the system's error code, which the message shows as DOS Error 2; the
// handler tests depend on it, because the same open error with code 32 is absorbed.
RtError open_error(const std::string& file) {
  return RtError("DBFCDX", engine::EG_OPEN, engine::SUB_OPEN, "Open error", file, "USE", 2);
}

TEST(ErrorMessage, BuiltFromTheErrorsFieldsAndTrace) {
  // The innermost routine stands first, and the message lists the calls in that same order.
  std::vector<CallSite> trace = {{"OPEN_FILES", 120}, {"MAIN", 14}};
  EXPECT_EQ(error_message(open_error("/data/DATA24/ABC_MAST.dbf"), trace),
            "Error DBFCDX/1001  Open error: /data/DATA24/ABC_MAST.dbf (DOS Error 2) "
            "\r\nCalled from OPEN_FILES ( 120 )  \r\n"
            "\r\nCalled from MAIN ( 14 )  \r\n");

  struct Case {
    RtError error;
    ErrorVariant variant;
    std::string want;
  } cases[] = {
      {RtError("", engine::EG_ARG, 0, "Argument error", "", "SUBSTR", 0, engine::Severity::Warning),
       ErrorVariant::Inner,
       "Warning ???"
       "/???  Argument error: SUBSTR"},
      {RtError("BASE", engine::EG_NOVAR, 1003, "", "", "", 0), ErrorVariant::Inner, "Error BASE/1003"},
      {open_error("/data/DATA24/ABC_MAST.dbf"), ErrorVariant::Hub,
       "Error! DBFCDX/1001  Open error: ABC_MAST.dbf (DOS Error 2) "},
  };
  for (const Case& c : cases) EXPECT_EQ(error_message(c.error, {}, c.variant), c.want);
}

TEST(ErrorMessage, MaskingRenamesTablesAndDropsTwoFolderLevels) {
  struct Case {
    // out is the masked text with the first two folder levels dropped, hub the text with its path
    // kept. The renaming is the same in both: /srv/portal/data/DATA24 becomes /data/DATA24 in the
    // first and stays whole in the second.
    std::string in, out, hub;
  } cases[] = {
      // The driver name holds "DBF": only upper-case "DBF" is renamed.
      {"Error DBFCDX/1001  Open error: /data/DATA24/ABC_MAST.dbf",
       "Error DATCDX/1001  Open error: /ABC_MAST.dbf",
       "Error DATCDX/1001  Open error: /data/DATA24/ABC_MAST.dbf"},
      {"Error DBFCDX/1001  Open error: /data/DATA24/ABC_MAST.DBF",
       "Error DATCDX/1001  Open error: /ABC_MAST.DAT",
       "Error DATCDX/1001  Open error: /data/DATA24/ABC_MAST.DAT"},
      // Without "DBF" anywhere the lower-case form is renamed.
      {"Error BASE/1003  No table: /srv/portal/data/DATA24/abc_mast.dbf",
       "Error BASE/1003  No table: /data/DATA24/abc_mast.DAT",
       "Error BASE/1003  No table: /srv/portal/data/DATA24/abc_mast.DAT"},
      // A path with fewer levels keeps its file name; no path, nothing dropped.
      {"Error BASE/1003  No table: /abc_mast.dbf", "Error BASE/1003  No table: /abc_mast.DAT",
       "Error BASE/1003  No table: /abc_mast.DAT"},
      {"Error BASE/5  Zero divide", "Error BASE/5  Zero divide", "Error BASE/5  Zero divide"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mask_message(c.in), c.out) << c.in;
    EXPECT_EQ(mask_message(c.in, false), c.hub) << c.in;
  }
}

TEST(ErrorMessage, LinesSplitAtLineEndsAndStars) {
  // Each star is a separator like a line end, so two in a row give an empty line between them, and
  // a line end at the very end leaves an empty last line.
  EXPECT_EQ(message_lines("a\r\nb*c**d\r\n"), (std::vector<std::string>{"a", "b", "c", "", "d", ""}));
  EXPECT_EQ(message_lines("one"), std::vector<std::string>{"one"});
}

ErrorPageInput page_input(std::string message) {
  ErrorPageInput in;
  in.message = std::move(message);
  in.server = "payroll.example";
  in.program = "/exes/dlls24/wagesheet.dll";
  in.date = "05/06/24";
  in.time = "13:14:15";
  in.support_name = "Payroll Support Team";
  in.support_address = "help@example.com";
  return in;
}

// This text has to match the page's style attribute to the letter, spaces included. A width of 0
// stands for a layer without one, as in the demo sign-in's form.
std::string layer_at(int left, int top, int width) {
  std::string s = "left:" + std::to_string(left) + "px; top:" + std::to_string(top) + "px;";
  if (width) s += " width:" + std::to_string(width) + "px;";
  return s;
}

TEST(ErrorPage, TwelveLinesFillTenThenASecondColumn) {
  std::string msg;
  for (int i = 1; i <= 12; ++i) msg += (i > 1 ? "\r\n" : "") + ("line" + std::to_string(i));
  OutputPage page;
  page.open_memory();
  // The callback writes the banner into the page itself, which lets the test check that it comes
  // after the body tag.
  write_error_page(page, page_input(msg), [](OutputPage& p) { p.write("<!--banner-->"); });
  const std::string& t = page.text();
  EXPECT_EQ(t.rfind("Content-type: text/html\r\n\r\n\r\n", 0), 0u);
  EXPECT_NE(t.find("<TITLE>PROGRAM EROR!</TITLE>"), std::string::npos);
  EXPECT_LT(t.find("<BODY>"), t.find("<!--banner-->"));
  for (int i = 0; i < 10; ++i) {
    // The first column goes down in steps of 20 from 340, so the tenth line stands at 520.
    size_t at = t.find(layer_at(10, 340 + 20 * i, 600));
    ASSERT_NE(at, std::string::npos) << i;
    // The < after the number keeps line1 from being found in line10, and the search starts at the
    // layer so that text and position are checked together.
    EXPECT_NE(t.find("line" + std::to_string(i + 1) + "<", at), std::string::npos);
  }
  EXPECT_NE(
      t.find(layer_at(620, 340, 800) + " z-index:7\"><FONT face=\"arial narrow\" color=\"black\"><B>line11"),
      std::string::npos);
  EXPECT_NE(
      t.find(layer_at(620, 360, 800) + " z-index:7\"><FONT face=\"arial narrow\" color=\"black\"><B>line12"),
      std::string::npos);
  // An eleventh line in the first column would stand at 340 + 200 = 540; it must have moved to the
  // second column instead.
  EXPECT_EQ(t.find(layer_at(10, 540, 600)), std::string::npos);
  EXPECT_NE(t.find("Server: payroll.example"), std::string::npos);
  EXPECT_NE(t.find("Calling Program: /exes/dlls24/wagesheet.dll"), std::string::npos);
  EXPECT_NE(t.find("Date of Error (Server Date): 05/06/24"), std::string::npos);
  EXPECT_NE(t.find("Time of Error (Server Time): 13:14:15"), std::string::npos);
  EXPECT_NE(t.find(layer_at(10, 594, 800)), std::string::npos);
  EXPECT_NE(t.find("mailto:help@example.com>Payroll Support Team"), std::string::npos);
  // Four layers for server, program, date and time, one for each of the twelve message lines, and
  // one for the support line.
  EXPECT_EQ(count(t, "id=\"DBproblem\""), 4u + 12u + 1u);
  EXPECT_TRUE(t.ends_with("</BODY>\r\n</HTML>\r\n"));
}

TEST(ErrorPage, MessageIsMaskedAndEscaped) {
  // The file name holds markup characters, so one message shows both steps: the folders go and the
  // driver name changes, and what is left is escaped.
  ErrorPageInput in = page_input("Error DBFCDX/1001  Open error: /data/DATA24/<b>&.dbf");
  // The flag decides, not the text: the server name is still filled in, but the page says Unknown.
  in.server_known = false;
  OutputPage page;
  page.open_memory();
  write_error_page(page, in, {});
  EXPECT_NE(page.text().find("Error DATCDX/1001  Open error: /&lt;b&gt;&amp;.dbf"), std::string::npos);
  EXPECT_EQ(page.text().find("<b>&"), std::string::npos);
  EXPECT_NE(page.text().find("Server: Unknown"), std::string::npos);

  // The demo sign-in's form: the picture, its own positions, no widths.
  in.variant = ErrorVariant::DemoSignIn;
  // Opening again starts an empty page. Without that the widths of the first page would still be
  // there for the last check of this test.
  page.open_memory();
  write_error_page(page, in, {});
  EXPECT_NE(page.text().find("left:43px; top:147px"), std::string::npos);
  EXPECT_NE(page.text().find("/htms/error_clasic.jpg"), std::string::npos);
  EXPECT_NE(page.text().find(layer_at(100, 220, 0) + " z-index"), std::string::npos);
  EXPECT_NE(page.text().find(layer_at(225, 594, 0) + " z-index"), std::string::npos);
  EXPECT_EQ(page.text().find("width:"), std::string::npos);
}

TEST(ErrorLog, NewestFirstBoundedAndSharedByConcurrentWriters) {
  harness::TempDir dir("errlog");
  std::string log = dir.file("QVERROR.LOG");
  // Every entry begins with a line starting with ---, the mark by which whole entries can be told
  // apart.
  ASSERT_TRUE(prepend_to_log(log, "--- one\r\nfirst\r\n"));
  ASSERT_TRUE(prepend_to_log(log, "--- two\r\nsecond\r\n"));
  EXPECT_EQ(*read_whole_file(log), "--- two\r\nsecond\r\n--- one\r\nfirst\r\n");

  // Past the bound the oldest entries go, whole.
  for (int i = 0; i < 50; ++i)
    prepend_to_log(log, "--- e" + std::to_string(i) + "\r\n" + std::string(40, 'x') + "\r\n", 300);
  // The later entries are 9 + 42 = 51 bytes, so five of them (255) fit into 300 and a sixth (306)
  // does not.
  std::string t = *read_whole_file(log);
  EXPECT_LE(t.size(), 300u);
  EXPECT_EQ(t.rfind("--- e49\r\n", 0), 0u);
  // The log ends with a complete entry line, so the cut fell between entries.
  EXPECT_TRUE(t.ends_with(std::string(40, 'x') + "\r\n"));

  // Several processes at once lose no entry.
  std::string shared = dir.file("shared.log");
  std::vector<pid_t> kids;
  for (int k = 0; k < 4; ++k) {
    pid_t pid = fork();
    if (pid == 0) {
      for (int i = 0; i < 25; ++i) prepend_to_log(shared, "--- p" + std::to_string(k) + "\r\n");
      // The child must leave with _exit: an ordinary return would go on with the remaining tests
      // and run the destructors of objects the parent still uses.
      _exit(0);
    }
    kids.push_back(pid);
  }
  // All the writers have to be finished before the log is read and counted.
  for (pid_t pid : kids) waitpid(pid, nullptr, 0);
  // Four processes with 25 entries each; one overwritten update would make the count smaller.
  EXPECT_EQ(count(*read_whole_file(shared), "--- p"), 100u);
}

// A process of its own for the handler, with a page in memory and hooks that record.
class Handler : public ::testing::Test {
 protected:
  // The scope makes process_ the current one, which the free functions such as ERRORSYS,
  // error_state and DEFERROR work on. It is therefore declared after process_ and ends before it.
  Handler() : scope_(process_), dir_("errsys") {
    Settings s;
    s.set(keys::kErrorLog, dir_.file("QVERROR.LOG"));
    s.set(framework::keys::kSupportAddress, "help@example.com");
    process_.use_settings(std::move(s));
    ERRORSYS();
    // The hooks are set after ERRORSYS has installed the handler, and they only record, so a test
    // can tell what the handler called and how often.
    ErrorHooks& h = error_state().hooks;
    h.banner = [this](OutputPage& p) {
      // Counted before the failure is thrown, so a banner that fails still shows as called.
      ++banners_;
      if (banner_fails_)
        throw RtError("DBFCDX", engine::EG_OPEN, engine::SUB_OPEN, "Open error", "PRTAX.dbf");
      p.write("<!--banner-->");
    };
    h.close_tables = [this] { ++closes_; };
    h.set_neterr = [this] { neterr_ = true; };
    process_.VARARRAY[slot::kOutputFile] = dir_.file("out.htm");
    process_.VARARRAY[slot::kServerName] = "payroll.example";
    process_.NHOUT.open_memory();
    // Output already written when the error comes: an absorbed error must leave it alone, and an
    // error page must replace it.
    process_.NHOUT.write("half a page");
    // Comes last, once the names and the page are in place: from here on an error gets a page. The
    // test of an error before the request shows the other case.
    error_request_started();
  }

  // Runs `f`, which must end the program; returns the page.
  template <class F>
  std::string ends(F f) {
    // The handler ends the program by throwing EndRequest, which is caught here so that the test
    // can go on and look at the page. An f that simply returns is a failure.
    try {
      f();
    } catch (const EndRequest& e) {
      EXPECT_EQ(e.exit_code, 0);
      return process_.NHOUT.text();
    }
    ADD_FAILURE() << "the program did not end";
    return {};
  }

  Process process_;
  ProcessScope scope_;
  harness::TempDir dir_;
  int banners_ = 0, closes_ = 0;
  bool banner_fails_ = false, neterr_ = false;
};

TEST_F(Handler, AbsorbedErrorsYieldDefaultsAndTheProgramGoesOn) {
  // A zero divide yields 0 and does not touch the network error flag, unlike the two cases below.
  engine::Value zero = DEFERROR(RtError("BASE", engine::EG_ZERODIV, 1340, "Zero divide", "", "/"));
  EXPECT_EQ(zero, engine::Value(engine::Decimal(0)));
  EXPECT_FALSE(neterr_);
  // Code 32 is what makes this open error an absorbed one; with code 2 the next test gets an error
  // page.
  engine::Value open =
      DEFERROR(RtError("DBFCDX", engine::EG_OPEN, engine::SUB_OPEN, "Open error", "ABC_CO.dbf", "USE", 32));
  EXPECT_EQ(open, engine::Value(false));
  EXPECT_TRUE(neterr_);
  // Cleared so that the append lock error has to set it again by itself.
  neterr_ = false;
  engine::Value append = DEFERROR(
      RtError("DBFCDX", engine::EG_APPENDLOCK, engine::SUB_APPENDLOCK, "Append lock failed", "weblog.dbf"));
  EXPECT_EQ(append, engine::Value(false));
  EXPECT_TRUE(neterr_);
  EXPECT_EQ(process_.NHOUT.text(), "half a page");
  EXPECT_EQ(closes_, 0);
  // Absorbed errors are not logged: the file has not even been created.
  EXPECT_FALSE(read_whole_file(dir_.file("QVERROR.LOG")));
}

TEST_F(Handler, AnyOtherErrorReplacesThePageLogsAndCloses) {
  // Code 2 is not absorbed. The page shows the masked path, with /srv/data dropped, while the log
  // entry keeps it in full.
  std::string page = ends([] { DEFERROR(open_error("/srv/data/DATA24/ABC_MAST.dbf")); });
  EXPECT_EQ(page.find("half a page"), std::string::npos);
  EXPECT_NE(page.find("<!--banner-->"), std::string::npos);
  EXPECT_NE(page.find("Error DATCDX/1001  Open error: /DATA24/ABC_MAST.dbf (DOS Error 2) "),
            std::string::npos);
  EXPECT_NE(page.find("Server: payroll.example"), std::string::npos);
  // The handler may close the tables more than once on its way out, so only the least number is
  // checked.
  EXPECT_GE(closes_, 1);
  std::string log = *read_whole_file(dir_.file("QVERROR.LOG"));
  EXPECT_EQ(log.rfind("--- ", 0), 0u);
  // The log keeps the whole message, paths and all.
  EXPECT_NE(log.find("Error DBFCDX/1001  Open error: /srv/data/DATA24/ABC_MAST.dbf (DOS Error 2) "),
            std::string::npos);
}

TEST_F(Handler, TraceOfTheRoutinesTheErrorLeft) {
  auto inner = [] {
    CallFrame f("GETNAME");
    throw open_error("/a/b/c/ABC_MAST.dbf");
  };
  // Both frames are already gone when the catch below calls DEFERROR. Their names on the page
  // therefore come from what was noted while the error passed through, innermost first.
  auto outer = [&] {
    CallFrame f("TALLY_PAGE");
    inner();
  };
  std::string page = ends([&] {
    try {
      outer();
    } catch (const RtError& e) {
      DEFERROR(e);
    }
  });
  size_t a = page.find("Called from GETNAME ( "), b = page.find("Called from TALLY_PAGE ( ");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  EXPECT_LT(a, b);
}

TEST_F(Handler, AnErrorInsideTheErrorPageGivesTheMinimalPage) {
  banner_fails_ = true;
  // The banner fails while the page is being written. It is not tried a second time, and the
  // minimal page carries the first message without any of the numbered layers.
  std::string page = ends([] { CGIERROR("Error BASE/1003  Variable does not exist: NPAYROLL"); });
  EXPECT_EQ(banners_, 1);
  EXPECT_EQ(page.rfind("Content-type: text/html", 0), 0u);
  EXPECT_NE(page.find("Variable does not exist: NPAYROLL"), std::string::npos);
  EXPECT_EQ(page.find("DBproblem"), std::string::npos);

  // A banner that goes through the handler again ends in the minimal page too.
  error_state().writing_page = false;
  process_.NHOUT.open_memory();
  // This banner calls the handler itself instead of throwing. The page must still show the first
  // message, not the one from the banner.
  error_state().hooks.banner = [](OutputPage&) { DEFERROR(open_error("/x/y/z/PRTAX.dbf")); };
  page = ends([] { CGIERROR("first"); });
  EXPECT_NE(page.find("<P>first</P>"), std::string::npos) << page;
  EXPECT_EQ(page.find("PRTAX"), std::string::npos);
}

TEST_F(Handler, MissingMessageAndErrorBeforeTheRequest) {
  std::string page = ends([] { CGIERROR(); });
  EXPECT_NE(page.find("Error Message Not Available"), std::string::npos);

  // Before the request's names exist there is no page to write.
  error_state() = ErrorState();
  process_.NHOUT.open_memory();
  page = ends([] { CGIERROR("too early"); });
  // The program still ends through EndRequest, but nothing is written.
  EXPECT_EQ(page, "");
}

TEST(ErrorPageFile, ErrorBeforeTheRequestWasReadGoesToQverrorHtm) {
  harness::TempDir dir("qverror");
  // The page goes into the current folder, so the test works inside the temporary one.
  harness::InFolder in(dir.path());
  Process process;
  ProcessScope scope(process);
  process.use_settings(Settings());
  ERRORSYS();
  CGIINIT();
  // No output file or server name has been set at this point, which is why the page falls back to
  // QVERROR.HTM and an unknown server.
  error_request_started();
  try {
    CGIERROR("Error BASE/1003  too early");
  } catch (const EndRequest&) {
  }
  std::optional<std::string> page = read_whole_file(dir.file("QVERROR.HTM"));
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("Server: Unknown"), std::string::npos);
  EXPECT_NE(page->find("too early"), std::string::npos);
}

}  // namespace
