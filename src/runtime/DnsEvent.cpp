#include "runtime/DnsEvent.h"

#include "platform/Guarded.h"
#include "platform/Process.h"
#include "platform/Socket.h"
#include "runtime/containers/RBTree.h"

#include <event2/dns.h>

#include <mutex>

namespace {

/// The callbacks that are still wanted, by request number. Results on their way hold a share of it, so they may
/// outlive the resolver. Any thread.
class Requesters {
public:
    int Add(DnsEventCb callback)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bClosed)
            return -1;
        m_nLastNumber = m_nLastNumber % INT32_MAX + 1;
        RBTreeInsert(m_callbacks, m_nLastNumber, std::move(callback));
        return m_nLastNumber;
    }

    std::optional<DnsEventCb> Take(int reqNum)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return RBTreeDelete(m_callbacks, reqNum);
    }

    void Close()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bClosed = true;
        RBTreeClear(m_callbacks);
    }

private:
    std::mutex m_mutex;
    RBTreeU64<DnsEventCb> m_callbacks;
    int m_nLastNumber = 0;
    bool m_bClosed = false;
};

/// One lookup, from its start until libevent has called back for it, which it does for a cancelled one too.
struct DnsEventReq {
    DnsEvent* dns;
    GroundMs* requester;
    int number;
    evdns_getaddrinfo_request* handle = nullptr;
    bool cancelled = false;
};

} // namespace

struct DnsEvent {
    const std::shared_ptr<Requesters> requesters = std::make_shared<Requesters>();
    GroundMsPtr ground;

    // These belong to the resolver's thread.
    evdns_base* base = nullptr;
    RBTreeU64<DnsEventReq> lookups;
    /// Frees the evdns base should the loop end of itself, when nobody can reach it to do so.
    std::optional<GroundExitListener> loopEnd;
};

namespace {

void DnsEventFreeBase(DnsEvent* dns)
{
    evdns_base_free(std::exchange(dns->base, nullptr), 0);
    dns->loopEnd.reset();
}

void DnsEventOnStart(GroundMs* ground, void* data, int)
{
    auto* dns = static_cast<DnsEvent*>(data);
    dns->base = evdns_base_new(GroundMsGetBase(ground), EVDNS_BASE_INITIALIZE_NAMESERVERS);
    if (!dns->base) {
        // The system names no server. Dotted text, the hosts file and a server added later still work.
        dns->base = evdns_base_new(GroundMsGetBase(ground), 0);
        if (!dns->base)
            return;
        evdns_base_load_hosts(dns->base, HostsFilePath().c_str());
    }
    dns->loopEnd.emplace(ground, [dns] { DnsEventFreeBase(dns); });
    evdns_base_set_option(dns->base, "randomize-case:", "0");
    // The IPv4 and IPv6 queries of a lookup go to different servers, and libevent gives up on one three seconds after
    // the other has ended. A query that went to a dead server has to reach the next ones before that.
    evdns_base_set_option(dns->base, "timeout:", "1");
    evdns_base_set_option(dns->base, "attempts:", "15");
}

std::vector<DnsAddress> ToAddresses(const evutil_addrinfo* list)
{
    std::vector<DnsAddress> addresses;
    for (; list; list = list->ai_next) {
        if (const auto v4 = ToEndpoint(list->ai_addr))
            addresses.push_back({MsIPv4IntToStr(v4->ip), false});
        else if (std::string v6 = IPv6Text(list->ai_addr); !v6.empty())
            addresses.push_back({std::move(v6), true});
    }
    return addresses;
}

void DnsEventDeliver(const DnsEventReq& req, int errCode, std::vector<DnsAddress> addresses)
{
    GroundMsPost(req.requester,
                 [requesters = req.dns->requesters, number = req.number, errCode, found = std::move(addresses)] {
                     if (const auto callback = requesters->Take(number))
                         (*callback)(number, errCode, found);
                 });
}

void DnsEventCallBack(int errCode, evutil_addrinfo* result, void* user)
{
    const Owned<evutil_addrinfo, evutil_freeaddrinfo> list(result);
    const DnsEventReq req = *static_cast<DnsEventReq*>(user);
    RBTreeDelete(req.dns->lookups, req.number);
    if (req.cancelled)
        RUNTIME_LOG("%s", "");
    else
        RunGuarded([&] { DnsEventDeliver(req, errCode, ToAddresses(list.get())); });
}

void DnsEventCancel(DnsEventReq& req)
{
    if (!std::exchange(req.cancelled, true))
        evdns_getaddrinfo_cancel(req.handle);
}

void DnsEventReqAddInt(const DnsEventReq& wanted, const std::string& name, DnsFamily family)
{
    DnsEvent* dns = wanted.dns;
    DnsEventReq& req = RBTreeInsert(dns->lookups, wanted.number, wanted)->value;
    evutil_addrinfo hints{};
    hints.ai_flags = EVUTIL_AI_CANONNAME;
    hints.ai_family = family == DnsFamily::IPv4 ? AF_INET : AF_UNSPEC;
    hints.ai_protocol = IPPROTO_TCP;
    auto* handle = evdns_getaddrinfo(dns->base, name.c_str(), nullptr, &hints, &DnsEventCallBack, &req);
    if (!handle)
        return; // Answered on the spot; the record is gone.
    req.handle = handle;
    if (evdns_base_count_nameservers(dns->base) == 0) {
        // libevent would keep the lookup until a name server turns up.
        DnsEventDeliver(req, EVUTIL_EAI_FAIL, {});
        DnsEventCancel(req);
    }
}

/// Returns whether libevent has yet to call back for some lookup.
bool DnsEventCancelAll(DnsEvent* dns)
{
    RBTreeWalk(dns->lookups, [](std::uint64_t, DnsEventReq& req) {
        DnsEventCancel(req);
        return 0;
    });
    return RBTreeSize(dns->lookups) > 0;
}

} // namespace

