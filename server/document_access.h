// Who may fetch a generated document (.pdf, .xlsx) from a year folder.
//
// A document belongs to the company whose code begins its file name, and it
// is handed out only to a request that carries a valid sign-in proof for that
// company in its page-state query (the text after "?"): the proof must verify
// under the installation secret for the company code and the year folder, and
// not be older than the proof's maximum age nor unused past its idle limit, and
// its user must not have signed off since (proof/proof.h, proof/signoff.h). The
// server holds no tables, so the user record is not looked at; the proof's
// company is.
#pragma once

#include <string>

namespace server {

class Settings;

struct DocumentRequest {
  std::string year;                    // two digits
  std::string file_name;               // as asked, for example "ABC_0105C.pdf"
  std::string company_code;            // its first three characters, letters and digits only
  std::string query;                   // the raw query string: the page state with the proof
  const Settings *settings = nullptr;  // holds the installation secret
  std::string settings_path;           // where they came from (the state folder is beside it)
};

// True when the request may have the document.
bool document_allowed(const DocumentRequest &request);

// The company code that begins a document's name: three letters or digits
// (anything else: "", and the document is refused).
std::string document_company_code(const std::string &file_name);

}  // namespace server
