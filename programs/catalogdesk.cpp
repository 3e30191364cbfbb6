// catalogdesk: the reports menu and the bureau's documents.
#include "reports/catalogdesk.h"

int main(int argc, char** argv) { return reports::catalogdesk_main(argc, argv); }
