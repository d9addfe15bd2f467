#include "runtime/sct/SctSock.h"

#include <algorithm>

namespace {

/// Dumps a time-out as seconds and microseconds, with the largest count of seconds standing for none.
void LogTimeout(MsTimeout timeout)
{
    constexpr std::int32_t kNoneSeconds = 0x7FFFFF;
    ByteWriter writer;
    writer.Little<std::int32_t>(timeout == kMsNoTimeout ? kNoneSeconds : timeout.count() / 1000);
    writer.Little<std::int32_t>(timeout.count() % 1000 * 1000);
    LogPrintHex(writer.Bytes().data(), writer.Bytes().size());
}

} // namespace

SctSock::Direction::Direction(SctSock& sock, void (SctSock::*onNotify)(), short timeoutEvent)
    : notification(sock.m_pGround, sock.Guarded(onNotify)),
      timeoutTimer(sock.m_pGround, [&sock, timeoutEvent] { sock.Guard([&] { sock.OnTimeout(timeoutEvent); }); })
{
}

void SctSock::Direction::RestartTimeout()
{
    if (timeout == kMsNoTimeout || disabled)
        timeoutTimer.Stop();
    else
        timeoutTimer.Start(timeout);
}

void SctSock::Direction::Stop()
{
    timeout = kMsNoTimeout;
    timeoutTimer.Stop();
    notification.Stop();
}

void SctSock::SetCallbacks(SctReadCb onRead, SctReadCb onWrite, SctEventCb onEvent, void* user)
{
    m_reading.callback = onRead;
    m_writing.callback = onWrite;
    m_onEvent = onEvent;
    m_pUser = user;
}

bool SctSock::SetTimeouts(MsTimeout read, MsTimeout write)
{
    if (!m_onEvent)
        return false;
    LogTimeout(write);
    m_reading.timeout = read;
    m_writing.timeout = write;
    m_reading.RestartTimeout();
    m_writing.RestartTimeout();
    return true;
}

bool SctSock::SetWatermark(short directions, std::size_t low, std::size_t high)
{
    if (!m_onEvent)
        return false;
    if (directions & kMsRead) {
        m_reading.low = low;
        m_reading.high = high;
        PullInput();
    }
    if (directions & kMsWrite) {
        m_writing.low = low;
        m_writing.high = high;
        if (m_state == SctSockState::Connected)
            m_writing.notification.Trigger();
    }
    return true;
}

void SctSock::Enable(short direction)
{
    if (direction & kMsRead) {
        if (std::exchange(m_reading.disabled, false)) {
            m_reading.RestartTimeout();
            if (m_pReceiver)
                m_pReceiver->AnnounceRoom();
        }
        PullInput();
    } else if (direction & kMsWrite) {
        m_writing.disabled = false;
        PushOutput();
    }
}

void SctSock::Disable(short direction)
{
    if (direction & kMsRead) {
        m_reading.disabled = true;
        m_reading.timeoutTimer.Stop();
    } else if (direction & kMsWrite) {
        m_writing.disabled = true;
    }
}

std::size_t SctSock::Read(void* buffer, std::size_t size)
{
    const std::size_t taken = m_input.Read(buffer, size);
    PullInput();
    return taken;
}

void SctSock::SocketGotData()
{
    PullInput();
}

/// Tops the input up from the receiver and has the reader told.
void SctSock::PullInput()
{
    if (m_reading.disabled)
        return;
    if (m_pReceiver && m_pReceiver->SctPullInput(m_input, m_reading.high, Now()))
        m_reading.RestartTimeout();
    ScheduleTraffic();
    m_reading.notification.Trigger();
}

void SctSock::SctReadNotifyCb()
{
    if (!m_reading.disabled && m_reading.callback && m_input.Length() >= std::max<std::size_t>(m_reading.low, 1))
        m_reading.callback(this, m_pUser);
    // A reader that takes something raises the notification again; one that does not has had all it can use.
    if (!m_reading.disabled && !m_reading.notification.IsRunning() && std::exchange(m_bBreakUnreported, false))
        RaiseEvent(kMsEventError);
}

bool SctSock::Write(const MsIoVec* pieces, std::size_t count)
{
    const bool over =
        m_state == SctSockState::Closing || m_state == SctSockState::Broken || m_state == SctSockState::Closed;
    if (over || m_output.Length() >= m_writing.high)
        return false;
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i)
        total += pieces[i].length;
    if (total == 0)
        return false;

    std::string message;
    message.reserve(total);
    for (std::size_t i = 0; i < count; ++i)
        message.append(static_cast<const char*>(pieces[i].data), pieces[i].length);
    m_output.Push(std::move(message));
    PushOutput();
    return true;
}

void SctSock::SctOutputDrain()
{
    PushOutput();
}

/// Offers the output to the sender and has the writer told.
void SctSock::PushOutput()
{
    if (!m_pSender || m_writing.disabled || m_output.IsEmpty())
        return;
    if (m_pSender->SctSenderAddData(m_output, Now()))
        m_writing.RestartTimeout();
    ScheduleTraffic();
    m_writing.notification.Trigger();
}

void SctSock::SctWriteNotifyCb()
{
    if (m_writing.callback && m_output.Length() < m_writing.low)
        m_writing.callback(this, m_pUser);
}

void SctSock::OnTimeout(short event)
{
    RUNTIME_LOG("pSock->nSockID: %X", m_nId);
    RaiseEvent(event);
}

void SctSock::RaiseEvent(short event)
{
    if (m_onEvent)
        m_onEvent(this, event, m_pUser);
}
