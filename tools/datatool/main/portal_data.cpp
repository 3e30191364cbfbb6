// portal-data: the bureau data tool. It plays the desktop product's part for tests,
// the demo and the benchmarks: creates the tables of a data folder, lists the known
// sign-ins, and holds a company's settings table as the desktop product does while it
// works on a company.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "tools/datatool/folder.h"
#include "tools/datatool/generate.h"
#include "tools/datatool/writer.h"

namespace {

const char* USAGE =
    "usage:\n"
    "  portal-data create --dir FOLDER [--year YY] [--seed N] [--employees N] [--paydates N]\n"
    "                     [--company CODE]... [--demo] [--no-desktop-tags] [--print-users]\n"
    "                     [--employee-name TEXT]\n"
    "  portal-data users [--demo] [--employees N] [--company CODE]...\n"
    "  portal-data hold --dir FOLDER --company CODE [--seconds N]\n";

// One command line taken apart. A negative seconds means no time limit, so a hold without
// --seconds lasts until a signal ends it. year_given is kept apart because Options already carries
// a default year, which could not be told from one that was typed.
struct Args {
  std::string command, dir, company;
  datatool::Options options;
  bool print_users = false;
  bool year_given = false;
  long seconds = -1;
};

[[noreturn]] void usage(const std::string& why) {
  std::fprintf(stderr, "portal-data: %s\n%s", why.c_str(), USAGE);
  std::exit(2);
}

// Accepts the text only if strtol used all of it: "12x" leaves end on the x, and an empty text
// leaves end at its start. errno is cleared first because strtol sets it on overflow but does not
// reset it on success.
long number(const char* opt, const char* text) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (errno || !end || *end || end == text) usage(std::string(opt) + " takes a number, not \"" + text + "\"");
  return v;
}

Args parse(int argc, char** argv) {
  if (argc < 2) usage("no command");
  Args a;
  a.command = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string o = argv[i];
    // Moves i onto the option's value, so the loop's own step then passes over it and does not
    // read it as an option. Call it once for each option that takes a value.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage(o + " needs a value");
      return argv[++i];
    };
    if (o == "--dir")
      a.dir = value();
    else if (o == "--year") {
      a.options.year = value();
      a.year_given = true;
    } else if (o == "--seed")
      a.options.seed = static_cast<uint64_t>(number("--seed", value()));
    else if (o == "--employees")
      a.options.employees = static_cast<int>(number("--employees", value()));
    else if (o == "--paydates")
      a.options.pay_dates = static_cast<int>(number("--paydates", value()));
    else if (o == "--company") {
      // Kept in two places: create and users work on the whole list, while hold takes the single
      // name, which is the last one given.
      a.company = value();
      a.options.companies.push_back(a.company);
    } else if (o == "--demo")
      a.options.demo = true;
    else if (o == "--no-desktop-tags")
      a.options.desktop_tags = false;
    else if (o == "--print-users")
      a.print_users = true;
    else if (o == "--employee-name")
      a.options.first_employee_name = value();
    else if (o == "--seconds")
      a.seconds = number("--seconds", value());
    else
      usage("unknown option " + o);
  }
  return a;
}

// Empty columns are printed as "-" so that each row keeps the same number of columns.
void print_users(const datatool::Options& o) {
  std::printf("%-8s %-4s %-10s %-10s %-6s %-10s %s\n", "kind", "co", "name", "password", "rights", "depts",
              "active");
  for (const auto& c : datatool::credentials(o))
    std::printf("%-8s %-4s %-10s %-10s %-6s %-10s %s\n", c.kind.c_str(),
                c.company.empty() ? "-" : c.company.c_str(), c.name.c_str(), c.password.c_str(),
                c.rights.empty() ? "-" : c.rights.c_str(), c.depts.empty() ? "-" : c.depts.c_str(),
                c.active ? "yes" : "no");
}

// The handler does nothing but set this flag, which is all that is needed to end the waiting loop
// of hold. The type and volatile make the write from a signal handler well defined.
volatile sig_atomic_t stop = 0;
void on_signal(int) { stop = 1; }

int run(const Args& a) {
  if (a.command == "users") {
    print_users(a.options);
    return 0;
  }
  // Checked after users, the one command that works without a folder.
  if (a.dir.empty()) usage("--dir is needed");
  if (a.command == "create") {
    datatool::Options o = a.options;
    // Without --year the last two characters of the folder name are the year: "data/DATA26/" loses
    // its slash and gives "26". The size test comes first because the two index reads need at
    // least two characters.
    if (!a.year_given) {
      std::string base = a.dir;
      while (base.size() > 1 && base.back() == '/') base.pop_back();
      if (base.size() < 2 || !isdigit(static_cast<unsigned char>(base[base.size() - 1])) ||
          !isdigit(static_cast<unsigned char>(base[base.size() - 2])))
        usage("the folder name does not end in the payroll year; give --year");
      o.year = base.substr(base.size() - 2);
    }
    auto start = std::chrono::steady_clock::now();
    datatool::WriteStats s = datatool::create_folder(a.dir, o);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: payroll year %s, %zu tables, %zu records, %zu index files, %.1f MB in %.2f s\n",
                a.dir.c_str(), o.year.c_str(), s.tables, s.records, s.indexes, s.bytes / 1e6, secs);
    if (s.indexes == 0) std::printf("(no index files: this build's table engine has no index driver)\n");
    if (a.print_users) print_users(o);
    return 0;
  }
  if (a.command == "hold") {
    if (a.company.empty()) usage("--company is needed");
    // The table is held for as long as this pointer lives, so it must stay in scope until the loop
    // below is over.
    auto held = datatool::hold_company(a.dir, a.company);
    if (!held) {
      std::fprintf(stderr, "portal-data: %s_CO is open elsewhere; not held\n", a.company.c_str());
      return 1;
    }
    // With these handlers a signal ends the loop and the function returns normally, which destroys
    // the held table. The default action would end the process without running destructors.
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::printf("holding %s (pid %d)\n", held->path().c_str(), static_cast<int>(getpid()));
    // Output to a pipe is buffered, so without the flush a program waiting for this line would not
    // see it while the hold lasts.
    std::fflush(stdout);
    // For a negative seconds this is simply the present moment, and the loop does not look at it.
    // The loop wakes every 50 ms to check the flag and the clock.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(a.seconds < 0 ? 0 : a.seconds);
    while (!stop && (a.seconds < 0 || std::chrono::steady_clock::now() < until)) usleep(50 * 1000);
    return 0;
  }
  usage("unknown command " + a.command);
}

}  // namespace

int main(int argc, char** argv) {
  // Errors in the command line leave through usage with exit code 2; failures of the work itself
  // are caught below and give 1.
  Args a = parse(argc, argv);
  try {
    return run(a);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "portal-data: %s\n", e.what());
    return 1;
  }
}
