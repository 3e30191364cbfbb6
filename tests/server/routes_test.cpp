/*
 * Runs a table of request paths through classify and compares the kind of route, and the program
 * or file name for the kinds that carry one. No installation is set up, so the paths are judged by
 * their text, not by what exists on disk. Paths that must be refused stand beside similar ones
 * that are served, so a loosened rule shows up as a wrong kind.
 */
#include <gtest/gtest.h>

#include "server/routes.h"

namespace server {
namespace {

// Folder, name and extension must fit together: gatehouse runs only as .dll in a year folder,
// portalgate only at the root, statementview only as .exe. The year is two digits, so dlls2 and
// dllsab are refused.
TEST(Routes, WhatAPathAsksFor) {
  struct Case {
    const char *path;
    RouteKind kind;
    const char *detail;  // program or file name
  } cases[] = {
      {"/", RouteKind::default_page, ""},
      {"/portalgate.dll", RouteKind::signin_program, "portalgate"},
      {"/StaffGate.DLL", RouteKind::signin_program, "staffgate"},
      {"/gatehouse.dll", RouteKind::not_found, ""},
      {"/exes/dlls26/gatehouse.dll", RouteKind::year_program, "gatehouse"},
      {"/EXES/DLLS26/Wagesheet.Dll", RouteKind::year_program, "wagesheet"},
      {"/exes/dlls26/portalgate.dll", RouteKind::not_found, ""},
      {"/exes/dlls26/statementview.exe", RouteKind::standard_cgi, "statementview"},
      {"/exes/dlls26/statementview.dll", RouteKind::not_found, ""},
      {"/exes/dlls26/gatehouse.exe", RouteKind::not_found, ""},
      {"/exes/dlls26/gatehouse", RouteKind::not_found, ""},
      {"/exes/dlls26/nosuch.dll", RouteKind::not_found, ""},
      {"/exes/dlls2/gatehouse.dll", RouteKind::not_found, ""},
      {"/exes/dllsab/gatehouse.dll", RouteKind::not_found, ""},
      {"/exes/dlls26/taxyear.gif", RouteKind::year_picture, "taxyear.gif"},
      {"/exes/userlogo.gif", RouteKind::exes_picture, "userlogo.gif"},
      {"/exes/dlls26/ABC_0105C.pdf", RouteKind::document, "ABC_0105C.pdf"},
      {"/exes/dlls26/ABC_report.XLSX", RouteKind::document, "ABC_report.XLSX"},
      {"/exes/x.pdf", RouteKind::not_found, ""},
      {"/exes/dlls26/PATH.INI", RouteKind::not_found, ""},
      {"/exes/dlls26/sub/taxyear.gif", RouteKind::not_found, ""},
      {"/exes/dlls26/../dlls26/gatehouse.dll", RouteKind::not_found, ""},
      {"/velnor.htm", RouteKind::web_file, ""},
      {"/htms/htms26/basebanner.jpg", RouteKind::web_file, ""},
      {"/htms/../portal.conf", RouteKind::not_found, ""},
      {"/../portal.conf", RouteKind::not_found, ""},
      {"/htms/./x.htm", RouteKind::not_found, ""},
      {"/htms//x.htm", RouteKind::not_found, ""},
      {"/htms/x.htm/", RouteKind::not_found, ""},
      {"/.hidden.htm", RouteKind::not_found, ""},
      {"/a\\..\\b.htm", RouteKind::not_found, ""},
      {"/portal.conf", RouteKind::not_found, ""},
      {"/logs/access.log", RouteKind::not_found, ""},
      {"/data/DATA26/PRTAX.dbf", RouteKind::not_found, ""},
      {"/exes/dlls26/PRTAX.DBF", RouteKind::not_found, ""},
      {"velnor.htm", RouteKind::not_found, ""},
  };
  // For the default page, web files and refusals only the kind is compared.
  for (const auto &c : cases) {
    Route r = classify(c.path);
    EXPECT_EQ(r.kind, c.kind) << c.path;
    if (r.kind == RouteKind::signin_program || r.kind == RouteKind::year_program ||
        r.kind == RouteKind::standard_cgi) {
      // Program names come back in lower case without extension: /StaffGate.DLL gives staffgate.
      EXPECT_EQ(r.program, c.detail) << c.path;
    }
    if (r.kind == RouteKind::year_picture || r.kind == RouteKind::document ||
        r.kind == RouteKind::exes_picture) {
      // File names keep the case of the request, as in ABC_report.XLSX.
      EXPECT_EQ(r.file_name, c.detail) << c.path;
    }
  }
  EXPECT_EQ(classify("/exes/dlls26/gatehouse.dll").year, "26");
}

}  // namespace
}  // namespace server
