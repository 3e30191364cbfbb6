// The web server hands a generated document only to a request whose page-state query
// carries a valid proof for the company that begins the file name.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <ctime>
#include <filesystem>

#include "common/scramble.h"
#include "proof/proof.h"
#include "proof/signoff.h"
#include "server/document_access.h"
#include "server/settings.h"

namespace {

using namespace common;
using namespace proof;

const std::string kSecret(64, 'c');

// A page-state query whose proof was signed in at `signed_in` and issued at `issued`
// (the sign-in's moment when not given), in seconds.
std::string query(const std::string& company, const std::string& year, int64_t signed_in,
                  SigninKind kind = SigninKind::Employer, const std::string& secret = kSecret,
                  int64_t issued = 0) {
  PageStateFields f;
  f.xxUname = WEBENCRYPT("ANN");
  f.hregister = kind == SigninKind::Demo ? "0" : "1";
  f.haddendum = company;
  f.hcompany = "ACME";
  ProofClaims c = claims_of(f, kind, ProofStage::Full, year, Moment::from_seconds(signed_in));
  f.xxUpass =
      refresh_proof(*ProofKey::from_hex(secret), c, Moment::from_seconds(issued ? issued : signed_in));
  return make_query({f.xxUname, f.xxUpass, f.hregister, f.haddendum, f.hcompany});
}

bool allowed(const std::string& file, const std::string& q, const server::Settings& s,
             const std::string& year = "26", const std::string& settings_path = "") {
  server::DocumentRequest r{year, file, server::document_company_code(file), q, &s, settings_path};
  return server::document_allowed(r);
}

TEST(DocumentAccess, OnlyWithAValidProofForTheFilesCompany) {
  server::Settings s;
  s.set("secret", kSecret);
  int64_t now = std::time(nullptr);
  EXPECT_TRUE(allowed("ABC_0105C.pdf", query("ABC", "26", now - 5), s));
  EXPECT_TRUE(allowed("abc_report.xlsx", query("ABC", "26", now - 5), s));
  EXPECT_TRUE(allowed("ABC_0105C.pdf", query("ABC", "26", now - 5, SigninKind::Demo), s));
  EXPECT_FALSE(allowed("XYZ_0105C.pdf", query("ABC", "26", now - 5), s));
  EXPECT_FALSE(allowed("ABC_0105C.pdf", query("ABC", "25", now - 5), s));
  EXPECT_FALSE(
      allowed("ABC_0105C.pdf", query("ABC", "26", now - 5, SigninKind::Employer, std::string(64, 'd')), s));
  EXPECT_FALSE(allowed("ABC_0105C.pdf", query("ABC", "26", now - 13 * 3600), s));
  EXPECT_FALSE(allowed("ABC_0105C.pdf", "", s));
  EXPECT_FALSE(allowed("../_x.pdf", query("ABC", "26", now - 5), s));

  s.set("proof_max_age_minutes", "1");
  EXPECT_FALSE(allowed("ABC_0105C.pdf", query("ABC", "26", now - 120), s));
  s.set("proof_max_age_minutes", "900");
  // A sign-in of 13 hours whose last page was a minute ago; one idle for 31 minutes.
  EXPECT_TRUE(allowed("ABC_0105C.pdf",
                      query("ABC", "26", now - 13 * 3600, SigninKind::Employer, kSecret, now - 60), s));
  EXPECT_FALSE(allowed("ABC_0105C.pdf", query("ABC", "26", now - 31 * 60), s));
  s.set("proof_idle_minutes", "40");
  EXPECT_TRUE(allowed("ABC_0105C.pdf", query("ABC", "26", now - 31 * 60), s));

  server::Settings none;
  EXPECT_FALSE(allowed("ABC_0105C.pdf", query("ABC", "26", now - 5), none));
  none.set("secret", "short");
  EXPECT_FALSE(allowed("ABC_0105C.pdf", query("ABC", "26", now - 5), none));
}

// A user who logged off (or got a new password) since the sign-in gets no document.
TEST(DocumentAccess, NotAfterTheUserSignedOff) {
  char tmpl[] = "/tmp/document-access-XXXXXX";
  std::string root = ::mkdtemp(tmpl);
  server::Settings s;
  s.set("secret", kSecret);
  int64_t now = std::time(nullptr);
  std::string conf = root + "/portal.conf";
  std::string q = query("ABC", "26", now - 600);
  EXPECT_TRUE(allowed("ABC_0105C.pdf", q, s, "26", conf));
  Signoffs(signoff_folder(conf, ""))
      .revoke(web_user("1", "ABC", WEBENCRYPT("ANN")), Moment::from_seconds(now - 60));
  EXPECT_FALSE(allowed("ABC_0105C.pdf", q, s, "26", conf));
  EXPECT_TRUE(allowed("ABC_0105C.pdf", query("ABC", "26", now - 30), s, "26", conf));
  // The state folder the settings name.
  s.set("state_dir", root + "/elsewhere");
  EXPECT_TRUE(allowed("ABC_0105C.pdf", q, s, "26", conf));
  std::filesystem::remove_all(root);
}

}  // namespace
