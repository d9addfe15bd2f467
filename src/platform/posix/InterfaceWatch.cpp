#include "platform/LocalAddress.h"

std::unique_ptr<InterfaceWatch> WatchInterfaces()
{
    return nullptr;
}
