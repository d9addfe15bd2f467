// A host's plug-in that is linked to the shared library, so that loading and unloading one does the same to the other.
#pragma once

#include <P2PQuorvaSdk/VantriProAccess.h>

/// What the plug-in's one export, "GetPlugin", returns.
struct Plugin {
    int (*init)();
    int (*startVideo)(__tagNewP2PPlayParam* play);
    void (*uninit)();
};
