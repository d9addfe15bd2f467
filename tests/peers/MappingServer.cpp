/*
 * Answers STUN Binding Requests on four UDP ports, made of two IP addresses with two port numbers
 * each. Serve parses a request, lets the script choose the mapped address, and replies from the
 * port that the request's change flags select. All requests that parse are filed, answered or not.
 */
#include "peers/MappingServer.h"

#include "peers/Record.h"
#include "runtime/Bytes.h"

namespace peers {
namespace {

// These are bits of an index into m_ports: 0 is the base address, and 3 differs from it in both IP
// and port.
constexpr std::size_t kOtherPort = 1;
constexpr std::size_t kOtherIp = 2;

std::string AddressAttribute(std::uint16_t type, Endpoint address)
{
    ByteWriter writer;
    // The words are type, length, address family and port. The length 8 leaves out the type and
    // itself, so an attribute takes 12 bytes.
    for (const std::uint16_t word : {type, std::uint16_t{8}, std::uint16_t{1}, address.port})
        writer.Big<std::uint16_t>(word);
    return writer.Big<std::uint32_t>(address.ip).Take();
}

} // namespace

BindingRequest ReadBindingRequest(const Datagram& datagram)
{
    ByteReader reader(datagram.bytes);
    Require(reader.Big<std::uint32_t>() == 0x00010008, "no Binding Request with one attribute");
    const std::string_view id = reader.Take(16);
    Require(reader.Big<std::uint32_t>() == 0x00030004, "no CHANGE-REQUEST");
    const auto flags = reader.Big<std::uint32_t>();
    // Reads are checked together here, so a datagram that is too short fails at the latest now.
    // Flag bits other than 4 and 2 are refused.
    Require(reader.Ok() && reader.Left() == 0 && (flags & ~6u) == 0, "a malformed CHANGE-REQUEST");
    return {datagram.from, std::string(id), (flags & 4) != 0, (flags & 2) != 0};
}

std::string BindingAnswer(std::string_view id, Endpoint mapped, Endpoint changed)
{
    // The low half of the head, 0x18, is 24: two attributes of 12 bytes. It must change with them.
    return ByteWriter().Big<std::uint32_t>(0x01010018).Append(id).Take() + AddressAttribute(1, mapped) +
           AddressAttribute(5, changed);
}

MappingServer::MappingServer(Site& site, Endpoint address) : m_site(site)
{
    for (std::size_t port = 0; port <= (kOtherPort | kOtherIp); ++port) {
        // The IP address after the given one must be usable on this machine too.
        const Endpoint at{address.ip + (port & kOtherIp ? 1 : 0),
                          static_cast<std::uint16_t>(address.port + (port & kOtherPort))};
        m_ports.push_back(std::make_unique<UdpPort>(site, at, [this, port](const Datagram& datagram) {
            try {
                Serve(port, datagram);
            } catch (const Malformed& error) {
                m_site.Complain(std::string("mapping server: ") + error.what());
            }
        }));
    }
}

void MappingServer::On(Script script)
{
    m_site.Run([&] { m_script = std::move(script); });
}

void MappingServer::Serve(std::size_t port, const Datagram& datagram)
{
    BindingRequest request = ReadBindingRequest(datagram);
    request.atSecondAddress = (port & kOtherIp) != 0;
    // Without a script the client learns the address that its request came from. A script that
    // returns no address leaves the request unanswered.
    if (const auto mapped = m_script ? m_script(request) : request.from) {
        // Flipping bits works from any port: a request at port 1 that asks for another IP is
        // answered from 1 ^ 2 = 3.
        const UdpPort& sender =
            *m_ports[port ^ (request.changeIp ? kOtherIp : 0) ^ (request.changePort ? kOtherPort : 0)];
        sender.Send(BindingAnswer(request.id, *mapped, m_ports[port ^ kOtherIp ^ kOtherPort]->Address()), request.from);
    }
    // Filed last, so the answer has already been handed to the port when a test sees the request.
    m_site.Note(requests, request);
}

} // namespace peers
