// Demo-user registration: the login hub's registration page for a demo state without a
// valid company, and the stand-in for the registration program register.dll.
//
// Registering demo users is the bureau's business, outside this system. The stand-in
// accepts what the registration form posts and answers with a page saying so; it
// creates nothing, stores nothing and shows none of the posted values back.
#pragma once

#include <string_view>

namespace portal {

// The hub's registration page (form "regi" posting to register.dll); ends the request.
// `typed_user` is the user name typed at the sign-in ("" when there was none); the
// password typed there is never sent back into the page.
[[noreturn]] void REGISTRATION_PAGE(std::string_view typed_user);

// The register.dll stand-in's main routine.
int register_main(int argc, char** argv);

}  // namespace portal
