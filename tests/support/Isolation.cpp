/*
 * Cuts the process off first, then overwrites the deployment settings, even when the network it
 * started in is kept.
 */
#include "support/Isolation.h"

#include "support/Process.h"

#include <cstdlib>

void IsolateProcess()
{
    if (!std::getenv("P2PQUORVA_TEST_KEEP_NETWORK") && !EnterPrivateNetwork())
        std::exit(EXIT_FAILURE);
    SetEnv("P2PQUORVA_REGION_HOST", "127.0.0.1");
    SetEnv("P2PQUORVA_ADDRESS_SERVICES", "");
    SetEnv("P2PQUORVA_NAME_SERVER", "");
}
