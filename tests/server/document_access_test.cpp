// The web server hands a generated document only to a request whose page-state query
// carries a valid proof for the company that begins the file name.
#include <gtest/gtest.h>

#include <ctime>

#include "common/scramble.h"
#include "proof/proof.h"
#include "server/document_access.h"
#include "server/settings.h"

namespace {

using namespace common;
using namespace proof;

const std::string kSecret(64, 'c');

std::string query(const std::string& company, const std::string& year, int64_t issued,
                  SigninKind kind = SigninKind::Employer, const std::string& secret = kSecret) {
  PageStateFields f;
  f.xxUname = WEBENCRYPT("ANN");
  f.hregister = kind == SigninKind::Demo ? "0" : "1";
  f.haddendum = company;
  f.hcompany = "ACME";
  f.xxUpass = issue_proof(*ProofKey::from_hex(secret), claims_of(f, kind, ProofStage::Full, year, issued));
  return make_query({f.xxUname, f.xxUpass, f.hregister, f.haddendum, f.hcompany});
}

bool allowed(const std::string& file, const std::string& q, const server::Settings& s,
             const std::string& year = "26") {
  server::DocumentRequest r{year, file, server::document_company_code(file), q, &s};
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
  EXPECT_TRUE(allowed("ABC_0105C.pdf", query("ABC", "26", now - 13 * 3600), s));

  server::Settings none;
  EXPECT_FALSE(allowed("ABC_0105C.pdf", query("ABC", "26", now - 5), none));
  none.set("secret", "short");
  EXPECT_FALSE(allowed("ABC_0105C.pdf", query("ABC", "26", now - 5), none));
}

}  // namespace
