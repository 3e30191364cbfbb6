// The page kit as the portal's own programs meet it, on an installation laid out by the
// installation tool with generated data folders: the login hub's handling of a damaged
// index file (which index files it erases, the page it shows, the next sign-in working
// again on the rebuilt files), and the log-off of an employee's sign-in.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/settings.h"
#include "framework/text.h"
#include "proof/proof.h"
#include "tests/portal/site.h"

namespace {

using namespace portal_test;
namespace fs = std::filesystem;

const std::string kInformation = "Wagora WEB - INFORMATION";

// The index files of a folder, upper-cased.
std::vector<std::string> index_files(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string name = framework::ascii_upper(e.path().filename().string());
    if (name.ends_with(".CDX")) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// Overwrites everything of an index file after its header page: the file still opens,
// and the first walk of a tag meets pages that are no index nodes.
void damage(const std::string& path) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(f) << path;
  f.seekg(0, std::ios::end);
  std::streamoff size = f.tellg();
  ASSERT_GT(size, 1024);
  f.seekp(512);
  std::string junk(static_cast<size_t>(size - 512), '\xA5');
  f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

class HubIndexRepair : public SiteTest {};

TEST_F(HubIndexRepair, DamagedCompanyIndexErasesTheCompanysAndThePortalsIndexFiles) {
  ASSERT_EQ(title_of(signin("ANN", "ANN1").body), kMenu);
  std::vector<std::string> before = index_files(site->data());
  ASSERT_TRUE(contains(before, "ABC_MAST.CDX"));
  ASSERT_TRUE(contains(before, "XYZ_MAST.CDX"));
  damage(file("ABC_MAST.cdx"));

  harness::CgiResult r = signin("ANN", "ANN1");
  EXPECT_EQ(title_of(r.body), kInformation) << r.body.substr(0, 2000);
  for (const char* line :
       {"WARNING", "___ Database error occured!", "___ Please close the browser and run Velnor again"})
    EXPECT_TRUE(has(r.body, line)) << line;
  EXPECT_FALSE(has(r.body, "Web USers Management"));
  EXPECT_FALSE(has(r.body, "PROGRAM EROR!"));

  // Gone: every index file of the company and of the four portal tables; nothing else.
  std::vector<std::string> after = index_files(site->data());
  for (const std::string& name : before) {
    bool erased = name.starts_with("ABC_") || name == "WEBUSERS.CDX" || name == "WEBLOG.CDX" ||
                  name == "WEBLOC.CDX" || name == "WEBLOCLG.CDX";
    EXPECT_EQ(contains(after, name), !erased) << name;
  }
  EXPECT_TRUE(contains(after, "XYZ_MAST.CDX"));

  // The opener of the next request builds them again and the sign-in goes through.
  r = signin("ANN", "ANN1");
  EXPECT_EQ(title_of(r.body), kMenu) << r.body.substr(0, 2000);
  for (const char* name : {"ABC_MAST.CDX", "WEBUSERS.CDX"})
    EXPECT_TRUE(contains(index_files(site->data()), name)) << name;
}

TEST_F(HubIndexRepair, DamagedUserIndexBeforeAnyCompanyIsKnown) {
  ASSERT_EQ(title_of(signin("ANN", "ANN1").body), kMenu);
  std::vector<std::string> before = index_files(site->data());
  damage(file("webusers.cdx"));

  harness::CgiResult r = signin("ANN", "ANN1");
  EXPECT_EQ(title_of(r.body), kInformation) << r.body.substr(0, 2000);
  for (const char* line :
       {"WARNING!", "___ Please close the browser and run Wagora program",
        "___ Navigate to Utilities - &gt; Wagora WEB - &gt; Web USers Management and click on this option",
        "___ After the USername/Password screen appears, cancel and exit the Wagora program",
        "___ Run Velnor again"})
    EXPECT_TRUE(has(r.body, line)) << line;

  // Only the portal tables' index files went: no company code was known.
  std::vector<std::string> after = index_files(site->data());
  for (const std::string& name : before) {
    bool portal =
        name == "WEBUSERS.CDX" || name == "WEBLOG.CDX" || name == "WEBLOC.CDX" || name == "WEBLOCLG.CDX";
    EXPECT_EQ(contains(after, name), !portal) << name;
  }
  EXPECT_EQ(title_of(signin("ANN", "ANN1").body), kMenu);
}

TEST_F(HubIndexRepair, OtherErrorsOfTheHubShowItsErrorPage) {
  // A damaged table is no damaged index: the hub's error page, its message beginning
  // "Error! " and naming the file without its folders; no index file is erased.
  ASSERT_EQ(title_of(signin("ANN", "ANN1").body), kMenu);
  std::vector<std::string> before = index_files(site->data());
  std::string dbf = file("ABC_CO.dbf");
  {
    std::fstream f(dbf, std::ios::in | std::ios::out | std::ios::binary);
    f.write("\x01\x02\x03", 3);
    f.seekp(8);
    f.write("\x01\x00", 2);  // header length smaller than a header
  }
  harness::CgiResult r = signin("ANN", "ANN1");
  EXPECT_EQ(title_of(r.body), "PROGRAM EROR!") << r.body.substr(0, 2000);
  EXPECT_TRUE(has(r.body, "<B>Error! DATCDX/1019  Not a valid table: unknown version byte: ABC_CO.dbf</B>"))
      << r.body.substr(0, 3000);
  EXPECT_FALSE(has(r.body, site->data()));
  EXPECT_EQ(index_files(site->data()), before);
}

TEST_F(HubIndexRepair, AnEmployeesLogOffIsAccepted) {
  // The employee's log-off link: the sign-in id in the name field, the employee's proof,
  // register "1", no employee field. Nothing of a web user's record is written.
  std::optional<proof::ProofKey> key =
      proof::ProofKey::from_hex(framework::Settings::load(site->root() + "/portal.conf").get("secret"));
  ASSERT_TRUE(key);
  proof::PageStateFields f;
  f.employee = "T";
  f.UserIDE = "ABC0101";
  f.haddendum = "ABC";
  f.hregister = "1";
  f.hcompany = "ACME_TOOLS";
  std::string proof = proof::issue_proof(
      *key, proof::claims_of(f, proof::SigninKind::Employee, proof::ProofStage::Full, site->yy,
                             proof::Moment::from_seconds(std::time(nullptr) - 5)));
  std::vector<Row> users_before = rows(site->data(), "webusers");
  std::string query = proof::make_query({"ABC0101", proof, "1", "ABC", "ACME_TOOLS", "L"});
  harness::CgiResult r = site->run("portalexit", link(query));
  EXPECT_EQ(title_of(r.body), "Wagora WEB - Loging Off B") << r.body.substr(0, 2000);
  EXPECT_EQ(rows(site->data(), "webusers"), users_before);

  // Another employee's number with that proof, or an employee who does not exist.
  for (const char* id : {"ABC0102", "ABC9999"}) {
    std::string forged = proof::make_query({id, proof, "1", "ABC", "ACME_TOOLS", "L"});
    EXPECT_EQ(title_of(site->run("portalexit", link(forged)).body),
              "Orlenta, Inc - WRONG IDENTIFICATION / DEMO REGISTRATION")
        << id;
  }
  f.UserIDE = "ABC9999";
  std::string unknown =
      proof::issue_proof(*key, proof::claims_of(f, proof::SigninKind::Employee, proof::ProofStage::Full,
                                                site->yy, proof::Moment::from_seconds(std::time(nullptr))));
  EXPECT_EQ(title_of(site->run("portalexit",
                               link(proof::make_query({"ABC9999", unknown, "1", "ABC", "ACME_TOOLS", "L"})))
                         .body),
            "Orlenta, Inc - WRONG IDENTIFICATION / DEMO REGISTRATION");
}

}  // namespace
