/*
 * Decides whether a document may be served by checking the page state in the request's query
 * against the secret from the settings, then matching the company it names with the document's.
 * Whatever is absent or malformed on the way means refusal.
 */
#include "server/document_access.h"

#include <cctype>
#include <ctime>
#include <optional>
#include <stdexcept>

#include "proof/proof.h"
#include "proof/signoff.h"
#include "server/settings.h"

namespace server {

namespace {

// Ignores case, so "ab1" matches "AB1"; the casts are needed because toupper is undefined for
// negative char values.
bool same_code(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

bool document_allowed(const DocumentRequest &request) {
  if (request.company_code.empty() || !request.settings) return false;
  std::optional<std::string> secret = request.settings->get(std::string(proof::keys::kSecret));
  if (!secret) return false;
  std::optional<proof::ProofKey> key = proof::ProofKey::from_hex(*secret);
  if (!key) return false;
  proof::ProofLimits limits =
      proof::proof_limits_from(request.settings->get_or(std::string(proof::keys::kMaxAgeMinutes), ""),
                               request.settings->get_or(std::string(proof::keys::kIdleMinutes), ""));
  // Declared out here because the check receives a pointer to it; without a settings path that
  // pointer is null.
  std::optional<proof::Signoffs> offs;
  if (!request.settings_path.empty())
    offs.emplace(proof::signoff_folder(request.settings_path,
                                       request.settings->get_or(std::string(proof::keys::kStateDir), "")));
  // Read as the page programs read it from their request profile.
  proof::PageStateFields state = proof::page_state_from_url_query(request.query);
  proof::StateCheck check =
      proof::check_page_state(state, &*key, request.year, proof::Moment::now(), limits,
                              proof::StateCheckOptions{.signoffs = offs ? &*offs : nullptr});
  // The claims count only after the check has passed.
  return check && same_code(check.claims.company, request.company_code);
}

// "AB1x.pdf" gives "AB1"; "A-1x.pdf" gives "", which document_allowed refuses as a company code.
std::string document_company_code(const std::string &file_name) {
  if (file_name.size() < 4) return "";
  for (int i = 0; i < 3; ++i)
    if (!std::isalnum(static_cast<unsigned char>(file_name[i]))) return "";
  return file_name.substr(0, 3);
}

}  // namespace server
