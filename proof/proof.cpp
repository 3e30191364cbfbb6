/*
 * Issues and checks the sign-in proof that pages carry, and reads and writes the page state around
 * it. A proof shows its kind, stage and two times in the clear; user, company, register flag,
 * staff mark and year enter only its MAC, so a request has to bring the same values back.
 * check_page_state rebuilds those claims through claims_of and hands them to verify_proof, which
 * computes the MAC with the same mac_hex that issue_proof uses. Nothing is kept here between
 * calls; the key, the limits and the sign-offs come from the caller.
 */
#include "proof/proof.h"

#include <chrono>
#include <cstring>

// The library's SHA-256 itself, not its generic digest and MAC interface (see hmac_sha256).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include "framework/text.h"
#include "proof/signoff.h"

namespace proof {

namespace {

constexpr size_t kTimeDigits = 9;  // milliseconds: 36^9 of them last 3,000 years
constexpr size_t kMacDigits = 32;  // 16 bytes of the MAC
// One character each for version, kind and stage, then two times of nine digits: the MAC starts at
// 21 and a proof is 53 characters long.
constexpr size_t kMacAt = 3 + 2 * kTimeDigits;
constexpr size_t kProofLength = kMacAt + kMacDigits;
constexpr char kVersion = '2';
// Moments of other processes of this machine may run a little ahead of ours.
constexpr int64_t kClockSlackMs = 2000;
constexpr const char* kBase36 = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr const char* kHex = "0123456789abcdef";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_kind(char c) { return c == 'E' || c == 'D' || c == 'S' || c == 'P'; }
bool is_stage(char c) { return c == 'F' || c == 'C'; }

// Fills from the right and keeps the leading zeros, because read_proof_head cuts the times out by
// position: 36 becomes "000000010".
std::string base36(int64_t v) {
  std::string s(kTimeDigits, '0');
  for (size_t i = kTimeDigits; i-- > 0 && v > 0; v /= 36) s[i] = kBase36[v % 36];
  return s;
}

// Only lower-case digits are taken, as base36 writes them. Nine of them stay far below the 64-bit
// limit, so the callers here cannot overflow v.
std::optional<int64_t> from_base36(std::string_view s) {
  int64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'z')
      d = c - 'a' + 10;
    else
      return std::nullopt;
    v = v * 36 + d;
  }
  return v;
}

// "ABC" is written as "3:ABC;" and an empty value as "0:;", so a character moved from one field to
// its neighbour changes the text.
void add_field(std::string& out, std::string_view value) {
  out += std::to_string(value.size());
  out += ':';
  out += value;
  out += ';';
}

// The MAC's input: every bound value, each with its length in front, so that no two
// different sets of values give the same text.
std::string canonical(const ProofClaims& c) {
  // The order and form of these fields are part of the proof format: changing either makes proofs
  // already handed out fail as Forged.
  std::string s;
  add_field(s, std::string_view(&kVersion, 1));
  char kind = static_cast<char>(c.kind), stage = static_cast<char>(c.stage);
  add_field(s, std::string_view(&kind, 1));
  add_field(s, std::string_view(&stage, 1));
  add_field(s, c.subject);
  add_field(s, c.company);
  add_field(s, c.register_flag);
  add_field(s, c.staff_mark ? "1" : "0");
  add_field(s, c.year);
  add_field(s, std::to_string(c.signed_in.ms));
  add_field(s, std::to_string(c.issued.ms));
  return s;
}

