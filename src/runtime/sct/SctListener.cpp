#include "runtime/sct/SctListener.h"

#include "platform/Log.h"
#include "platform/Random.h"
#include "runtime/sct/SctPort.h"
#include "runtime/sct/SctSock.h"

#include <openssl/evp.h>

namespace {

constexpr std::chrono::seconds kPendingLife{15};
/// Closed connections linger for half a minute and leave the backlog at once, so the backlog alone is no bound.
constexpr std::size_t kMaxSocksOnPort = 1024;

} // namespace

SctListener::SctListener(SctPort& port, const SctServerParam& param) : m_port(port), m_param(param)
{
    RandomBytes(m_secret.data(), m_secret.size());
}

void SctListener::SctPortListenProcess(const SctHandshake& request, Endpoint from)
{
    if (request.mss < kSctMinMss) {
        RUNTIME_LOG("Mss:%d refused", request.mss);
        return;
    }
    const auto found = m_pending.find(request.sockId);
    if (found == m_pending.end()) {
        Challenge(request, from);
        return;
    }

    SctPending& pending = found->second;
    if (from != pending.peer)
        return;
    const bool challenged = pending.answer.requestType == SctHandshake::kOpening;
    if (request.requestType == SctHandshake::kConfirming) {
        if (request.cookie != pending.answer.cookie)
            return;
        if (challenged)
            AcceptNewConnect(pending, request);
        else
            Answer(pending, request.sockId);
    } else if (request.requestType == SctHandshake::kOpening && challenged) {
        Answer(pending, request.sockId);
    } else {
        RUNTIME_LOG("Bug! type:%d", request.requestType);
    }
}

void SctListener::Challenge(const SctHandshake& request, Endpoint from)
{
    if (request.requestType != SctHandshake::kOpening) {
        RUNTIME_LOG("no handshake with %X", request.sockId);
        return;
    }
    if (static_cast<int>(PendingCount()) >= m_param.backlog) {
        RUNTIME_LOG("Backlog full!");
        return;
    }
    const std::int32_t peerId = request.sockId;
    SctPending& pending =
        m_pending.try_emplace(peerId, m_port.Ground(), [this, peerId] { Forget(peerId); }).first->second;
    pending.answer = request;
    pending.answer.cookie = SctCookie(from);
    pending.peer = from;
    pending.expiry.Start(kPendingLife);
    Answer(pending, peerId);
}

void SctListener::AcceptNewConnect(SctPending& pending, const SctHandshake& request)
{
    if (m_port.SockCount() >= kMaxSocksOnPort) {
        RUNTIME_LOG("Backlog full!");
        return;
    }
    SctSock& sock = m_port.AddSock();
    const SctTerms& terms = sock.Accept(request, pending.peer, m_param.sizes);

    SctHandshake& answer = pending.answer;
    answer.initialSeq = terms.initialSeq;
    answer.mss = terms.mss;
    answer.flowWindow = terms.recvPackets;
    answer.requestType = SctHandshake::kConfirming;
    answer.sockId = sock.Id();
    answer.peerIp = pending.peer.ip;
    Answer(pending, request.sockId);
    m_param.onAccept(&m_port, &sock, pending.peer, m_param.user);
}

void SctListener::Answer(const SctPending& pending, std::int32_t peerId) const
{
    SctHeader header = SctHeader::Control(SctCtrlType::Handshake);
    header.destId = peerId;
    m_port.Send(header, pending.answer.Encode(), pending.peer);
}

std::uint32_t SctListener::SctCookie(Endpoint requester) const
{
    std::string text = Format("%s:%u:", MsIPv4IntToStr(requester.ip).c_str(), requester.port);
    text.append(m_secret.data(), m_secret.size());
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    // A system may forbid MD5. The cookie is kept with the handshake, so any number nobody can guess will do then.
    if (EVP_Digest(text.data(), text.size(), digest.data(), nullptr, EVP_md5(), nullptr) != 1)
        return RandomU32();
    return ByteReader(digest.data(), digest.size()).Big<std::uint32_t>();
}
