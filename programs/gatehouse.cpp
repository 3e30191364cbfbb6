// gatehouse: the login hub: sign-ins, the staff stages and the main menu.
#include "portal/hub.h"

int main(int argc, char** argv) { return portal::gatehouse_main(argc, argv); }
