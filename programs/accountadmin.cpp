// accountadmin: the company administrator's page of the company's web users.
#include "portal/accountadmin.h"

int main(int argc, char** argv) { return portal::accountadmin_main(argc, argv); }
