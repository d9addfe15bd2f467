/*
 * Joins a client's link to a device's link and then passes their bytes through. The client binds
 * first and receives two numbers; a device joins by presenting them on a link of its own. Device
 * bytes flow to the client from the join on, and client bytes flow to the device from the client's
 * first forward message. m_devices maps a bound client's link id to its device's link, which is
 * null until the join.
 */
#include "peers/Relay.h"

#include "peers/Wire.h"
#include "runtime/Bytes.h"

namespace peers {
namespace {

constexpr std::size_t kDeviceIdSize = 14;
constexpr std::string_view kAccess = "000000000";
constexpr std::size_t kAccessSize = 64;
constexpr std::size_t kMostBacklog = 256 << 10;

/// The bind answer's second number is this much above its first, so that a swap of the two shows.
constexpr std::int32_t kSockFdOffset = 70000;

/// Passes everything that one link reads to the other.
void Pipe(const LinkPtr& from, const LinkPtr& to)
{
    // The callback belongs to its own link, so a plain pointer serves there; the other link is
    // held weakly so that the two do not keep each other alive.
    from->OnBytes([from = from.get(), weakTo = std::weak_ptr(to)](std::string_view bytes) {
        if (const LinkPtr target = weakTo.lock()) {
            target->Send(bytes);
            // Above 256 KiB of backlog the source stops being read. The OnRoom callback below
            // lifts the hold once the target has drained.
            from->HoldReading(target->Backlog() > kMostBacklog);
        }
        return bytes.size();
    });
    to->OnRoom([to = to.get(), weakFrom = std::weak_ptr(from)] {
        if (const LinkPtr source = weakFrom.lock())
            source->HoldReading(to->Backlog() > kMostBacklog);
    });
}

} // namespace

std::size_t Relay::OnBytes(LinkId id, std::string_view bytes)
{
    const auto head = StreamHead::First(bytes);
    if (!head)
        return 0;
    Require(head->head == kRelayHead, "media came before the forward message");

    if (head->type == kRelayJoin)
        Join(id, head->Body(bytes));
    else if (Admit(id, bytes.substr(0, head->Total()))) {
        Require(head->type == kRelayBind || head->type == kRelayForward, "unknown message");
        head->type == kRelayBind ? Bind(id, head->Body(bytes)) : Forward(id, head->Body(bytes));
    }
    return head->Total();
}

void Relay::Bind(LinkId id, std::string_view body)
{
    const std::string_view field = body.substr(0, kDeviceIdSize);
    const std::string_view deviceId = field.substr(0, field.find('\0'));
    // Rebuilding the expected body and comparing it checks size, padding and access string in one
    // step.
    Require(body == ByteWriter().Padded(deviceId, kDeviceIdSize).Padded(kAccess, kAccessSize).Bytes(),
            "a bind has the wrong size, padding or access string");
    // The null entry marks the client as bound and still without a device.
    Require(m_devices.emplace(id, nullptr).second, "a second bind came on one link");

    // Link 5 yields the numbers 5 and 70005, from which Join finds the client again.
    const auto sessionId = static_cast<std::int32_t>(id);
    const RelayBind bind{std::string(deviceId), sessionId, sessionId + kSockFdOffset};
    m_site.Note(binds, bind);
    ByteWriter answer;
    answer.Little<std::int32_t>(bind.sessionId).Little<std::int32_t>(bind.sockFd);
    SendTo(id, StreamMessage(kRelayHead, kRelayBindAnswer, answer.Bytes()));
}

void Relay::Join(LinkId id, std::string_view body)
{
    ByteReader in(body);
    const auto client = in.Little<LinkId>();
    Require(in.Little<std::uint32_t>() == client + kSockFdOffset, "a device was given numbers of no bind answer");

    const auto found = m_devices.find(client);
    if (found == m_devices.end() || !Find(client))
        return Find(id)->Drop();
    // Replacing the first device's link would cut off a client already being served.
    Require(!found->second, "a second device joined one client");

    // Release takes the link out of this peer's care, so its bytes no longer come to OnBytes and
    // the map holds it from now on.
    const LinkPtr device = found->second = Release(id);
    device->Send(StreamMessage(kRelayHead, kRelayJoin, {}));
    // If the client is still linked, closing it leads to OnEnd, which clears the entry; otherwise
    // the entry is cleared here.
    device->OnEnd([this, client] {
        if (const LinkPtr link = Find(client))
            link->Close();
        else
            m_devices.erase(client);
    });
    Pipe(device, Find(client));
}

void Relay::Forward(LinkId id, std::string_view body)
{
    const auto inner = StreamHead::First(body);
    Require(inner && inner->Total() == body.size(), "a forward message does not hold exactly one stream message");
    const LinkPtr device = m_devices[id];
    // A test that answers in the device's place plays the device's part on this link too.
    if (!device)
        return Find(id)->OnBytes([](std::string_view bytes) { return bytes.size(); });
    // Only the inner message goes on, without its wrapper. The pipe then carries later client
    // bytes unwrapped, so this must be sent first.
    device->Send(body);
    Pipe(Find(id), device);
}

void Relay::OnEnd(LinkId id)
{
    const LinkPtr device = m_devices[id];
    if (!device || device->Backlog() == 0) {
        m_devices.erase(id);
        return;
    }
    // The departed client can no longer lift a hold on the device's reading, so it is lifted here.
    // The entry remains until the device link's own end handler erases it.
    device->HoldReading(false);
    device->Close();
}

} // namespace peers
