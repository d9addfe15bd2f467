// Single ownership of objects that are freed by a function.
#pragma once

#include <memory>

template <auto Free>
struct FreeWith {
    template <class T>
    void operator()(T* object) const
    {
        Free(object);
    }
};

/// For example Owned<evbuffer, evbuffer_free>.
template <class T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;
