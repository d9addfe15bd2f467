// Command texts, device answers, time-outs and pushes, in any order, into a built cloud session.
#include "fuzz/Fuzz.h"
#include "session/SessionRig.h"
#include "signalling/Json.h"
#include "support/Hex.h"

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

class Player {
public:
    Player()
    {
        // The host acts once, from inside the next event.
        m_rig.onEvent = [this](const std::string& event) {
            rapidjson::Document document;
            Require(event.empty() || ParseJson(event, document));
            if (const auto reaction = std::exchange(m_reaction, nullptr))
                reaction();
        };
    }

    void Play(std::string_view input)
    {
        // In one loop call, so that no timer or socket makes two runs of an input differ.
        m_rig.OnLoop([&] {
            try {
                PlayOnLoop(input);
            } catch (...) {
                std::abort();
            }
        });
    }

private:
    void PlayOnLoop(std::string_view input)
    {
        m_rig.roadIsUp = true;
        m_rig.isIPV6 = false;
        m_reaction = nullptr;
        m_rig.OpenCloud();
        m_rig.Build();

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
    std::function<void()> m_reaction;
};

} // namespace

std::vector<std::string> FuzzSeeds()
{
    std::vector<std::string> seeds{MakeStep(Push, 0, 0x2046, Hex("0A 1C 20 01 0B")),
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
