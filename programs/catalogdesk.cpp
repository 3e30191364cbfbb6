// catalogdesk: the reports menu and the bureau's documents.
#include "reports/catalogdesk.h"
#include "reports/frame.h"

namespace {
const reports::ReportSpec kMenu = {"", "catalogdesk", "Payroll Reports", "", true};
}

int main(int argc, char** argv) {
  return reports::run_report(argc, argv, kMenu, [](reports::Frame&) { reports::CATALOGDESK(); });
}
