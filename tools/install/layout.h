// Laying out an installation of the portal:
//
//   <root>/portal.conf              settings, mode 0600, with the installation secret
//   <root>/www/                     web root: start pages, scripts, htm/, htms/
//   <root>/www/htms/htms<yy>/       pictures and help pages of payroll year <yy>
//   <root>/exes/                    the sign-in programs, the bureau logos
//   <root>/exes/dlls<yy>/           the programs of year <yy>, PATH.INI,
//                                   PATHDEMO.INI, VERSION.INI, the pay-stub template
//                                   wageleaf_velnor1.fr3, generated documents
//   <root>/data/DATA<yy>/           registered clients' data folder
//   <root>/data/DEMO<yy>/           demo site's data folder
//   <root>/logs/                    logs (the server's request folders are on /dev/shm)
//   <root>/state/                   the installation's own state (sign-offs, failed sign-ins)
//
// What it makes is 0640 (folders 0750; copied programs 0755; the web root's pages keep
// the modes of the source tree's), as the portal's own files;
// with the setting file_group the data, logs, state and year folders and their files
// belong to that group, and the folders pass it on to what is made in them later.
//
// Running it again updates programs, pages and pictures and keeps what a bureau
// may have changed or collected: the settings file (and so the secret), the
// INI files and the data folders.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace install {

struct Options {
  std::string root;
  std::string bin_dir;             // the built programs (build/bin)
  std::string web_dir;             // the web/ folder of the source tree
  std::vector<std::string> years;  // two digits each; empty: this year
  bool copy_programs = false;      // copies instead of symbolic links
  std::string port;                // written into a new settings file
  std::string version_text;        // VERSION.INI's text; empty: "<yyyy>.1"
  bool pictures = true;            // run the picture maker
};

// Throws std::runtime_error with a plain message on the first failure.
void install(const Options &options, std::ostream &log);

// Default of Options::web_dir: the source tree the tool was built from.
std::string default_web_dir();

// The data tool's hook. When <bin>/portal-data exists, each data folder that
// is still empty is made by it:
//   portal-data create --dir <root>/data/DATA<yy> --year <yy>
//   portal-data create --dir <root>/data/DEMO<yy> --year <yy> --demo
// A folder that holds anything is the bureau's and stays as it is. Without
// the tool the folders stay empty.
inline constexpr const char *data_tool_name = "portal-data";

}  // namespace install