DnsEvent* DnsEventBaseCreate()
{
    auto dns = std::make_unique<DnsEvent>();
    dns->ground.reset(GroundMsInit("DnsEvent", dns.get(), 0, &DnsEventOnStart));
    return dns->ground && dns->base ? dns.release() : nullptr;
}

void DnsEventBaseDestroy(DnsEvent* dns)
{
    if (!dns)
        return;
    const std::unique_ptr<DnsEvent> owned(dns);
    RUNTIME_LOG("%s", "");
    dns->requesters->Close();
    // Cancelled lookups complete on the following loop passes, and each call here is one more pass.
    while (GroundMsCall(dns->ground.get(), false, [dns] { return DnsEventCancelAll(dns); })) {
    }
    // The probe of a failed server has to end on a pass of its own: freed with the base, it would use its freed server.
    GroundMsRun(dns->ground.get(), [dns] { evdns_base_clear_nameservers_and_suspend(dns->base); });
    GroundMsRun(dns->ground.get(), [dns] { DnsEventFreeBase(dns); });
    dns->ground.reset();
}

GroundMs* DnsEventGround(DnsEvent* dns)
{
    return dns->ground.get();
}

void DnsEventAddNameServer(DnsEvent* dns, const std::string& ip)
{
    GroundMsRun(dns->ground.get(), [&] { evdns_base_nameserver_ip_add(dns->base, ip.c_str()); });
}

int DnsEventReqAdd(DnsEvent* dns, const std::string& name, DnsFamily family, GroundMs* requester, DnsEventCb callback)
{
    const int number = dns->requesters->Add(std::move(callback));
    if (number <= 0)
        return number;
    if (GroundMsPost(dns->ground.get(), [=] { DnsEventReqAddInt({dns, requester, number}, name, family); }))
        return number;
    // The lookup never starts, so the requester has to know now, and no callback may stay filed for it.
    RUNTIME_LOG("cannot reach the resolver to look up %s", name.c_str());
    dns->requesters->Take(number);
    return 0;
}

void DnsEventReqDel(DnsEvent* dns, int reqNum)
{
    // Unknown once delivered or once the resolver is being destroyed.
    if (!dns->requesters->Take(reqNum))
        return RUNTIME_LOG("%s", "");
    GroundMsPost(dns->ground.get(), [dns, reqNum] {
        if (auto* lookup = RBTreeFind(dns->lookups, reqNum))
            DnsEventCancel(lookup->value);
        else
            RUNTIME_LOG("%s", ""); // Completed, and its result is on its way to be dropped.
    });
}

const char* DnsEventErrorText(int errCode)
{
    return evutil_gai_strerror(errCode);
}
