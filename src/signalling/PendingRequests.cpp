#include "signalling/PendingRequests.h"

#include "signalling/DebugLog.h"

#include <cinttypes>

std::uint64_t PendingRequests::Add(std::uint64_t key, int command, const AnswerWait& wait)
{
    LOG_DEBUG("nReqRsp: %" PRIu64, key);
    if (key == 0 || Has(key)) {
        LOG_WARNING("mission: %" PRIu64 " has been exist!", key);
        return 0;
    }

    Request& request = m_requests[key];
    request.command = command;
    request.wait = wait;
    if (wait.timeout != kNoRequestTimeout)
        request.timer.emplace(m_pGround, [this, key] { RequestTimeoutCb(key); }).Start(wait.timeout);
    return key;
}

bool PendingRequests::Answer(std::uint64_t key, int type, std::string_view payload)
{
    const auto found = m_requests.find(key);
    if (found == m_requests.end())
        return false;

    const AnswerWait wait = found->second.wait;
    if (wait.oneShot)
        m_requests.erase(found);
    wait.callback->ReqMsgRespProcessCb(key, false, type, payload);
    return true;
}

int PendingRequests::Cancel(std::uint64_t key)
{
    if (m_requests.erase(key) == 0)
        return -1;
    LOG_DEBUG("mission: %" PRIu64 " canceled!", key);
    return 0;
}

void PendingRequests::RequestTimeoutCb(std::uint64_t key)
{
    LOG_DEBUG("mission: %" PRIu64 " request %s timeout!", key, m_strDestination.c_str());
    const auto unfiled = m_requests.extract(key);
    const Request& request = unfiled.mapped();
    request.wait.callback->ReqMsgRespProcessCb(key, true, request.command, {});
}
