#include "session/media/StreamFraming.h"

#include "runtime/Bytes.h"
#include "signalling/DebugLog.h"

std::string EncodeStreamHead(std::uint32_t head, std::uint32_t type, std::size_t length)
{
    ByteWriter writer;
    writer.Little<std::uint32_t>(head).Little<std::uint32_t>(type);
    return writer.Little<std::uint32_t>(static_cast<std::uint32_t>(length)).Take();
}

MsIoBuf StreamReader::Room()
{
    if (m_bInBody)
        return {m_body.data() + m_nReceived, m_tHead.length - m_nReceived};
    return {m_headBytes.data() + m_nReceived, m_headBytes.size() - m_nReceived};
}

StreamReader::Result StreamReader::Filled(std::size_t count)
{
    m_nReceived += count;
    if (m_nReceived < (m_bInBody ? m_tHead.length : m_headBytes.size()))
        return Result::NeedMore;
    m_nReceived = 0;
    if (!std::exchange(m_bInBody, false))
        return OnHead();
    return m_tHead.head == kMediaHead ? Result::MediaBody : Result::RelayBody;
}

StreamReader::Result StreamReader::OnHead()
{
    ByteReader reader(m_headBytes.data(), m_headBytes.size());
    m_tHead.head = reader.Little<std::uint32_t>();
    m_tHead.type = reader.Little<std::uint32_t>();
    m_tHead.length = reader.Little<std::uint32_t>();
    return m_framing == Framing::Media ? CheckMediaHead() : CheckRelayHead();
}

StreamReader::Result StreamReader::CheckMediaHead()
{
    if (m_tHead.head == kRelayHead)
        return Result::NeedMore;
    if (m_tHead.head != kMediaHead || m_tHead.type != kStreamTypeFrame) {
        LOG_ERROR("verify stream head error: %x, %x", m_tHead.head, m_tHead.type);
        return Result::Broken;
    }
    if (m_tHead.length == 0 || m_tHead.length >= kMediaBodyLimit) {
        LOG_ERROR("stream length error: %d", static_cast<int>(m_tHead.length));
        return Result::Broken;
    }
    return BeginBody();
}

StreamReader::Result StreamReader::CheckRelayHead()
{
    if (m_tHead.head != kRelayHead) {
        LOG_ERROR("pTcpRelayConn->m_tHead.head: %x", m_tHead.head);
        return Result::Broken;
    }
    if (m_tHead.length >= kRelayBodyLimit) {
        LOG_ERROR("pTcpRelayConn->m_tHead.length: %d", static_cast<int>(m_tHead.length));
        return Result::Broken;
    }
    return m_tHead.length == 0 ? Result::NeedMore : BeginBody();
}

StreamReader::Result StreamReader::BeginBody()
{
    const std::size_t length = m_tHead.length;
    if (m_body.size() < length || (m_body.size() > kKeptBodyBytes && m_body.size() > 2 * length)) {
        // The old buffer goes first, so that a link never holds two, and the new one is exactly as long as the body:
        // a growing string would double it.
        m_body.clear();
        m_body.shrink_to_fit();
        m_body.assign(length, '\0');
    }
    m_bInBody = true;
    return Result::NeedMore;
}
