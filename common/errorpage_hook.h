// The common library's part of the error handler (framework/errorsys.h): the banner of
// the error page, the closing of the work areas, the network-error flag, and the login
// hub's repair of a damaged index.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "framework/errorsys.h"

namespace common {

// Installs the hooks for this process. The error page's banner is the inner-page banner
// (WRITE_BANNER without the client bar) unless `banner` is given (the sign-in programs'
// own banner).
void install_error_page_hooks(framework::ErrorVariant variant = framework::ErrorVariant::Inner,
                              std::function<void(framework::OutputPage&)> banner = {});

// The login hub's handler: its message form, and on a damaged index file the erasing of
// the index files the opener rebuilds, then a page that tells the user what to do.
void install_hub_error_handling();

// True when the message is the table driver's report of a damaged index.
bool is_index_corruption(std::string_view message);

struct IndexRepair {
  int portal = 0;   // index files of webloc, webloclg, weblog, webusers erased
  int company = 0;  // index files of the company's tables erased
};
// Erases, in `folder`, the index files of the four portal tables and, when
// `company_code` is three letters or digits, those of the company's own tables
// (<code>_*.cdx); names are matched ignoring case. Nothing else is touched.
IndexRepair erase_damaged_indexes(const std::string& folder, std::string_view company_code);

}  // namespace common
