#include "lab/NatLab.h"

#include "platform/Log.h"
#include "runtime/stun/StunMessage.h"

namespace {

// Without the input rule, a probe that comes too early would take its port away in the connection table.
constexpr const char* kTable = R"(
    add table ip lab
    add chain lab pre { type nat hook prerouting priority dstnat; }
    add chain lab post { type nat hook postrouting priority srcnat; }
    add chain lab pass { type filter hook forward priority filter; }
    add chain lab local { type filter hook input priority filter; }
    add rule lab local iifname wan drop
)";

constexpr const char* kSteppingRules = R"(
    add rule lab post oifname wan meta l4proto udp snat to $OUTSIDE : numgen inc mod 500 map { $PORTS }
    add rule lab post oifname wan masquerade)";

constexpr const char* kForward = "echo 1 > /proc/sys/net/ipv4/ip_forward\n";

/// A TCP port on the internet that takes connections and does nothing with them.
constexpr Endpoint kDoorbell{kServerIp, 9};

/// The shell command that brings up loopback and runs these commands of `ip`, one a line.
std::string Ip(const std::string& commands)
{
    return "ip -batch - <<END\nlink set lo up\n" + commands + "\nEND";
}

} // namespace

const NatKind kOpen{"Open", 2, 0, 0, "", true};
const NatKind kFirewall{"Firewall", 8, 0, 0, "add rule lab pass iifname wan ct state != established drop", true};
const NatKind kBlocked{"Blocked", 3, 0, 0, R"(
    add rule lab post oifname wan masquerade
    add rule lab pass meta l4proto udp drop)"};
const NatKind kFullCone{"FullCone", 4, 0, 0, R"(
    add rule lab post oifname wan masquerade
    add rule lab pre iifname wan meta l4proto udp dnat to $INSIDE)"};
const NatKind kRestricted{"Restricted", 5, 0, 0, R"(
    add set lab seen { type inet_service . ipv4_addr; flags dynamic; }
    add rule lab post oifname wan masquerade
    add rule lab pass oifname wan update @seen { udp sport . ip daddr }
    add rule lab pre iifname wan udp dport . ip saddr @seen dnat to $INSIDE)"};
const NatKind kPortRestricted{"PortRestricted", 6, 0, 0, "add rule lab post oifname wan masquerade"};
const NatKind kRandomPorts{"Random", 7, peers::kPortsRandom, 0,
                           "add rule lab post oifname wan masquerade fully-random"};

NatKind Stepping(std::uint16_t step)
{
    return {"Stepping", 7, peers::kPortsIncrease, step, kSteppingRules};
}

Internet::Internet()
{
    Run(kForward + Ip(R"(
        link add net up type bridge
        address add 198.51.100.1/24 dev net
        address add 198.51.100.2/24 dev net)"));

    const Visit visit(*this);
    m_doorbell.Reset(TCPOpen());
    if (!BindSockPort(m_doorbell.Get(), kDoorbell.port) || listen(m_doorbell.Get(), 2) != 0)
        throw std::runtime_error("cannot listen");
    m_pStunServer = std::make_unique<ChildProcess>(std::vector<std::string>{
        "sh", "-c",
        "exec turnserver -n -S -z -L 198.51.100.1 -L 198.51.100.2 -p 3478 --alt-listening-port 3479 --no-tcp --no-tls "
        "--no-dtls --no-cli -m 1 -l stdout --pidfile '' -b /dev/null > /dev/null"});
    m_pSite = std::make_unique<peers::Site>();
    m_pAsker = &m_pSite->Add<peers::UdpPort>(Endpoint{kServerIp, 0});
    if (!WaitFor([&] { return AskStunServer(10ms); }))
        throw std::runtime_error("coturn did not start");
}

void Internet::AwaitStunServer()
{
    if (!AskStunServer(kPatience))
        throw std::runtime_error("coturn has stopped answering");
}

/// Asks at both of the places that a detector asks at.
bool Internet::AskStunServer(std::chrono::milliseconds patience)
{
    const auto answers = [&](Endpoint server) {
        const StunMessage request = stunBuildBindReq({}, false, false, 0);
        m_pAsker->Send(stunEncodeMsg(request), server);
        const auto isAnswer = [&](const peers::Datagram& got) { return got.bytes.find(request.transactionId) == 4; };
        return m_pAsker->datagrams.TakeIf(isAnswer, patience).has_value();
    };
    return answers(kStunServer) && answers({kServerIp + 1, 3479});
}

Premises::Premises(const Internet& internet, Side side, const NatKind& kind)
{
    const std::string net = side == Side::Host ? "192.0.2" : "203.0.113";
    const std::string number = side == Side::Host ? "10" : "20";
    m_strVariables = "N=" + number + " NET=" + net + " INSIDE=" + net + ".2 OUTSIDE=198.51.100." + number +
                     " ROUTER=" + m_router.Path() + " MACHINE=" + machine.Path() + " PORTS='0 : 30000";
    for (int i = 1; i < 500; ++i)
        m_strVariables += Format(", %d : %d", i, 30000 + i * kind.step);
    m_strVariables += "'\n";

    internet.Run(m_strVariables +
                 Ip(std::string("link add to$N up master net type veth peer name wan netns $ROUTER\n") +
                    (kind.isRouted ? "route add $NET.0/24 via $OUTSIDE" : "")));
    m_router.Run(m_strVariables + kForward + Ip(R"(
        link set wan up
        address add $OUTSIDE/24 dev wan
        route add default via 198.51.100.1
        link add lan up type veth peer name eth netns $MACHINE
        address add $NET.1/24 dev lan)"));
    machine.Run(m_strVariables + Ip(R"(
        link set eth up
        address add $INSIDE/24 dev eth
        route add default via $NET.1)"));
    AddRules(std::string(kTable) + kind.rules);

    // New links may take a second to carry packets, which is a long while once time is being skipped.
    const UniqueSocket sock(machine.Within(TCPOpen));
    const NativeAddress doorbell(kDoorbell);
    if (connect(sock.Get(), doorbell.Get(), static_cast<socklen_t>(doorbell.Length())) != 0)
        throw std::runtime_error("the machine has no way out");
}

void Premises::AddRules(const std::string& rules) const
{
    m_router.Run(m_strVariables + "nft -f - <<END\n" + rules + "\nEND");
}
