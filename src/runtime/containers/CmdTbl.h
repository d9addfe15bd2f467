// A table from four-byte command keys to handlers, by which a link dispatches what it receives. No locking.
#pragma once

#include "runtime/containers/RBTree.h"

#include <functional>
#include <string_view>

using CmdTblKey = std::array<std::uint8_t, 4>;

/// The key of a command number.
inline CmdTblKey CmdTblKeyOf(std::uint32_t command)
{
    return {static_cast<std::uint8_t>(command), static_cast<std::uint8_t>(command >> 8),
            static_cast<std::uint8_t>(command >> 16), static_cast<std::uint8_t>(command >> 24)};
}

/// The key of a name: its first four characters.
inline CmdTblKey CmdTblKeyOf(std::string_view name)
{
    CmdTblKey key{};
    for (std::size_t i = 0; i < key.size() && i < name.size(); ++i)
        key[i] = static_cast<std::uint8_t>(name[i]);
    return key;
}

/// Handlers take Args and return 0 when they have dealt with the message.
template <class... Args>
struct CmdTbl {
    using CmdTblCb = std::function<int(Args...)>;

    BinKeyMap<4, CmdTblCb> handlers;
};

/// Returns 0, or -1 when the key has a handler already.
template <class... Args>
int CmdTblAdd(CmdTbl<Args...>& table, const CmdTblKey& key, typename CmdTbl<Args...>::CmdTblCb handler)
{
    return RBTreeInsert(table.handlers, key, std::move(handler)) ? 0 : -1;
}

/// The handler's result, or -1 when the key has none. The handler may destroy the table.
template <class... Args, class... Given>
int CmdTblCall(const CmdTbl<Args...>& table, const CmdTblKey& key, Given&&... args)
{
    const auto* entry = RBTreeFind(table.handlers, key);
    if (!entry)
        return -1;
    const auto handler = entry->value;
    return handler(std::forward<Given>(args)...);
}
