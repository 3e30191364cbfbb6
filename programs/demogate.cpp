// demogate: the sign-in page of the demo site (server root).
#include "portal/gates.h"

int main(int argc, char** argv) { return portal::demogate_main(argc, argv); }
