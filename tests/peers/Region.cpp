/*
 * Answers a client's request for service addresses with one TUP packet. OnBytes waits for a whole
 * frame, checks it strictly, records it and then sends the packet built by Answer. The addresses
 * are read and replaced through the site, so a test can change them between requests.
 */
#include "peers/Region.h"

namespace peers {
namespace {

constexpr const char* kPlainServant = "Quorva.RegionServer.UnsslRegionServerObj";
constexpr const char* kTlsServant = "Quorva.RegionServer.RegionServerObj";
constexpr const char* kFunction = "GetUserServiceAddr";
constexpr int kPacketType = 0x33;

Record::Map Attributes(const ServiceAddresses& services)
{
    Record record;
    int tag = 1;
    // Each service takes two tags, host then port: gateway 1 and 2, mapping 3 and 4, relay 5 and
    // 6. Empty hosts and zero ports are written out too, which OnBytes relies on when it compares
    // a request with Attributes({}).
    for (const ServiceAddress& address : {services.gateway, services.mapping, services.relay}) {
        record.Text(tag, address.host).Int(tag + 1, address.port);
        tag += 2;
    }
    return {{"sRsp", record.Nested()}};
}

} // namespace

Region::Region(Site& site, Endpoint address, ServiceAddresses services)
    : TcpPeer(site, "region", address), m_services(std::move(services))
{
}

ServiceAddresses Region::Services() const
{
    return m_site.Ask([&] { return m_services; });
}

void Region::SetServices(ServiceAddresses services)
{
    m_site.Run([&] { m_services = std::move(services); });
}

TupPacket Region::Answer() const
{
    return TupPacket{0, 1, kPlainServant, kFunction, Attributes(Services()), {}}.Returns(0);
}

std::size_t Region::OnBytes(LinkId id, std::string_view bytes)
{
    const auto frame = FirstLinkFrame(bytes);
    if (!frame)
        return 0;

    const TupPacket request = TupPacket::Parse(*frame);
    Require(request.servant == kPlainServant || request.servant == kTlsServant, "unknown servant");
    Require(request.function == kFunction, "unknown function");
    Require(request.packetType == kPacketType && request.requestId == 1, "wrong packet type or request id");
    Require(request.attributes == Attributes({}) && request.status.empty(), "the request is not an empty \"sRsp\"");
    // Noted before Admit decides, so a request that gets no regular answer is recorded as well.
    m_site.Note(requests, request);
    if (Admit(id, *frame))
        SendTo(id, Answer().Frame());
    return frame->size();
}

} // namespace peers
