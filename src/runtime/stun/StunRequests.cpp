#include "runtime/stun/StunRequests.h"

#include "platform/Log.h"

#include <algorithm>

bool StunRequests::Send(MsSocket sock, StunAddrV4 to, StunTest test)
{
    const StunMessage request =
        stunBuildBindReq({}, test == StunTest::ChangePort, test == StunTest::ChangeIp, static_cast<std::uint8_t>(test));
    const std::string datagram = stunEncodeMsg(request);
    const int sent = SendToMs(sock, datagram.data(), datagram.size(), to);
    if (sent != static_cast<int>(datagram.size())) {
        RUNTIME_LOG("Send msg error: %d/%zu, maybe network is unreachable!", sent, datagram.size());
        return false;
    }
    m_sentIds.push_back(request.transactionId);
    return true;
}

std::optional<StunTest> StunRequests::TestOf(const StunMessage& message) const
{
    if (std::find(m_sentIds.begin(), m_sentIds.end(), message.transactionId) == m_sentIds.end())
        return std::nullopt;
    return static_cast<StunTest>(message.transactionId.front());
}
