// Command texts, device answers, time-outs and pushes, in any order, into a built cloud session. The session has
// mapped its public address first, so that the device is also asked for its NAT description.
#include "fuzz/Fuzz.h"
#include "platform/Ipv4.h"
#include "runtime/Bytes.h"
#include "session/DeviceMsg.h"
#include "session/SessionRig.h"
#include "signalling/AddressSettings.h"
#include "signalling/Json.h"
#include "support/Hex.h"
#include "support/Loopback.h"

#include <poll.h>

#include <cstdlib>

namespace {

/// An input is a row of steps: the kind, one byte that selects, a message number, and bytes behind their count.
enum Step : std::uint8_t {
    KnownCommand,
    CommandText,
    Answer,
    TimeOut,
    Push,
    SetFaults,
    CommandFromHandler,
    CloseFromHandler,
    StepKinds
};

/// Each with an answer that accepts it.
struct Exchange {
    const char* command;
    std::uint16_t answer = 0;
    const char* payload = "";
};

constexpr const char* kDone = "0A 1C 2C 0B";
constexpr const char* kJson = R"('{"a":[1,"b"]}' 00)";

/// Live video and playback come first: the seeds start with them.
constexpr Exchange kExchanges[] = {
    {"cmd_play_live_video", 0x2021, "0A 10 02 2D 00 00 14 0000 0000 07 0000000100 0100 30F8 000000000000 0B"},
    {"cmd_play_record_stream", 0x203D, "0A 1C 0B"},
    {"cmd_get_stream_info", 0x201F, "0A 1C 20 07 0B"},
    {"cmd_stop_live_video"},
    {"cmd_play_live_audio", 0x2025},
    {"cmd_stop_live_audio"},
    {"cmd_start_voice_talk", 0x2100, kDone},
    {"cmd_stop_voice_talk"},
    {"cmd_start_nvr_voice_talk", 0x2100, kDone},
    {"cmd_stop_nvr_voice_talk"},
    {"cmd_start_record_search", 0x2039,
     "0A 1C 2C 30 01 40 01 5D 00 00 35 'fifty-three bytes make one record of a search result.' 0B"},
    {"cmd_skip_record_stream"},
    {"cmd_stop_record_stream"},
    {"cmd_pause_record_stream", 0x2100, kDone},
    {"cmd_regain_record_stream", 0x2100, kDone},
    {"cmd_change_frame_rate_times", 0x2100, kDone},
    {"cmd_download_record_file", 0x2041, "0A 1C 0B"},
    {"cmd_stop_download_record_file"},
    {"cmd_ptz_control", 0x2100, kDone},
    {"cmd_get_param", 0x2051, kJson},
    {"cmd_set_param", 0x204D, kJson},
    {"cmd_dev_update", 0x2100, kDone},
    {"cmd_upload_face_lib", 0x2081},
    {"cmd_switch_face_mode", 0x2100, kDone},
    {"cmd_get_main_menu_bar", 0x2091, kJson},
    {"cmd_get_child_menu_bar", 0x2093, kJson},
    {"cmd_set_child_menu_param", 0x2095, kJson},
    {"cmd_get_child_menu_param", 0x2097, kJson},
    {"cmd_get_third_menu_bar", 0x2099, kJson},
    {"cmd_set_third_menu_param", 0x209B, kJson},
    {"cmd_get_third_menu_param", 0x209D, kJson},
};

/// What any command could need. The top bit of the selecting byte picks channel 0 or 1.
std::string KnownCommandText(std::uint8_t select)
{
    return Format(R"({"cmd":"%s","channel_id":%d,"channel":0,"channels":[0,1],"stream_type":[0,0],"stream_id":0,)"
                  R"("samplerate":1,"audioencodetype":1,"audiochannelnum":1,"audiobitwidth":1,"ptz_cmd":1,)"
                  R"("file_type":1,"time_zone":0,"start_time":1,"end_time":2,"duration":1,"frame_rate_times":2,)"
                  R"("face_mode":1,"dev_update_url":"u","main_menu":"m","child_menu":"c","third_menu":"t"})",
                  kExchanges[(select & 0x7F) % std::size(kExchanges)].command, select >> 7);
}

std::string MakeStep(Step kind, std::uint8_t select, std::uint16_t number = 0, std::string_view bytes = {})
{
    ByteWriter step;
    step.Big<std::uint8_t>(kind).Big<std::uint8_t>(select).Big<std::uint16_t>(number);
    return step.Big<std::uint16_t>(bytes.size()).Append(bytes).Take();
}

std::string MakeExchange(std::uint8_t select)
{
    const Exchange& exchange = kExchanges[select & 0x7F];
    return MakeStep(KnownCommand, select) + MakeStep(Answer, 0, exchange.answer, Hex(exchange.payload));
}

/// The device's NAT description as the host must read it in the session's event: its type, its first public address
/// and the law by which its ports change.
void RequireDeviceNat(const rapidjson::Value& nat, std::string_view description)
{
    ByteReader reader(description);
    reader.Take(4);
    const auto type = reader.Little<std::uint32_t>();
    reader.Take(2);
    const auto law = reader.Little<std::uint16_t>();
    reader.Take(6);
    const auto step = reader.Little<std::uint16_t>();
    reader.Take(4);
    const auto port = reader.Little<std::uint16_t>();
    reader.Take(2);
    const auto ip = reader.Little<std::uint32_t>();
    const std::string dotted = Format("%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
    Require(reader.Ok() && nat.IsObject());
    Require(JsonInt(nat, "nat_type") == static_cast<std::int32_t>(type) && JsonString(nat, "public_ip") == dotted &&
            JsonInt(nat, "public_port") == port && JsonInt(nat, "port_change_law") == law &&
            JsonInt(nat, "port_change_value") == step);
}

class Player {
public:
    Player()
    {
        // The host acts once, from inside the next event.
        m_rig.onEvent = [this](const std::string& event) {
            rapidjson::Document document;
            Require(event.empty() || ParseJson(event, document));
            if (JsonString(document, "type") == "nat_info") {
                Require(!std::exchange(m_bNatReported, true) && JsonMember(document, "dev_nat"));
                RequireDeviceNat(document["dev_nat"], m_natAnswer);
            }
            if (const auto reaction = std::exchange(m_reaction, nullptr))
                reaction();
        };
        m_rig.OnLoop([this] { SetMappingSvrAddr(m_mappingServer.address); });
    }

    void Play(std::string_view input)
    {
        // The steps run in one loop call, so that no timer or socket makes two runs of an input differ.
        m_rig.OnLoop([&] {
            m_rig.roadIsUp = true;
            m_rig.isIPV6 = false;
            m_reaction = nullptr;
            m_bNatReported = false;
            m_natAnswer.clear();
            m_rig.OpenCloud();
            m_rig.Build();
        });
        MapPublicAddress();
        m_rig.OnLoop([&] {
            try {
                PlayOnLoop(input);
            } catch (...) {
                std::abort();
            }
        });
    }

private:
    /// Answers the session's mapping requests as a mapping server would, until it has asked the device for its NAT
    /// description.
    void MapPublicAddress()
    {
        const auto asked = [this] {
            for (const SentMessage& message : m_rig.sent.Items()) {
                if (message.command == static_cast<int>(DeviceMsg::OwnNatInfo))
                    return true;
            }
            return false;
        };
        for (int pass = 0; !asked(); ++pass) {
            Require(pass < 1000);
            std::string request(512, '\0');
            Endpoint from;
            for (pollfd ready{m_mappingServer.sock.Get(), POLLIN, 0}; poll(&ready, 1, 0) > 0;) {
                if (RecvFromMs(m_mappingServer.sock.Get(), request.data(), request.size(), from) >= 20) {
                    const std::string answer =
                        Hex("0101 000C") + request.substr(4, 16) + Hex("0001 0008 0001 9C40 C633640A");
                    SendToMs(m_mappingServer.sock.Get(), answer.data(), answer.size(), from);
                }
            }
            m_rig.OnLoop([] {});
        }
    }

    void PlayOnLoop(std::string_view input)
    {
        for (ByteReader reader(input); m_rig.session && reader.Left() != 0;)
            TakeStep(reader);

        m_rig.Close();
        Require(m_rig.Pending() == 0);
        while (m_rig.downloadEvents.Size() != 0)
            m_rig.downloadEvents.Take();
    }

    void TakeStep(ByteReader& reader)
    {
        const auto kind = reader.Big<std::uint8_t>() % StepKinds;
        const auto select = reader.Big<std::uint8_t>();
        const auto number = reader.Big<std::uint16_t>();
        // A copy of its own size, so that reading past its end is noticed.
        const std::string_view taken = reader.Take(reader.Big<std::uint16_t>());
        const std::vector<char> copy(taken.begin(), taken.end());
        const std::string_view bytes(copy.data(), copy.size());

        const auto runKnownCommand = [this, select] { m_rig.session->ParseCommand(KnownCommandText(select)); };
        switch (kind) {
        case KnownCommand:
            runKnownCommand();
            break;
        case CommandText:
            m_rig.session->ParseCommand(bytes);
            break;
        case Answer:
            if (Recent(select).command == static_cast<int>(DeviceMsg::OwnNatInfo))
                m_natAnswer.assign(bytes);
            m_rig.Answer(Recent(select), number, bytes);
            break;
        case TimeOut:
            m_rig.TimeOut(Recent(select));
            break;
        case Push:
            m_rig.Push(number, bytes);
            break;
        case SetFaults:
            m_rig.roadIsUp = (select & 1) == 0;
            m_rig.isIPV6 = (select & 2) != 0;
            break;
        case CommandFromHandler:
            m_reaction = runKnownCommand;
            break;
        default:
            m_reaction = [this] { m_rig.Close(); };
            break;
        }
    }

    /// The message that many before the latest.
    SentMessage Recent(std::size_t back) const
    {
        const std::vector<SentMessage> sent = m_rig.sent.Items();
        return sent.empty() ? SentMessage{} : sent[sent.size() - 1 - back % sent.size()];
    }

    SessionRig m_rig;
    const BoundSocket m_mappingServer{UDPOpen()};
    std::function<void()> m_reaction;
    /// The last answer to the request for the device's NAT description.
    std::string m_natAnswer;
    bool m_bNatReported = false;
};

} // namespace

std::vector<std::string> FuzzSeeds()
{
    // The answer to the latest message: the request for the device's NAT description.
    const std::string natAnswer =
        Hex("09000000 07000000 0150 0200 0100007F 0150 0500 0100007F A8C3 0100 146433C6 0250 0000 146433C6");
    std::vector<std::string> seeds{
        MakeStep(Push, 0, 0x2046, Hex("0A 1C 20 01 0B")), MakeStep(Answer, 0, 0x2002, natAnswer),
        MakeStep(Answer, 0, 0x2002, natAnswer.substr(0, 39)) + MakeStep(Answer, 0, 0x2002, natAnswer + "more"),
        MakeStep(Push, 0, 0x206A, Hex("0A 10 01 22 7F000001 30 50 0B")),
        MakeStep(CommandText, 0, 0, KnownCommandText(0))};
    for (std::uint8_t select = 0; select < std::size(kExchanges); ++select) {
        seeds.push_back(MakeExchange(select));
        seeds.push_back(MakeExchange(0) + MakeExchange(1) + MakeExchange(select));
    }
    return seeds;
}

void FuzzOne(std::string_view input)
{
    static Player player;
    player.Play(input);
}
