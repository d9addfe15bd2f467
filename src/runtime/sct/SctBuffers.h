// The buffers between a connection and its user. Payloads pass through them by reference.
// They belong to the connection's thread.
#pragma once

#include "runtime/Owned.h"
#include "runtime/sct/SctPacket.h"

#include <event2/buffer.h>

#include <deque>

/// A libevent buffer, which is the form in which users ask for a length.
class SctBuffer {
public:
    SctBuffer();

    evbuffer* Get() const { return m_pBuffer.get(); }
    std::size_t Length() const { return evbuffer_get_length(Get()); }

private:
    Owned<evbuffer, evbuffer_free> m_pBuffer;
};

/// Bytes in order that the user has not read yet.
class SctInput : public SctBuffer {
public:
    void Append(SctPacketPtr packet);
    std::size_t Read(void* buffer, std::size_t size);
};

/// Written messages that the sender has not taken yet.
class SctOutput : public SctBuffer {
public:
    bool IsEmpty() const { return m_messages.empty(); }
    /// The message must not be empty.
    void Push(std::string message);
    /// There must be one.
    std::string Pop();

private:
    std::deque<std::string> m_messages;
};
