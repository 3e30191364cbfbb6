// register: the stand-in for the demo-user registration program (register.dll), which
// is the bureau's own; it answers that registration is done by the bureau.
#include "portal/registration.h"

int main(int argc, char** argv) { return portal::register_main(argc, argv); }
