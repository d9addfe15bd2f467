// The barrier that keeps exceptions out of libevent, out of thread procedures and out of the host.
#pragma once

#include "platform/Log.h"

#include <exception>

/// Runs the function. An exception is logged and goes no further; the result says whether there was none.
template <class Function>
bool RunGuarded(Function&& function) noexcept
{
    try {
        function();
        return true;
    } catch (const std::exception& error) {
        RUNTIME_LOG("exception: %s", error.what());
    } catch (...) {
        RUNTIME_LOG("unknown exception!");
    }
    return false;
}
