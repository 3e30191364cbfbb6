// portal-install: lays out (or updates) an installation of the portal.
//
//   portal-install --root DIR [--years 25,26] [--bin DIR] [--web DIR]
//                  [--port N] [--version TEXT] [--copy] [--no-pictures]
#include <iostream>
#include <sstream>
#include <string>

#include "tools/install/layout.h"

// Parsing finishes before install() is called, so a bad command line exits with 2 before any of
// the layout is begun; an exception from the work itself exits with 1.
int main(int argc, char **argv) {
  install::Options o;
  o.web_dir = install::default_web_dir();
  std::string self = argv[0];
  // Started as build/bin/portal-install this gives "build/bin"; a name without a slash gives the
  // current folder. A later --bin replaces it.
  o.bin_dir = self.find('/') == std::string::npos ? "." : self.substr(0, self.rfind('/'));
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Captures i by reference, so taking a value also moves the loop past it and it isn't parsed
    // as an option.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "portal-install: " << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--root")
      o.root = value();
    else if (a == "--bin")
      o.bin_dir = value();
    else if (a == "--web")
      o.web_dir = value();
    else if (a == "--port")
      o.port = value();
    else if (a == "--version")
      o.version_text = value();
    else if (a == "--copy")
      o.copy_programs = true;
    else if (a == "--no-pictures")
      o.pictures = false;
    else if (a == "--years") {
      std::stringstream list(value());
      // Empty items are dropped, so "25,,26" gives 25 and 26; a second --years adds to the list.
      for (std::string y; std::getline(list, y, ',');)
        if (!y.empty()) o.years.push_back(y);
    } else {
      std::cerr << "usage: portal-install --root DIR [--years 25,26] [--bin DIR] [--web DIR]\n"
                   "                      [--port N] [--version TEXT] [--copy] [--no-pictures]\n";
      return 2;
    }
  }
  try {
    install::install(o, std::cout);
  } catch (const std::exception &e) {
    std::cerr << "portal-install: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
