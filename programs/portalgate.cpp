// portalgate: the sign-in page of employers and employees (server root).
#include "portal/gates.h"

int main(int argc, char** argv) { return portal::portalgate_main(argc, argv); }
