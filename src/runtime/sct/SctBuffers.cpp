#include "runtime/sct/SctBuffers.h"

#include <algorithm>
#include <new>

namespace {

/// A shorter payload is copied: a reference pins a whole packet, and watermarks count only payload bytes.
constexpr std::size_t kMinReferencedPayload = 256;

/// libevent's buffers fail only for want of memory.
void Require(bool succeeded)
{
    if (!succeeded)
        throw std::bad_alloc();
}

void FreePacket(const void*, std::size_t, void* packet)
{
    const SctPacketPtr owner(static_cast<SctPacket*>(packet));
}

} // namespace

SctBuffer::SctBuffer() : m_pBuffer(evbuffer_new())
{
    Require(m_pBuffer != nullptr);
}

void SctInput::Append(SctPacketPtr packet)
{
    const std::string_view payload = packet->Body();
    if (payload.size() < kMinReferencedPayload)
        Require(payload.empty() || evbuffer_add(Get(), payload.data(), payload.size()) == 0);
    else
        Require(evbuffer_add_reference(Get(), payload.data(), payload.size(), FreePacket, packet.release()) == 0);
}

std::size_t SctInput::Read(void* buffer, std::size_t size)
{
    return static_cast<std::size_t>(std::max(evbuffer_remove(Get(), buffer, size), 0));
}

void SctOutput::Push(std::string message)
{
    const std::string& queued = m_messages.emplace_back(std::move(message));
    const bool added = evbuffer_add_reference(Get(), queued.data(), queued.size(), nullptr, nullptr) == 0;
    if (!added)
        m_messages.pop_back();
    Require(added);
}

std::string SctOutput::Pop()
{
    evbuffer_drain(Get(), m_messages.front().size());
    std::string message = std::move(m_messages.front());
    m_messages.pop_front();
    return message;
}
