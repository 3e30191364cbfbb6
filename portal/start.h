// How the login hub and the log-off program begin a request, and the pieces of the
// sign-in that both use.
//
//   if (!portal::begin_request(argc, argv)) return 0;   // no request: no page
//   portal::use_data_folder("0");                         // the demo site's tables
#pragma once

#include <string>
#include <string_view>

namespace portal {

// Finds the registered data folder and the payroll year (PATH.INI), sets the table
// engine's defaults, reads the request and tells the browser family. False when the
// program was started without a request.
bool begin_request(int argc, char** argv);

// Makes the data folder of the sign-in the default and search path: PATH.INI for "1",
// PATHDEMO.INI for anything else. Sets LREGISTER.
void use_data_folder(std::string_view register_flag);

// The date and time the sign-in logs record: today, and "hh:mm:ss" (the log's field
// keeps what fits).
std::string log_time();

}  // namespace portal
