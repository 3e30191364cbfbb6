// A page program for tests only, written on the skeleton as every program is. It tells
// what the skeleton established, one item per "<BR>":
//
//   KIND|<E D S P>  RIGHTS|<code>  DEPTS|<codes, comma-separated>  STAFF|<0 1>
//   USEDEPTS|<0 1>  DEPTOK|<number>|<0 1> for each field "dept"   BROWSER|<FF IE ...>
//   NETDIR|<folder>  WYEAR|<yy>
//
// The field "probe" picks something to do once the proof has verified, before the tables
// are opened; the program then ends there (unless what it did ended it already):
//   zero       10/0 through the table engine's expressions, and goes on ("ZERO|")
//   missing    opens a table of the data folder that does not exist: the error page
//   lines      the error page with a message of twelve lines
//   contested  a shared open of webloc while another process holds it ("NETERR|")
//   banner     the banner with the client bar
//   warn       the something-wrong page with three lines
//   dbf        the database-problem page
// and those that do not end the program write "AFTER|yes".
//
// Environment: PROBE_FUNCTION (reports, payroll, checks, admin) is the function whose
// rights the program needs; PROBE_KINDS (letters of E D S P) the kinds it serves. Once the
// proof has verified it writes "probe: opening tables" to standard error.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/locking.h"
#include "common/opener.h"
#include "common/pages.h"
#include "common/skeleton.h"
#include "common/webusers.h"
#include "engine/expr.h"
#include "framework/end_request.h"
#include "framework/errorsys.h"
#include "framework/escape.h"
#include "framework/output.h"
#include "framework/request.h"
#include "framework/text.h"

using namespace common;
using namespace proof;
using framework::PUT;

namespace {

Function function_from_env() {
  const char* f = std::getenv("PROBE_FUNCTION");
  std::string v = f ? f : "";
  if (v == "reports") return Function::Reports;
  if (v == "payroll") return Function::Payroll;
  if (v == "checks") return Function::Checks;
  if (v == "admin") return Function::UserAdmin;
  return Function::Any;
}

unsigned kinds_from_env() {
  const char* k = std::getenv("PROBE_KINDS");
  if (!k) return WEB_KINDS;
  unsigned bits = 0;
  for (const char* c = k; *c; ++c) bits |= kind_bit(static_cast<SigninKind>(*c));
  return bits;
}

void item(const std::string& key, const std::string& value) {
  PUT(key + "|" + framework::html_text(value), true);
}

void work(Page& page) {
  const Session& s = session();
  item("KIND", std::string(1, static_cast<char>(page.signin.kind)));
  item("RIGHTS", page.signin.rights);
  std::string depts;
  for (const std::string& d : s.ADEPTSOK) depts += (depts.empty() ? "" : ",") + d;
  item("DEPTS", depts);
  item("STAFF", s.LLOCAL ? "1" : "0");
  item("USEDEPTS", s.USEDEPTS ? "1" : "0");
  for (const framework::FormField& f : page.process.AFIELDARRAY)
    if (framework::iequals(f.name, "dept"))
      item("DEPTOK", f.value + "|" + (DEPT_OK(std::atoll(f.value.c_str())) ? "1" : "0"));
  item("BROWSER", page.process.YUSERAGENT);
  item("NETDIR", page.process.NETDIR);
  item("WYEAR", page.process.WYEAR);
}

// What the field "probe" asks for, before the tables are opened.
void probe() {
  std::string what = framework::CGIFIELD("probe");
  if (what == framework::kNil) return;
  framework::Process& p = framework::P();
  engine::Workspace& ws = workspace();
  if (what == "zero") {
    engine::Expr e = engine::Expr::compile("10/0", {});
    item("ZERO", e.eval(engine::RecordRef{}, engine::EvalEnv{}).num().to_fixed(2));
  } else if (what == "missing") {
    ws.open(p.NETDIR + "/NOSUCH_MAST.dbf");
  } else if (what == "lines") {
    std::string m;
    for (int i = 1; i <= 12; ++i) m += (i > 1 ? "\r\n" : "") + ("line" + std::to_string(i));
    framework::CGIERROR(m);
  } else if (what == "contested") {
    engine::Area a = ws.open("webloc", "PROBE_WEBLOC", engine::OpenMode::Shared);
    item("NETERR", !a && ws.neterr() ? "1" : "0");
  } else if (what == "banner") {
    WRITE_BANNER(p.LREGISTER, 1);
  } else if (what == "warn") {
    WARNSOMETHINGWRONG({"WARNING", " ", "___ Something to tell"}, session().state.hcompany);
  } else if (what == "dbf") {
    DBFPROBLEM("PROBLEM WITH DATABASE:   probe");
  }
  item("AFTER", "yes");
  framework::CLOSECGISESSION();
  throw framework::EndRequest{0};
}

}  // namespace

int main(int argc, char** argv) {
  PageOptions o;
  o.name = "PAGEKIT_PROBE";
  o.signin.function = function_from_env();
  o.signin.kinds = kinds_from_env();
  o.before_open = [] {
    std::fputs("probe: opening tables\n", stderr);
    probe();
  };
  return run_page(argc, argv, o, work);
}
