// The receiver of one request's answers. Belongs to "ClientCore".
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

/// How long a request waits, counted from its sending; answers do not renew it.
using RequestTimeout = std::chrono::milliseconds;
constexpr RequestTimeout kNoRequestTimeout{0};

namespace DvClient {

/// The link that carries the request only points at this object. So a subclass that is destroyed while its request
/// number is not 0 must cancel the request with the link.
class ReqMsgRespCallback {
public:
    ReqMsgRespCallback() = default;
    virtual ~ReqMsgRespCallback() = default;
    ReqMsgRespCallback(const ReqMsgRespCallback&) = delete;
    ReqMsgRespCallback& operator=(const ReqMsgRespCallback&) = delete;

    /// The number under which the request is filed; 0 while it is not.
    std::uint64_t SetReqNum(std::uint64_t nReqNum) { return m_nReqNum = nReqNum; }
    std::uint64_t GetReqNum() const { return m_nReqNum; }

    /// The mission that the request belongs to; only its session gives that a meaning.
    void SetMissNum(int nMissNum) { m_nMissNum = nMissNum; }
    int GetMissNum() const { return m_nMissNum; }

    /// An answer (nType is its command number) or the time-out (nType is the request's, and there is no payload).
    /// The payload stays valid for the whole call, which may destroy this object, its session and the link.
    /// It is never called from inside the call that sent the request.
    virtual void ReqMsgRespProcessCb(std::uint64_t nReqNum, bool bIsTimeout, int nType, std::string_view payload) = 0;

private:
    std::uint64_t m_nReqNum = 0;
    int m_nMissNum = 0;
};

} // namespace DvClient
