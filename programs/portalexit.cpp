// portalexit: log-off.
#include "portal/logoff.h"

// Hands the arguments to portal::portalexit_main and returns its exit code.
int main(int argc, char** argv) { return portal::portalexit_main(argc, argv); }
