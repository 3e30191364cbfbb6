// The per-process names and the parts that libraries above the framework keep there.
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <type_traits>

#include "framework/end_request.h"
#include "framework/process.h"

using namespace framework;

namespace {

struct LibraryNames {  // stands for the names a library above the framework keeps
  std::string ADEPTSOK;
  int created = 0;
};

TEST(Process, NamesStartEmptyAndUserAgentBlank) {
  Process p;
  EXPECT_EQ(p.YUSERAGENT, " ");
  // Array elements start as the text "NIL", not as empty strings.
  EXPECT_EQ(p.VARARRAY[13], "NIL");
  EXPECT_TRUE(p.AFIELDARRAY.empty());
  EXPECT_FALSE(p.NHOUT.is_open());
  EXPECT_EQ(p.NETDIR, "");
  EXPECT_EQ(p.CUSERID, "");
}

TEST(Process, ScopesNestAndPartsBelongToTheirProcess) {
  Process outer, inner;
  {
    ProcessScope a(outer);
    P().CUSERID = "ABC";
    // Parts are looked up by type within the current process, and the first use creates one. The
    // inner process therefore gets its own empty part, and the outer value is there again once the
    // inner scope ends.
    P().part<LibraryNames>().ADEPTSOK = "0001";
    {
      ProcessScope b(inner);
      EXPECT_EQ(P().CUSERID, "");
      EXPECT_EQ(P().part<LibraryNames>().ADEPTSOK, "");
      EXPECT_EQ(&P(), &inner);
    }
    EXPECT_EQ(&P(), &outer);
    EXPECT_EQ(P().part<LibraryNames>().ADEPTSOK, "0001");
    EXPECT_EQ(&P().part<LibraryNames>(), &outer.part<LibraryNames>());
  }
  // After the last scope P() no longer refers to outer, but outer keeps what was written to it.
  EXPECT_NE(&P(), &outer);
  EXPECT_EQ(outer.CUSERID, "ABC");
}

TEST(EndRequest, IsNotAnErrorHandlersCatch) {
  // If EndRequest derived from std::exception, the inner handler below would catch it and exit
  // code 3 would never reach the outer one.
  static_assert(!std::is_base_of_v<std::exception, EndRequest>);
  int code = -1;
  try {
    try {
      throw EndRequest{3};
    } catch (const std::exception&) {
      FAIL() << "an error handler caught the end of the program";
    }
  } catch (const EndRequest& end) {
    code = end.exit_code;
  }
  EXPECT_EQ(code, 3);
}

}  // namespace
