/*
 * Plays the device's part in opening a direct UDP path to a client. The device first learns its
 * public address from the mapping server, and descriptions that arrive earlier wait until it is
 * known. Each description then starts a round of probes to the client's local and public
 * addresses, driven by one timer that all rounds share. The same port answers the client's probes
 * and accepts reliable-UDP connections, which either become media links or, when they close
 * unused, count as a verified path.
 */
#include "peers/DeviceNat.h"

#include "runtime/Bytes.h"

namespace peers {
namespace {

// Exactly 16 characters, the length of a transaction id in the STUN header that RequestMapping
// writes.
constexpr std::string_view kTransactionId = "device's mapping";
constexpr auto kMappingInterval = 200ms;

constexpr std::size_t kPunchSize = 24;
constexpr std::size_t kPunchTypeAt = 12;
constexpr std::uint32_t kDeviceProbe = 256;
constexpr std::uint32_t kClientProbe = 257;
constexpr std::uint32_t kAcknowledgement = 258;

/// A round is the plain attempt and then this many, a millisecond apart.
constexpr int kAttempts = 20;
constexpr int kLargestPredictedStep = 299;

void WriteAddress(ByteWriter& writer, Endpoint address, std::uint16_t aux)
{
    // Eight bytes: port, a spare 16-bit slot, then the address. AddressAt skips the slot, which is
    // why it reads the address at offset + 4.
    writer.Little<std::uint16_t>(address.port).Little<std::uint16_t>(aux).Little<std::uint32_t>(address.ip);
}

Endpoint AddressAt(std::string_view bytes, std::size_t offset)
{
    return {ByteReader(bytes.substr(offset + 4)).Little<std::uint32_t>(),
            ByteReader(bytes.substr(offset)).Little<std::uint16_t>()};
}

/// The MAPPED-ADDRESS of an answer to the device's own request.
std::optional<Endpoint> ReadMapped(std::string_view bytes)
{
    // The header is 4 bytes of type and length and then the id. A punch datagram does not carry
    // the id in that place, so it falls through to the punch handling in OnDatagram. STUN numbers
    // are big-endian, while the punch format is little-endian.
    ByteReader reader(bytes);
    reader.Skip(4);
    if (reader.Take(kTransactionId.size()) != kTransactionId)
        return std::nullopt;
    while (reader.Left() > 0) {
        const auto type = reader.Big<std::uint16_t>();
        ByteReader value(reader.Take(reader.Big<std::uint16_t>()));
        // Skips the reserved byte and the address family, which come before the port.
        value.Skip(2);
        const auto port = value.Big<std::uint16_t>();
        if (type == 1)
            return Endpoint{value.Big<std::uint32_t>(), port};
    }
    return std::nullopt;
}

/// How far the client's public port moves with each new destination; 0 when it stays or cannot be foreseen.
int PredictedStep(const NatInfo& client)
{
    // A step of 2 gives 2 for increasing ports and -2 for decreasing ones. Random ports, or a step
    // of 300 and more, give 0, and then each attempt goes to the same port.
    if (client.natType != kNatSymmetric || client.step > kLargestPredictedStep)
        return 0;
    return client.law == kPortsIncrease ? client.step : client.law == kPortsDecrease ? -client.step : 0;
}

} // namespace

std::string NatInfo::Bytes() const
{
    // Makes 4 + 4 + 4 * 8 = 40 bytes. The law travels in the spare slot of the first local address
    // (offset 10) and the step in that of the second (offset 18), where Parse looks for them.
    ByteWriter writer;
    writer.Little<std::uint32_t>(id).Little<std::uint32_t>(natType);
    WriteAddress(writer, local, law);
    WriteAddress(writer, local, step);
    WriteAddress(writer, mapped, 0);
    WriteAddress(writer, mapped, 0);
    return writer.Take();
}

NatInfo NatInfo::Parse(std::string_view bytes, std::size_t pair)
{
    Require(bytes.size() == 40, "a NAT description is not 40 bytes long");
    return {ByteReader(bytes).Little<std::uint32_t>(),
            ByteReader(bytes.substr(4)).Little<std::uint32_t>(),
            ByteReader(bytes.substr(10)).Little<std::uint16_t>(),
            ByteReader(bytes.substr(18)).Little<std::uint16_t>(),
            AddressAt(bytes, 8 + 8 * pair),
            AddressAt(bytes, 24 + 8 * pair)};
}

// m_own reads the address of m_port, so m_port must stay declared before it. The id starts at 0
// and is filled in when an answer is due.
DeviceNat::DeviceNat(Site& site, Device& device, const DeviceNatOptions& options)
    : m_site(site),
      m_device(device),
      m_mappingServer(options.mapping),
      m_port(
          site, {device.Options().lan.ip, 0}, [this](const Datagram& datagram) { OnDatagram(datagram); },
          [this](ClientMsPtr ms) { Accept(std::move(ms)); }),
      m_own{0, options.natType, options.law, options.step, m_port.Address(), {}},
      m_mappingTimer(site.Ground(), [this] { RequestMapping(); }),
      m_roundTimer(site.Ground(), [this] { SendAttempts(); })
{
    device.On(kNatInfo, [this](const DeviceMessage& request) {
        m_waiting.push_back(request);
        AnswerWaiting();
    });
    // A repeated punch takes the second address pair of the description, at offsets 16 and 32.
    device.On(kPunchAgain, [this](const DeviceMessage& notice) { StartRound(NatInfo::Parse(notice.payload, 1)); });
    if (!IsMapped())
        RequestMapping();
}

void DeviceNat::PushUpnpMapping()
{
    // Pairs the public address, known only after the mapping server has answered, with the port of
    // the device's local-network listener, not with the port of this object.
    m_site.Run([&] { m_device.Push(kUpnpMapping, UpnpMapping(m_own.mapped.ip, m_device.Lan().Address().port)); });
}

bool DeviceNat::IsMapped() const
{
    // A blocked device counts as mapped although its mapped address stays empty. Otherwise its
    // clients would wait for an answer for ever.
    return m_own.mapped.port != 0 || m_own.natType == kNatBlocked;
}

void DeviceNat::RequestMapping()
{
    // The length of 8 in the header covers the one attribute after the id: 4 bytes of type and
    // length, and 4 zero bytes.
    ByteWriter request;
    request.Big<std::uint32_t>(0x00010008).Append(kTransactionId).Big<std::uint32_t>(0x00030004).Zeros(4);
    m_port.Send(request.Bytes(), m_mappingServer);
    // UDP may lose the request or its answer, so it is repeated until OnDatagram stops the timer.
    m_mappingTimer.Start(kMappingInterval);
}

void DeviceNat::OnDatagram(const Datagram& datagram)
{
    if (const auto mapped = ReadMapped(datagram.bytes)) {
        m_own.mapped = *mapped;
        m_mappingTimer.Stop();
        return AnswerWaiting();
    }
    if (datagram.bytes.size() != kPunchSize)
        return;

    ByteReader reader(datagram.bytes);
    const std::string_view destination = reader.Take(kPunchTypeAt);
    const auto type = reader.Little<std::uint32_t>();
    const std::string_view ids = reader.Rest();
    if (type != kClientProbe)
        return m_site.Complain(m_device.Id() + ": a punch datagram of an unknown type");
    // The first 12 bytes and both ids go back unchanged and only the type differs. The reply goes
    // to the address the probe came from, which a NAT may have made different from the described
    // one.
    m_port.Send(ByteWriter().Append(destination).Little<std::uint32_t>(kAcknowledgement).Append(ids).Bytes(),
                datagram.from);
}

/// The device's first probes leave before its answer does, so its NAT is open by the time the client's arrive.
void DeviceNat::AnswerWaiting()
{
    if (!IsMapped())
        return;
    m_own.id = m_device.LoginId();
    // The list is emptied before the loop, so a request whose check throws is not met again at the
    // next call.
    for (const DeviceMessage& request : std::exchange(m_waiting, {})) {
        const NatInfo client = NatInfo::Parse(request.payload);
        Require(client.id == request.sender, "a NAT description names another sender");
        StartRound(client);
        m_device.Answer(request, kNatInfo + 1, m_own.Bytes());
        m_site.Note(clients, client);
    }
}

void DeviceNat::StartRound(const NatInfo& client)
{
    SendAttempt(m_rounds.emplace_back(Round{client}));
    m_roundTimer.StartPeriodic(1ms);
}

void DeviceNat::SendAttempts()
{
    // Attempts 1 to 20 follow the plain attempt 0 of StartRound. A round is dropped right after
    // its 20th, having sent 21 * 2 = 42 probes.
    for (Round& round : m_rounds) {
        ++round.attempt;
        SendAttempt(round);
    }
    m_rounds.remove_if([](const Round& round) { return round.attempt == kAttempts; });
    if (m_rounds.empty())
        m_roundTimer.Stop();
}

void DeviceNat::SendAttempt(const Round& round) const
{
    const NatInfo& client = round.client;
    SendProbe(client, client.local);
    // With a mapped port of 40000 and a step of 2, attempt 3 aims at 40006. Past 65535 the cast
    // wraps round.
    const int port = client.mapped.port + PredictedStep(client) * round.attempt;
    SendProbe(client, {client.mapped.ip, static_cast<std::uint16_t>(port)});
}

void DeviceNat::SendProbe(const NatInfo& client, Endpoint to) const
{
    ByteWriter probe;
    // Six words make the 24 bytes of kPunchSize, with the type as the fourth, at offset 12.
    for (const std::uint32_t word : {to.ip, std::uint32_t{to.port}, 0u, kDeviceProbe, m_own.id, client.id})
        probe.Little<std::uint32_t>(word);
    m_port.Send(probe.Bytes(), to);
}

/// A connection becomes a media link with its first byte.
void DeviceNat::Accept(ClientMsPtr ms)
{
    const auto onRead = [](ClientMs* link, void* user) {
        auto* self = static_cast<DeviceNat*>(user);
        self->m_device.AdoptMediaLink(self->TakeUnused(link));
    };
    // A connection that ends while still in m_unused never carried a byte, which is how a client
    // tests the path.
    const auto onEnd = [](ClientMs* link, short, void* user) {
        auto* self = static_cast<DeviceNat*>(user);
        self->TakeUnused(link);
        self->OnPathVerified();
    };
    // Taken before the move, since ms is empty afterwards.
    ClientMs* const link = ms.get();
    m_unused.emplace(link, std::move(ms));
    ClientMsSetCb(link, onRead, nullptr, onEnd, this);
    ClientMsSetWatermark(link, kMsRead, 1, kMsDefaultHighWatermark);
    ClientMsEnable(link, kMsRead);
}

void DeviceNat::HoldLiveUntilVerified()
{
    // Requests are held only until the first verified path. Later ones are served at once.
    m_device.On(kPlayLive, [this](const DeviceMessage& request) {
        if (m_nVerifiedPaths > 0)
            m_device.Serve(request);
        else
            m_heldLiveRequests.push_back(request);
    });
}

void DeviceNat::OnPathVerified()
{
    ++m_nVerifiedPaths;
    for (const DeviceMessage& request : std::exchange(m_heldLiveRequests, {}))
        m_device.Serve(request);
}

ClientMsPtr DeviceNat::TakeUnused(ClientMs* ms)
{
    // The link must still be in m_unused, as an empty node has no value to move out. Each link can
    // thus be taken once, either by its first byte or by its end.
    return std::move(m_unused.extract(ms).mapped());
}

} // namespace peers