// Keeps the first 16 of the 32 MAC bytes, as 32 lower-case hex digits, the only case
// read_proof_head accepts.
std::string mac_hex(const ProofKey& key, const ProofClaims& claims) {
  std::string mac = hmac_sha256(key.bytes(), canonical(claims));
  std::string hex;
  for (size_t i = 0; i < kMacDigits / 2 && i < mac.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(mac[i]);
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Decodes once, without looking again at what it produced: "%2541" gives "%41", not "A". A "%"
// without two hex digits after it stays as it is.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    int hi, lo;
    if (s[i] == '%' && i + 2 < s.size() && (hi = hex_value(s[i + 1])) >= 0 &&
        (lo = hex_value(s[i + 2])) >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

// (SHA256_Init and the rest, not the one-call SHA256(), which goes through the generic
// interface.)
std::string sha256(std::string_view data) {
  // The result is 32 raw bytes, not hex, and may contain zero bytes; use its size, not a C string
  // length.
  std::string out(SHA256_DIGEST_LENGTH, '\0');
  SHA256_CTX c;
  SHA256_Init(&c);
  SHA256_Update(&c, data.data(), data.size());
  SHA256_Final(reinterpret_cast<unsigned char*>(out.data()), &c);
  return out;
}

// HMAC (RFC 2104) over the library's SHA-256. The library's generic MAC interface finds its
// algorithms through a provider that it loads and indexes at the first call of a process:
// more than a millisecond of every page program's start, for a hash that needs none of it.
std::string hmac_sha256(std::string_view key, std::string_view data) {
  constexpr size_t kBlock = 64;
  unsigned char k[kBlock] = {};
  // A key longer than one block is replaced by its hash; a shorter one is padded by the zeros k
  // starts with.
  if (key.size() > kBlock)
    std::memcpy(k, sha256(key).data(), SHA256_DIGEST_LENGTH);
  else
    std::memcpy(k, key.data(), key.size());
  unsigned char pad[kBlock];
  unsigned char inner[SHA256_DIGEST_LENGTH];
  std::string out(SHA256_DIGEST_LENGTH, '\0');
  SHA256_CTX c;
  for (size_t i = 0; i < kBlock; ++i) pad[i] = k[i] ^ 0x36;
  SHA256_Init(&c);
  SHA256_Update(&c, pad, kBlock);
  SHA256_Update(&c, data.data(), data.size());
  SHA256_Final(inner, &c);
  for (size_t i = 0; i < kBlock; ++i) pad[i] = k[i] ^ 0x5c;
  SHA256_Init(&c);
  SHA256_Update(&c, pad, kBlock);
  SHA256_Update(&c, inner, sizeof inner);
  SHA256_Final(reinterpret_cast<unsigned char*>(out.data()), &c);
  // These buffers hold the key or values made from it. OPENSSL_cleanse is used because a plain
  // memset before the return may be optimized away.
  OPENSSL_cleanse(k, sizeof k);
  OPENSSL_cleanse(pad, sizeof pad);
  OPENSSL_cleanse(&c, sizeof c);
  return out;
}

std::optional<ProofKey> ProofKey::from_hex(std::string_view hex) {
  hex = framework::trim(hex);
  // At least 32 hex digits, which is a key of 16 bytes, and an even number of them, since each
  // byte takes two.
  if (hex.size() < 32 || hex.size() % 2 != 0) return std::nullopt;
  ProofKey k;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = hex_value(hex[i]), lo = hex_value(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    k.bytes_ += static_cast<char>(hi * 16 + lo);
  }
  return k;
}

Moment Moment::now() {
  using namespace std::chrono;
  return Moment{duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count()};
}

ProofLimits proof_limits_from(std::string_view max_age_minutes, std::string_view idle_minutes) {
  // Turns minutes into seconds: "30" gives 1800. Empty text, zero or anything but digits gives the
  // fallback. The bound is tested before each multiplication, so a long row of digits cannot
  // overflow, nor can the later step to milliseconds.
  auto seconds = [](std::string_view text, int64_t fallback) {
    text = framework::trim(text);
    int64_t minutes = 0;
    for (char c : text) {
      if (!is_digit(c) || minutes > 1000000000) return fallback;
      minutes = minutes * 10 + (c - '0');
    }
    return minutes > 0 ? minutes * 60 : fallback;
  };
  return {.max_age = seconds(max_age_minutes, kDefaultProofMaxAge),
          .idle = seconds(idle_minutes, kDefaultProofIdle)};
}

std::string issue_proof(const ProofKey& key, const ProofClaims& claims) {
  std::string p;
  // This order is what read_proof_head takes apart by position; change both together, along with
  // the length constants.
  p += kVersion;
  p += static_cast<char>(claims.kind);
  p += static_cast<char>(claims.stage);
  p += base36(claims.signed_in.ms < 0 ? 0 : claims.signed_in.ms);
  p += base36(claims.issued.ms < 0 ? 0 : claims.issued.ms);
  p += mac_hex(key, claims);
  return p;
}

// signed_in stays as it was, so refreshing restarts the idle time but does not extend the maximum
// age, which runs from the sign-in.
std::string refresh_proof(const ProofKey& key, ProofClaims claims, Moment now) {
  claims.issued = now;
  return issue_proof(key, claims);
}

const char* fault_name(ProofFault f) {
  switch (f) {
    case ProofFault::None:
      return "none";
    case ProofFault::NoSecret:
      return "no installation secret";
    case ProofFault::Malformed:
      return "malformed";
    case ProofFault::Forged:
      return "MAC mismatch";
    case ProofFault::Expired:
      return "expired";
    case ProofFault::Idle:
      return "unused for too long";
    case ProofFault::Future:
      return "issued in the future";
    case ProofFault::Revoked:
      return "signed off since";
  }
  return "?";
}

// Checks the shape only and needs no key. What it returns is the proof's own statement until
// verify_proof has compared the MAC.
std::optional<ProofHead> read_proof_head(std::string_view p) {
  if (p.size() != kProofLength || p[0] != kVersion || !is_kind(p[1]) || !is_stage(p[2])) return std::nullopt;
  std::optional<int64_t> signed_in = from_base36(p.substr(3, kTimeDigits));
  std::optional<int64_t> issued = from_base36(p.substr(3 + kTimeDigits, kTimeDigits));
  // A proof cannot be issued before its sign-in; equal times are normal, as claims_of sets both to
  // the same moment.
  if (!signed_in || !issued || *issued < *signed_in) return std::nullopt;
  for (char c : p.substr(kMacAt))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  return ProofHead{static_cast<SigninKind>(p[1]), static_cast<ProofStage>(p[2]), Moment{*signed_in},
                   Moment{*issued}};
}

ProofFault verify_proof(const ProofKey& key, std::string_view proof, const ProofClaims& expected, Moment now,
                        const ProofLimits& limits) {
  std::optional<ProofHead> head = read_proof_head(proof);
  if (!head) return ProofFault::Malformed;
  // Kind, stage and times come from the proof itself, all else from the caller. A proof issued for
  // company "ABC" and sent with "ABD" therefore yields another MAC.
  ProofClaims c = expected;
  c.kind = head->kind;
  c.stage = head->stage;
  c.signed_in = head->signed_in;
  c.issued = head->issued;
  std::string want = mac_hex(key, c);
  std::string_view got = proof.substr(kMacAt);
  // CRYPTO_memcmp takes the same time wherever the first difference lies; it needs equal lengths,
  // hence the size test before it.
  if (want.size() != got.size() || CRYPTO_memcmp(want.data(), got.data(), want.size()) != 0)
    return ProofFault::Forged;
  // The times are judged only after the MAC matched, so they are the ones that were issued. An age
  // exactly at a limit still passes.
  if (head->issued.ms > now.ms + kClockSlackMs) return ProofFault::Future;
  if (now.ms - head->signed_in.ms > limits.max_age * 1000) return ProofFault::Expired;
  if (now.ms - head->issued.ms > limits.idle * 1000) return ProofFault::Idle;
  return ProofFault::None;
}

// ---- the page state ----

bool valid_company_code(std::string_view code) {
  if (code.size() != 3) return false;
  for (char c : code)
    if (!is_alnum(c)) return false;
  return true;
}

bool valid_payroll_year(std::string_view year) {
  return year.size() == 2 && is_digit(year[0]) && is_digit(year[1]);
}

bool staff_marked(std::string_view hcompany) {
  // Trimmed first, so that blanks after the "*" do not hide the mark.
  hcompany = framework::trim(hcompany);
  return !hcompany.empty() && hcompany.back() == '*';
}

// Collects the company code and number from every field that carries them and gives nothing when
// two disagree. UserIDE "ABC0101" splits into "ABC" and "0101"; an xUser of "0102" beside it
// refuses the whole identity. With no fields filled, the identity comes back with empty values,
// not as nullopt.
std::optional<EmployeeIdentity> employee_identity(const PageStateFields& f) {
  EmployeeIdentity id;
  std::string_view user_ide = framework::trim(f.UserIDE);
  std::vector<std::string> codes, numbers;
  if (!f.haddendum.empty()) codes.emplace_back(f.haddendum);
  if (!user_ide.empty()) {
    codes.emplace_back(user_ide.substr(0, 3));
    numbers.emplace_back(framework::trim(user_ide.size() > 3 ? user_ide.substr(3) : std::string_view()));
  }
  if (!f.xUserID.empty()) codes.emplace_back(f.xUserID);
  if (!f.xUser.empty()) numbers.emplace_back(framework::trim(f.xUser));
  for (const std::string& c : codes)
    if (c != codes.front()) return std::nullopt;
  for (const std::string& n : numbers)
    if (n != numbers.front()) return std::nullopt;
  if (!codes.empty()) id.company = codes.front();
  if (!numbers.empty()) id.number = numbers.front();
  // The proof: the sign-in field, else the report trio's; both must agree when given.
  if (!f.UserPasswordE.empty() && !f.xUserPass.empty() && f.UserPasswordE != f.xUserPass) return std::nullopt;
  id.proof = !f.UserPasswordE.empty() ? f.UserPasswordE : f.xUserPass;
  return id;
}

const char* fault_name(StateFault f) {
  switch (f) {
    case StateFault::None:
      return "none";
    case StateFault::NoProof:
      return "no proof";
    case StateFault::KindMismatch:
      return "kind does not match the page state";
    case StateFault::BadCompany:
      return "company code";
    case StateFault::BadYear:
      return "payroll year";
    case StateFault::StageRefused:
      return "limited proof";
    case StateFault::Proof:
      return "proof";
  }
  return "?";
}

// Sets both times to `at`, which suits a new sign-in; a caller checking an older proof has to put
// in its issue time. For an employee whose fields disagree, subject and company stay empty.
ProofClaims claims_of(const PageStateFields& f, SigninKind kind, ProofStage stage, std::string_view year,
                      Moment at) {
  ProofClaims c;
  c.kind = kind;
  c.stage = stage;
  c.year = std::string(year);
  c.signed_in = at;
  c.issued = at;
  c.staff_mark = staff_marked(f.hcompany);
  if (kind == SigninKind::Employee) {
    std::optional<EmployeeIdentity> id = employee_identity(f);
    if (id) {
      c.subject = id->number;
      c.company = id->company;
    }
    // Employee sign-ins are always to the registered data.
    c.register_flag = "1";
  } else {
    c.subject = f.xxUname;
    // The staff proof of the client-code stage is issued before any company is chosen.
    c.company = kind == SigninKind::Staff && stage == ProofStage::Limited ? "" : f.haddendum;
    c.register_flag = f.hregister;
  }
  return c;
}

StateCheck check_page_state(const PageStateFields& f, const ProofKey* key, std::string_view year, Moment now,
                            const ProofLimits& limits, const StateCheckOptions& options) {
  // r.claims is filled only at the very end, so a refused check returns no claims, just the fault
  // and, for StateFault::Proof, its detail.
  StateCheck r;
  auto refuse = [&](StateFault fault, ProofFault pf = ProofFault::None) {
    r.fault = fault;
    r.proof_fault = pf;
    return r;
  };
  bool employee = f.employee == "T";
  std::string proof = f.xxUpass;
  std::optional<EmployeeIdentity> id;
  if (employee) {
    id = employee_identity(f);
    if (!id) return refuse(StateFault::KindMismatch);
    proof = id->proof;
  }
  if (proof.empty()) return refuse(StateFault::NoProof);
  // The head is read before the MAC is checked because its kind and stage decide which claims to
  // expect.
  std::optional<ProofHead> head = read_proof_head(proof);
  if (!head) return refuse(StateFault::Proof, ProofFault::Malformed);

  bool kind_ok = false;
  // Binds each kind to its form of page state: a demo proof passes only with register "0", an
  // employer's or staff proof only with "1", and an employee's proof only in a request with
  // employee "T".
  switch (head->kind) {
    case SigninKind::Employer:
    case SigninKind::Staff:
      kind_ok = !employee && f.hregister == "1";
      break;
    case SigninKind::Demo:
      kind_ok = !employee && f.hregister == "0";
      break;
    case SigninKind::Employee:
      kind_ok = employee && (f.hregister.empty() || f.hregister == "1");
      break;
  }
  if (!kind_ok) return refuse(StateFault::KindMismatch);
  if (head->stage == ProofStage::Limited && !options.accept_limited) return refuse(StateFault::StageRefused);
  if (!valid_payroll_year(year)) return refuse(StateFault::BadYear);

  ProofClaims expected = claims_of(f, head->kind, head->stage, year, head->signed_in);
  // claims_of put the sign-in time here. verify_proof reads the issue time from the proof itself,
  // but the claims returned to the caller need it too.
  expected.issued = head->issued;
  // The limited staff proof has an empty company, which the three-character test would refuse.
  bool staff_stage = head->kind == SigninKind::Staff && head->stage == ProofStage::Limited;
  if (!staff_stage && !valid_company_code(expected.company)) return refuse(StateFault::BadCompany);
  if (!key) return refuse(StateFault::Proof, ProofFault::NoSecret);
  ProofFault pf = verify_proof(*key, proof, expected, now, limits);
  if (pf != ProofFault::None) return refuse(StateFault::Proof, pf);
  // Compares the sign-in time, not the issue time, so a refreshed proof of a signed-off session is
  // refused as well. A sign-in at exactly not_before passes.
  if (options.signoffs && expected.signed_in < options.signoffs->not_before(signin_user(expected)))
    return refuse(StateFault::Proof, ProofFault::Revoked);
  r.claims = expected;
  return r;
}

// ---- queries ----

std::vector<std::string> read_query(std::string_view query, size_t fields) {
  // Returns exactly `fields` values. A missing bar leaves the current value empty and what remains
  // goes to the last: "A|B" read as three fields gives "A", "" and "B".
  std::vector<std::string> out;
  if (fields == 0) return out;
  std::string_view rest = framework::trim(query);
  for (size_t i = 0; i + 1 < fields; ++i) {
    size_t bar = rest.find('|');
    if (bar == std::string_view::npos) {
      out.emplace_back();
      continue;
    }
    // Split first and decoded afterwards, so an escaped bar inside a value does not act as a
    // separator.
    out.push_back(percent_decode(rest.substr(0, bar)));
    rest.remove_prefix(bar + 1);
  }
  // The last value takes the whole remainder, including any further bars.
  out.push_back(percent_decode(rest));
  return out;
}

// A space becomes "%2520": the framework's decoding makes that "%20", and percent_decode in
// read_query then gives back the space.
std::string query_field(std::string_view value) {
  std::string out;
  for (char ch : value) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (is_alnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      out += ch;
    } else {
      // "%25": the framework's fixed decoding leaves the "%" of our escape.
      out += "%25";
      out += "0123456789ABCDEF"[c >> 4];
      out += "0123456789ABCDEF"[c & 15];
    }
  }
  return out;
}

std::string make_query(const std::vector<std::string>& values) {
  std::string q;
  for (size_t i = 0; i < values.size(); ++i) {
    // The bars between values stay unescaped; a bar within a value leaves query_field as "%257C",
    // so read_query can tell them apart.
    if (i) q += '|';
    q += query_field(values[i]);
  }
  return q;
}

// For a query still in its URL form: does here the step that turns "+" into a space and "%25" into
// "%". Other escapes are left for read_query, so text already through that step belongs in
// page_state_from_query instead.
PageStateFields page_state_from_url_query(std::string_view query) {
  std::string text;
  text.reserve(query.size());
  for (size_t i = 0; i < query.size(); ++i) {
    if (query[i] == '+') {
      text += ' ';
    } else if (query.substr(i, 3) == "%25") {
      text += '%';
      i += 2;
    } else {
      text += query[i];
    }
  }
  return page_state_from_query(text);
}

PageStateFields page_state_from_query(std::string_view query) {
  std::vector<std::string> v = read_query(query, kPageStateFields);
  PageStateFields f;
  // The order of the five values is fixed by position; whoever builds the query with make_query
  // must list them the same way.
  f.xxUname = v[0];
  f.xxUpass = v[1];
  f.hregister = v[2];
  f.haddendum = v[3];
  f.hcompany = v[4];
  read_employee_link(f);
  return f;
}

// An employee's link carries the employee's code and proof in the first two places. They are
// copied to the employee fields, where check_page_state looks when employee is "T". Only the head
// is read here; the MAC is checked there.
void read_employee_link(PageStateFields& f) {
  std::optional<ProofHead> head = read_proof_head(f.xxUpass);
  if (head && head->kind == SigninKind::Employee) {
    f.employee = "T";
    f.UserIDE = f.xxUname;
    f.UserPasswordE = f.xxUpass;
  }
}

}  // namespace proof
