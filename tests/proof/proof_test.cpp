// The sign-in proof and the table-free half of the sign-in check, and the query reader.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/scramble.h"
#include "framework/request.h"
#include "proof/proof.h"
#include "proof/signoff.h"
#include "proof/state_files.h"

using common::WEBENCRYPT;
using namespace proof;

namespace {

// A fixed moment in place of the clock, so that ages can be tested to the second.
const Moment kNow = Moment::from_seconds(1717000000);

// The moment `seconds` before kNow.
Moment ago(int64_t seconds) { return Moment{kNow.ms - seconds * 1000}; }
// The year is part of what the MAC covers, so a proof made for 24 does not verify for 25.
const std::string kYear = "24";

// The fill must be a hex digit, because the result of from_hex is dereferenced unchecked. The
// default gives 32 bytes of 0xaa, the key the Python script below also uses.
ProofKey key(char fill = 'a') { return *ProofKey::from_hex(std::string(64, fill)); }

// The state of a signed-in web user, still without its proof. The user name is in its stored,
// scrambled form, the form the claims are taken from.
PageStateFields employer_state() {
  PageStateFields f;
  f.xxUname = WEBENCRYPT("ANN");
  f.hregister = "1";
  f.haddendum = "ABC";
  f.hcompany = "ACME_TOOLS_INC";
  return f;
}

// Puts a proof into a copy of the state. The claims are read from the fields as they are at this
// moment: what a test changes before the call is bound into the proof, what it changes afterwards
// must be noticed by the check. The moment given serves as sign-in and issue alike.
PageStateFields with_proof(PageStateFields f, SigninKind kind, ProofStage stage = ProofStage::Full,
                           Moment issued = ago(60), const ProofKey& k = key()) {
  std::string proof = issue_proof(k, claims_of(f, kind, stage, kYear, issued));
  // An employee's proof travels in the employee password fields, a web user's in xxUpass; the
  // check reads the one that goes with the employee flag.
  if (kind == SigninKind::Employee)
    f.UserPasswordE = f.xUserPass = proof;
  else
    f.xxUpass = proof;
  return f;
}

// The employee id is held twice: UserIDE "ABC0101" is xUserID "ABC" followed by xUser "0101". The
// copies and haddendum have to agree, so a test that changes one part must change the others to
// get past that comparison.
PageStateFields employee_state() {
  PageStateFields f;
  f.employee = "T";
  f.UserIDE = "ABC0101";
  f.xUserID = "ABC";
  f.xUser = "0101";
  f.haddendum = "ABC";
  f.hregister = "1";
  f.hcompany = "ACME_TOOLS_INC";
  return f;
}

// Checks at kNow with the default limits. The options come before the key because most callers
// vary only them. A default key is a temporary that lives until the caller's full expression ends,
// long enough for its address to be used here.
StateCheck check(const PageStateFields& f, StateCheckOptions o = {}, const ProofKey& k = key()) {
  return check_page_state(f, &k, kYear, kNow, {}, o);
}

// Known answers (RFC 4231, cases 1, 2 and 6: a short key, a text key, a key longer than the
// hash's block).
TEST(Proof, HmacSha256GivesTheKnownAnswers) {
  // The bytes are taken as unsigned because a plain char may be negative: 0xb0 would be -80, and
  // shifting it by 4 gives the index -5.
  auto hex = [](const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
      out += "0123456789abcdef"[c >> 4];
      out += "0123456789abcdef"[c & 15];
    }
    return out;
  };
  EXPECT_EQ(hex(hmac_sha256(std::string(20, '\x0b'), "Hi There")),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
  EXPECT_EQ(hex(hmac_sha256("Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // A key of 131 bytes exceeds the 64-byte block of SHA-256, so it has to be hashed before it is
  // padded; the two shorter keys never reach that branch.
  EXPECT_EQ(
      hex(hmac_sha256(std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First")),
      "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(Proof, FormIsLettersAndDigitsAndVerifiesForEveryKind) {
  PageStateFields demo = employer_state();
  demo.hregister = "0";
  PageStateFields staff = employer_state();
  // The star at the end of hcompany is the staff mark. It has to be there before the proof is
  // issued, as the claims record it.
  staff.hcompany += "*";
  struct Case {
    PageStateFields f;
    SigninKind kind;
  } cases[] = {{employer_state(), SigninKind::Employer},
               {demo, SigninKind::Demo},
               {staff, SigninKind::Staff},
               {employee_state(), SigninKind::Employee}};
  for (const Case& c : cases) {
    PageStateFields f = with_proof(c.f, c.kind);
    std::string proof = c.kind == SigninKind::Employee ? f.UserPasswordE : f.xxUpass;
    // The 53 characters are the version, kind and stage letters (3), two times of nine base-36
    // digits (18) and the first 32 hex digits of the MAC.
    ASSERT_EQ(proof.size(), 53u);
    for (char ch : proof) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch))) << proof;
    StateCheck r = check(f);
    EXPECT_TRUE(r) << static_cast<char>(c.kind) << " " << fault_name(r.fault) << " "
                   << fault_name(r.proof_fault);
    // The claims are what the check hands its callers, so they must name the kind and company the
    // proof was issued for.
    EXPECT_EQ(r.claims.kind, c.kind);
    EXPECT_EQ(r.claims.company, "ABC");
  }
  // The employee's subject is the employee number.
  EXPECT_EQ(check(with_proof(employee_state(), SigninKind::Employee)).claims.subject, "0101");
}

TEST(Proof, ForgedAndAlteredProofsAreRefused) {
  PageStateFields good = with_proof(employer_state(), SigninKind::Employer);
  ASSERT_TRUE(check(good));
  // The replacement is 0 or 1, a digit in base 36 as well as in hex. The altered proof keeps its
  // form, so the MAC has to refuse it. Position 9 lies in the first time (3 to 11), position 52 is
  // the last digit of the MAC.
  auto flip = [](std::string s, size_t at) {
    s[at] = s[at] == '0' ? '1' : '0';
    return s;
  };
  struct Case {
    const char* what;
    std::function<void(PageStateFields&)> alter;
    StateFault fault;
    // None marks the cases that end on a fault of the page state itself. A changed stage letter,
    // for example, is reported as StageRefused and not as a forged proof.
    ProofFault proof_fault = ProofFault::None;
  } cases[] = {
      {"another user's name", [](PageStateFields& f) { f.xxUname = WEBENCRYPT("ANNA"); }, StateFault::Proof,
       ProofFault::Forged},
      {"another company's code", [](PageStateFields& f) { f.haddendum = "XYZ"; }, StateFault::Proof,
       ProofFault::Forged},
      {"a * added to hcompany", [](PageStateFields& f) { f.hcompany += "*"; }, StateFault::Proof,
       ProofFault::Forged},
      {"kind letter changed to staff", [](PageStateFields& f) { f.xxUpass[1] = 'S'; }, StateFault::Proof,
       ProofFault::Forged},
      {"stage letter changed", [](PageStateFields& f) { f.xxUpass[2] = 'C'; }, StateFault::StageRefused},
      {"issue time changed", [&](PageStateFields& f) { f.xxUpass = flip(f.xxUpass, 9); }, StateFault::Proof,
       ProofFault::Forged},
      {"MAC changed", [&](PageStateFields& f) { f.xxUpass = flip(f.xxUpass, 52); }, StateFault::Proof,
       ProofFault::Forged},
      {"upper-case MAC",
       [](PageStateFields& f) {
         // This raises the letters of the two times as well as those of the MAC. The form allows
         // lower case only there, so the proof is refused before any MAC is compared.
         for (char& c : f.xxUpass) c = static_cast<char>(std::toupper(c));
       },
       StateFault::Proof, ProofFault::Malformed},
      {"cut short", [](PageStateFields& f) { f.xxUpass.pop_back(); }, StateFault::Proof,
       ProofFault::Malformed},
      {"a password instead", [](PageStateFields& f) { f.xxUpass = "ANN1"; }, StateFault::Proof,
       ProofFault::Malformed},
      {"no proof", [](PageStateFields& f) { f.xxUpass.clear(); }, StateFault::NoProof},
      {"demo register flag", [](PageStateFields& f) { f.hregister = "0"; }, StateFault::KindMismatch},
      {"empty register flag", [](PageStateFields& f) { f.hregister.clear(); }, StateFault::KindMismatch},
      {"sent as an employee sign-in",
       [](PageStateFields& f) {
         // The proof moves to the field where an employee's is read, but its kind letter still
         // says employer; that contradiction is reported, not the MAC.
         f.employee = "T";
         f.UserPasswordE = f.xxUpass;
         f.UserIDE = "ABC0101";
       },
       StateFault::KindMismatch},
      {"company code with a path in it", [](PageStateFields& f) { f.haddendum = "../"; },
       StateFault::BadCompany},
      {"two-letter company code", [](PageStateFields& f) { f.haddendum = "AB"; }, StateFault::BadCompany},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy of the good state, so alterations do not add up.
    PageStateFields f = good;
    c.alter(f);
    StateCheck r = check(f);
    EXPECT_EQ(r.fault, c.fault) << c.what << ": " << fault_name(r.fault);
    EXPECT_EQ(r.proof_fault, c.proof_fault) << c.what << ": " << fault_name(r.proof_fault);
  }

  // Another installation's secret, another payroll year, age and the future.
  PageStateFields other =
      with_proof(employer_state(), SigninKind::Employer, ProofStage::Full, ago(60), key('b'));
  EXPECT_EQ(check(other).proof_fault, ProofFault::Forged);
  ProofKey k = key();
  // "25" is a well-formed year, so only the MAC can tell it is the wrong one. "2024" fails
  // earlier, as the year must have two digits.
  EXPECT_EQ(check_page_state(good, &k, "25", kNow).proof_fault, ProofFault::Forged);
  EXPECT_EQ(check_page_state(good, &k, "2024", kNow).fault, StateFault::BadYear);
  // Without a key nothing can be verified, and the answer is a refusal with its own fault, not
  // acceptance.
  EXPECT_EQ(check_page_state(good, nullptr, kYear, kNow).proof_fault, ProofFault::NoSecret);
  PageStateFields future =
      with_proof(employer_state(), SigninKind::Employer, ProofStage::Full, Moment{kNow.ms + 3000});
  // An issue time just three seconds ahead of the checking clock is already refused.
  EXPECT_EQ(check(future).proof_fault, ProofFault::Future);
}

// The maximum age counts from the sign-in, the idle limit from the proof's issue: a
// proof handed on by every page lives as long as its sign-in is used.
TEST(Proof, AgeFromTheSigninIdleFromTheLastPage) {
  ProofKey k = key();
  // Builds a proof as a later page would hand it on: the claims carry the sign-in's moment, and
  // refresh_proof stamps the new issue time beside it without touching the first.
  auto proof_at = [&](Moment signed_in, Moment issued) {
    PageStateFields f = employer_state();
    ProofClaims c = claims_of(f, SigninKind::Employer, ProofStage::Full, kYear, signed_in);
    f.xxUpass = refresh_proof(k, c, issued);
    return f;
  };
  struct Case {
    const char* what;
    Moment signed_in, issued;
    ProofLimits limits;
    ProofFault fault;
  } cases[] = {
      {"fresh", ago(60), ago(60), {}, ProofFault::None},
      {"idle to the limit", ago(kDefaultProofIdle), ago(kDefaultProofIdle), {}, ProofFault::None},
      {"idle past the limit", ago(kDefaultProofIdle + 1), ago(kDefaultProofIdle + 1), {}, ProofFault::Idle},
      {"handed on a minute ago", ago(5 * 3600), ago(60), {}, ProofFault::None},
      {"signed in to the maximum age", ago(kDefaultProofMaxAge), ago(1), {}, ProofFault::None},
      {"signed in past the maximum age", ago(kDefaultProofMaxAge + 1), ago(1), {}, ProofFault::Expired},
      {"a longer maximum age",
       ago(kDefaultProofMaxAge + 1),
       ago(1),
       {.max_age = 2 * kDefaultProofMaxAge},
       ProofFault::None},
      {"a shorter idle limit", ago(120), ago(120), {.idle = 60}, ProofFault::Idle},
  };
  // Both limits include their last second: an idle time of exactly kDefaultProofIdle passes and
  // one second more is Idle. The maximum-age cases are issued one second ago so that the idle
  // limit cannot be what refuses them.
  for (const Case& c : cases) {
    StateCheck r = check_page_state(proof_at(c.signed_in, c.issued), &k, kYear, kNow, c.limits);
    EXPECT_EQ(r.proof_fault, c.fault) << c.what << ": " << fault_name(r.proof_fault);
  }
  // A refreshed proof keeps the sign-in's moment and binds the new one: neither can be
  // moved (an issue before the sign-in is no proof at all).
  PageStateFields f = proof_at(ago(3600), ago(10));
  StateCheck r = check_page_state(f, &k, kYear, kNow);
  ASSERT_TRUE(r);
  EXPECT_EQ(r.claims.signed_in, ago(3600));
  EXPECT_EQ(r.claims.issued, ago(10));
  // The issue would lie 3590 seconds before the sign-in here.
  EXPECT_EQ(check_page_state(proof_at(ago(10), ago(3600)), &k, kYear, kNow).proof_fault,
            ProofFault::Malformed);
}

// A sign-off ends the sign-ins of that user made before it, and only those.
TEST(Proof, SignoffsEndEarlierSigninsOfTheirUser) {
  // mkdtemp writes the unique name over the X's, so the template must be a writable array and not
  // a string literal.
  char tmpl[] = "/tmp/proof-signoff-XXXXXX";
  std::string dir = ::mkdtemp(tmpl);
  // Neither state nor signoff exists yet in the new folder; the store has to cope with that, both
  // when it is read and at the first revoke.
  Signoffs offs(dir + "/state/signoff");
  ProofKey k = key();
  StateCheckOptions o{.signoffs = &offs};
  PageStateFields before = with_proof(employer_state(), SigninKind::Employer, ProofStage::Full, ago(600));
  PageStateFields after = with_proof(employer_state(), SigninKind::Employer, ProofStage::Full, ago(60));
  PageStateFields other = employer_state();
  other.xxUname = WEBENCRYPT("BOB");
  other = with_proof(other, SigninKind::Employer, ProofStage::Full, ago(600));
  PageStateFields emp = with_proof(employee_state(), SigninKind::Employee, ProofStage::Full, ago(600));
  // With no sign-off stored, all four sign-ins pass, so the refusals below come from the revoke
  // calls alone.
  for (const PageStateFields* f : {&before, &after, &other, &emp}) EXPECT_TRUE(check(*f, o));

  // The sign-off lies 300 seconds back. ANN's sign-in of 600 seconds ago is older and ends; the
  // one of 60 seconds ago is newer and stays. BOB and the employee have keys of their own.
  ASSERT_TRUE(offs.revoke(web_user("1", "ABC", WEBENCRYPT("ANN")), ago(300)));
  EXPECT_EQ(check(before, o).proof_fault, ProofFault::Revoked);
  EXPECT_TRUE(check(after, o));
  EXPECT_TRUE(check(other, o));
  EXPECT_TRUE(check(emp, o));
  // The same user of the demo data is another user.
  EXPECT_NE(web_user("0", "ABC", WEBENCRYPT("ANN")), web_user("1", "ABC", WEBENCRYPT("ANN")));
  // A later sign-off is kept; an earlier one does not move it back.
  ASSERT_TRUE(offs.revoke(signin_user(check(after, o).claims), ago(30)));
  // BOB's sign-in is 600 seconds old, so a sign-off dated 1000 seconds back lies before it and
  // does not end it.
  ASSERT_TRUE(offs.revoke(signin_user(check(other, o).claims), ago(1000)));
  // The sign-off of 30 seconds ago now covers the sign-in of 60 seconds ago. It was stored under
  // the user taken from the claims, which is how the check looks it up.
  EXPECT_EQ(check(after, o).proof_fault, ProofFault::Revoked);
  EXPECT_TRUE(check(other, o));
  // An employee is keyed by company and number, not by a web user name.
  ASSERT_TRUE(offs.revoke(employee_user("ABC", "0101"), kNow));
  EXPECT_EQ(check(emp, o).proof_fault, ProofFault::Revoked);
  // Without the store nothing is looked at.
  EXPECT_TRUE(check(before));
  std::filesystem::remove_all(dir);
}

// Parallel changes of one key all count.
TEST(StateFiles, UpdatesOfOneKeyDoNotLoseEachOther) {
  char tmpl[] = "/tmp/proof-state-XXXXXX";
  std::string dir = ::mkdtemp(tmpl);
  StateFiles files(dir + "/counts");
  // A key never written reads as an empty optional, even while the folder is missing.
  EXPECT_FALSE(files.read("k"));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      // Eight threads add 1 fifty times each, so the end value is 400. If reading and writing back
      // were not one step under a lock, two threads could both read 7 and both write 8, and the
      // total would fall short.
      for (int i = 0; i < 50; ++i)
        files.update("k", [](const std::optional<std::string>& old) {
          // The first update finds no old value and starts from 0. The callback gets the text and
          // returns the new text; storing it is the store's work.
          return std::to_string((old ? std::stoi(*old) : 0) + 1);
        });
    });
  // All threads must have ended before the count is read, and a thread that is still joinable when
  // destroyed would terminate the program.
  for (auto& t : threads) t.join();
  EXPECT_EQ(files.read("k"), "400");
  files.remove("k");
  EXPECT_FALSE(files.read("k"));
  // An empty setting means the folder state beside the settings file. A relative one is trimmed
  // and joined to that file's folder, and an absolute path is taken as it is.
  EXPECT_EQ(state_folder("/inst/portal.conf", ""), "/inst/state");
  EXPECT_EQ(state_folder("/inst/portal.conf", " var/st "), "/inst/var/st");
  EXPECT_EQ(state_folder("/inst/portal.conf", "/srv/portal-state"), "/srv/portal-state");
  std::filesystem::remove_all(dir);
}

TEST(Proof, KindsAgainstRegisterFlagAndEmployeeFlag) {
  PageStateFields demo = employer_state();
  demo.hregister = "0";
  demo = with_proof(demo, SigninKind::Demo);
  ASSERT_TRUE(check(demo));
  demo.hregister = "1";
  // The register flag is compared with the kind before the MAC counts, so a demo proof on live
  // data reports KindMismatch, although the changed flag would break the MAC too.
  EXPECT_EQ(check(demo).fault, StateFault::KindMismatch);

  PageStateFields emp = with_proof(employee_state(), SigninKind::Employee);
  ASSERT_TRUE(check(emp));
  struct Case {
    const char* what;
    std::function<void(PageStateFields&)> alter;
    StateFault fault;
  } cases[] = {
      {"not an employee sign-in",
       [](PageStateFields& f) {
         // With the flag off, the proof is looked for in xxUpass, so it is copied there; otherwise
         // the case would end as NoProof.
         f.employee = "F";
         f.xxUpass = f.UserPasswordE;
       },
       StateFault::KindMismatch},
      {"demo register flag", [](PageStateFields& f) { f.hregister = "0"; }, StateFault::KindMismatch},
      {"another employee number",
       [](PageStateFields& f) {
         // Id and xUser change together, so the fields agree with each other and only the MAC can
         // refuse the number.
         f.UserIDE = "ABC0102";
         f.xUser = "0102";
       },
       StateFault::Proof},
      {"number without its zeros",
       [](PageStateFields& f) {
         // The number is compared as text: "101" is not padded to "0101", so it names a different
         // subject.
         f.UserIDE = "ABC101";
         f.xUser = "101";
       },
       StateFault::Proof},
      {"trio disagrees with the id", [](PageStateFields& f) { f.xUser = "0102"; }, StateFault::KindMismatch},
      {"another company",
       [](PageStateFields& f) {
         // All three places that hold the company change together, which leaves the refusal to the
         // proof.
         f.UserIDE = "XYZ0101";
         f.xUserID = "XYZ";
         f.haddendum = "XYZ";
       },
       StateFault::Proof},
  };
  for (const Case& c : cases) {
    PageStateFields f = emp;
    c.alter(f);
    EXPECT_EQ(check(f).fault, c.fault) << c.what;
  }
  // A web user's proof sent in the employee fields is the wrong kind.
  PageStateFields f = employee_state();
  f.UserPasswordE = with_proof(employer_state(), SigninKind::Employer).xxUpass;
  EXPECT_EQ(check(f).fault, StateFault::KindMismatch);
}

TEST(Proof, LimitedStageOnlyWhereAsked) {
  // The staff proof of the client-code stage binds no company: the post carries the
  // code being typed.
  PageStateFields staff;
  // No haddendum is set when the proof is issued, so its claims hold an empty company. The code
  // added afterwards does not break the MAC, as it would with a Full proof.
  staff.xxUname = WEBENCRYPT("STAFF");
  staff.hregister = "1";
  staff = with_proof(staff, SigninKind::Staff, ProofStage::Limited);
  staff.haddendum = "ABC";
  EXPECT_EQ(check(staff).fault, StateFault::StageRefused);
  StateCheck r = check(staff, {.accept_limited = true});
  ASSERT_TRUE(r);
  // The company in the claims stays empty even though the post names ABC; code that accepts this
  // stage has to take the code from the post.
  EXPECT_EQ(r.claims.company, "");
  staff.xxUname = WEBENCRYPT("OTHER");
  // The user name is bound at this stage too; only the company is left open.
  EXPECT_EQ(check(staff, {.accept_limited = true}).proof_fault, ProofFault::Forged);

  PageStateFields change = with_proof(employee_state(), SigninKind::Employee, ProofStage::Limited);
  EXPECT_EQ(check(change).fault, StateFault::StageRefused);
  EXPECT_TRUE(check(change, {.accept_limited = true}));
}

// The proof's MAC as a second implementation of HMAC-SHA256 computes it.
TEST(Proof, MacAgreesWithPython) {
  ProofClaims c;
  c.kind = SigninKind::Staff;
  // The bar is also the separator of queries. In the signed text each value is preceded by its
  // length, here "3:a|b;", so no value can run into its neighbour.
  c.subject = "a|b";
  c.company = "ABC";
  c.register_flag = "1";
  c.staff_mark = true;
  c.year = "24";
  c.signed_in = Moment{1717000000123};
  c.issued = Moment{1717000456789};
  std::string proof = issue_proof(key(), c);
  // b writes nine base-36 digits, highest first. 36 to the 8th is about 2.82e12, more than either
  // time, so both begin with a 0 that must not be dropped. The order of the f(...) parts is the
  // order the MAC covers, and only the first 32 hex digits are kept.
  std::string script =
      "import hmac,hashlib\n"
      "f=lambda v:'%d:%s;'%(len(v),v)\n"
      "d='0123456789abcdefghijklmnopqrstuvwxyz'\n"
      "def b(v):\n"
      " s=''\n"
      " for i in range(9): s=d[v%36]+s; v//=36\n"
      " return s\n"
      "can=f('2')+f('S')+f('F')+f('a|b')+f('ABC')+f('1')+f('1')+f('24')+f('1717000000123')+f('1717000456789')\n"
      "print('2SF'+b(1717000000123)+b(1717000456789)+hmac.new(bytes.fromhex('" +
      std::string(64, 'a') + "'),can.encode(),hashlib.sha256).hexdigest()[:32])\n";
  // The shell gets the script in double quotes, so it may hold only single quotes and no dollar
  // sign, backquote or backslash.
  std::FILE* py = ::popen(("/usr/bin/python3 -c \"" + script + "\"").c_str(), "r");
  ASSERT_TRUE(py);
  char buf[128] = {};
  // When Python prints nothing, got is empty and the comparison below fails. The proof, its line
  // end and the terminator need 55 of the 128 bytes.
  std::string got = std::fgets(buf, sizeof buf, py) ? buf : "";
  ::pclose(py);
  EXPECT_EQ(got, proof + "\n");
}

// 32 hex digits, 16 bytes, are accepted, in upper case and with blanks around them; 30 are too
// few. The third text has 32 characters, so it is the g that fails.
TEST(Proof, SecretMustBeLongHex) {
  EXPECT_FALSE(ProofKey::from_hex(""));
  EXPECT_FALSE(ProofKey::from_hex(std::string(30, 'a')));
  EXPECT_FALSE(ProofKey::from_hex(std::string(31, 'a') + "g"));
  EXPECT_TRUE(ProofKey::from_hex(" " + std::string(32, 'F') + " "));
}

// The caller says how many fields it expects and gets exactly that many. When the query has fewer,
// its last value goes to the last place and the gap before it is filled with empty ones. Splitting
// comes before decoding, so %7C ends up inside a value and does not separate.
TEST(Query, ReaderRule) {
  struct Case {
    std::string query;
    size_t fields;
    std::vector<std::string> want;
  } cases[] = {
      {"ANN|p|1|ABC|ACME_TOOLS", 5, {"ANN", "p", "1", "ABC", "ACME_TOOLS"}},
      // Three fields: the empty register and code, the third in the company name.
      {"ANN|p|ACME_TOOLS", 5, {"ANN", "p", "", "", "ACME_TOOLS"}},
      // The last field takes all the rest.
      {"ANN|p|1|ABC|ACME|L|x", 6, {"ANN", "p", "1", "ABC", "ACME", "L|x"}},
      // Five fields where the log-off query has six: the company name lands in the action.
      {"ANN|p|1|ABC|ACME", 6, {"ANN", "p", "1", "ABC", "", "ACME"}},
      {"  ANN|p  ", 2, {"ANN", "p"}},
      {"", 3, {"", "", ""}},
      // Values written encoded come back whole.
      {"A%7CB|100%25|%2A", 3, {"A|B", "100%", "*"}},
      {"50%|%zz|%4", 3, {"50%", "%zz", "%4"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_query(c.query, c.fields), c.want) << c.query;
}

// What a writer puts in a link comes back to the reader exactly, after the framework's
// fixed decoding of the request profile in between, whatever the value holds.
TEST(Query, EveryCharacterComesBackThroughTheRequestsDecoding) {
  // Every byte value except zero.
  std::string every;
  for (int c = 1; c < 256; ++c) every += static_cast<char>(c);
  const std::vector<std::string> values = {
      "50%2F50 Co",                          // an escape of the framework's list inside a value
      "%25%2B%20%7C%zz%4",                   // more of them, and broken ones
      "+ plus, blank, slash / and tilde ~",  // the framework's list as plain characters
      "A|B\"<>[]{}\\^`?=&;:#@*!$'(),",       // separators and what browsers escape
      "CAF\xC9 \xFF\x80",                    // Windows-1252 letters and high bytes
      "\x01\t\r\n",                          // control characters
      WEBENCRYPT("O'NEIL&|%"),               // a stored user name
      every,
      "",
  };
  const std::string q = make_query(values);
  for (char c : q)
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) ||
                std::string_view("-._~%|").find(c) != std::string_view::npos)
        << "a link holds " << int(static_cast<unsigned char>(c));
  // Nine values need eight bars. One more would mean that a bar inside a value went out unescaped
  // and would split it.
  EXPECT_EQ(std::count(q.begin(), q.end(), '|'), static_cast<long>(values.size() - 1));
  // The framework's decoding must find nothing to change in the link; an escape it resolved early
  // would be decoded a second time by read_query.
  EXPECT_EQ(read_query(framework::format_msg_data(q), values.size()), values);
  // The company name of the page state, upper-cased for the page as always.
  PageStateFields f =
      page_state_from_query(framework::format_msg_data(make_query({"ANN", "p", "1", "ABC", "50%2F50_Co"})));
  EXPECT_EQ(f.hcompany, "50%2F50_Co");
  // The web server reads a link's state before any program: the same fields.
  for (size_t i = 0; i < values.size(); ++i) {
    // Each value is paired with its mirror in the list, so every one passes through the user name
    // and the company name. The tail "+%2F" is text make_query would not write itself; both
    // readers have to treat it alike.
    const std::string link =
        make_query({values[i], "1EF0", "1", "ABC", values[values.size() - 1 - i]}) + "+%2F";
    PageStateFields program = page_state_from_query(framework::format_msg_data(link));
    PageStateFields server = page_state_from_url_query(link);
    EXPECT_EQ(server.xxUname, program.xxUname) << i;
    EXPECT_EQ(server.hcompany, program.hcompany) << i;
    EXPECT_EQ(server.haddendum, "ABC");
  }
}

TEST(Query, PageStateQueryOfAnEmployeeLink) {
  PageStateFields emp = with_proof(employee_state(), SigninKind::Employee);
  // The link has no employee flag. The reader recognises the employee by the first value, company
  // code plus number, and fills the employee fields so completely that the proof verifies; "ANN"
  // leaves the flag empty.
  std::string q = make_query({"ABC0101", emp.UserPasswordE, "1", "ABC", "ACME_TOOLS_INC"});
  PageStateFields f = page_state_from_query(q);
  EXPECT_EQ(f.employee, "T");
  EXPECT_TRUE(check(f));
  PageStateFields e = page_state_from_query(make_query({"ANN", "x", "1", "ABC", "ACME"}));
  EXPECT_EQ(e.employee, "");
  EXPECT_EQ(e.hcompany, "ACME");
}

TEST(CompanyCode, ThreeLettersOrDigits) {
  for (const char* ok : {"ABC", "a1Z", "007"}) EXPECT_TRUE(valid_company_code(ok)) << ok;
  // The last text has three bytes, but the first lies outside ASCII and does not count as a
  // letter.
  for (const char* bad : {"", "AB", "ABCD", "../", "A C", "AB*", "\xC4\x42\x43"})
    EXPECT_FALSE(valid_company_code(bad)) << bad;
  EXPECT_TRUE(valid_payroll_year("09"));
  EXPECT_FALSE(valid_payroll_year("9"));
  EXPECT_FALSE(valid_payroll_year("2a"));
}

}  // namespace
