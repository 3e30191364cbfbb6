// staffgate: the sign-in page of the bureau's staff (server root).
#include "portal/gates.h"

int main(int argc, char** argv) { return portal::staffgate_main(argc, argv); }
