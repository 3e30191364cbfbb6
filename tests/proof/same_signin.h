// For tests that compare what a page wrote with what they expect: every page hands on a
// fresh proof of the sign-in it verified, so a proof in a link or a field differs from
// the one the request carried. same_signin() writes each proof in a text as the sign-in
// it stands for (its kind, stage and the moment of the sign-in), so that two texts
// compare equal when they differ only in fresh proofs of the same sign-ins.
//
//   EXPECT_EQ(same_signin(link_target(page, "gatehouse.dll?")),
//             same_signin("gatehouse.dll?" + proof::make_query({...})));
#pragma once

#include <regex>
#include <string>

#include "proof/proof.h"

namespace proof_test {

inline std::string same_signin(const std::string& text) {
  static const std::regex proof_text("2[EDSP][FC][0-9a-z]{18}[0-9a-f]{32}");
  std::string out;
  auto last = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), proof_text), end; it != end; ++it) {
    out.append(last, text.cbegin() + it->position());
    std::optional<proof::ProofHead> head = proof::read_proof_head(it->str());
    out += head
               ? "<proof " + it->str().substr(1, 2) + " signed in " + std::to_string(head->signed_in.ms) + ">"
               : it->str();
    last = text.cbegin() + it->position() + it->length();
  }
  out.append(last, text.cend());
  return out;
}

}  // namespace proof_test
