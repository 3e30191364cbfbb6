#include "server/document_access.h"

#include <cctype>

namespace server {

bool document_allowed(const DocumentRequest &request) {
  if (request.company_code.empty()) return false;
  // Verifying the proof of the page state against request.company_code and
  // request.year goes here once the sign-in proof exists.
  return false;
}

std::string document_company_code(const std::string &file_name) {
  if (file_name.size() < 4) return "";
  for (int i = 0; i < 3; ++i)
    if (!std::isalnum(static_cast<unsigned char>(file_name[i]))) return "";
  return file_name.substr(0, 3);
}

}  // namespace server
