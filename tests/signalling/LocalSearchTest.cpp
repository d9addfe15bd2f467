#include "signalling/LocalSearch.h"
#include "peers/SearchResponder.h"
#include "support/Time.h"

#include <gmock/gmock.h>

#include <functional>

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

namespace {

constexpr std::uint32_t kFirstIp = 0xC0000201;
constexpr std::uint32_t kSecondIp = 0xC0000202;

class LocalDevices : public testing::Test, protected LocalDeviceTable::LocalSearchCallback {
protected:
    void LocalDeviceChangedCb(const std::string& deviceId, const LocalDevRecord& dev) override
    {
        m_reports.push_back(deviceId + " " + dev.ip + ":" + std::to_string(dev.tcpPort));
    }

    std::vector<std::string> TakeReports() { return std::exchange(m_reports, {}); }

    LocalDeviceTable m_table{*this};
    std::vector<std::string> m_reports;
};

std::string Reply(const std::string& serial)
{
    return R"({"SerialNum":")" + serial + R"(","DevPort":80})";
}

} // namespace

TEST_F(LocalDevices, ADeviceIsReportedWhenItIsNewOrMayHaveMoved)
{
    const struct {
        const char* reply;
        std::uint32_t from;
        std::vector<std::string> reports;
    } steps[] = {
        {R"({"SerialNum":"A"})", kFirstIp, {"A 192.0.2.1:0"}},
        {R"({"SerialNum":"A","DevPort":80})", kFirstIp, {"A 192.0.2.1:80"}},
        {R"({"SerialNum":"A","DevPort":80,"Name":"x"})", kFirstIp, {}},
        {R"({"SerialNum":"A","DevPort":80})", kSecondIp, {"A 192.0.2.2:80"}},
        {R"({"SerialNum":"A","DevPort":65617})", kSecondIp, {"A 192.0.2.2:81"}},
        {R"({"SerialNum":"A","DevPort":"82"})", kSecondIp, {"A 192.0.2.2:81"}},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(m_table.ParseDeviceReply(step.reply, step.from, 0), 0);
        EXPECT_EQ(TakeReports(), step.reports) << step.reply;
    }
}

TEST_F(LocalDevices, UnusableAnswersChangeNothing)
{
    const std::string deep = R"({"SerialNum":"A","x":)" + std::string(900, '[') + std::string(900, ']') + "}";
    for (const std::string& reply :
         std::vector<std::string>{"", "{", "[]", R"({"DevPort":80})", R"({"SerialNum":7})", deep, Reply("123"),
                                  Reply("8880001"), Reply("2222222222222")})
        EXPECT_EQ(m_table.ParseDeviceReply(reply, kFirstIp, 0), -1) << reply;

    std::string json = "untouched";
    EXPECT_EQ(m_table.GetAllLocalDevice(json), -1);
    EXPECT_EQ(m_table.GetLocalDeviceJson("A", json), -1);
    EXPECT_EQ(json, "untouched");
    EXPECT_THAT(m_reports, IsEmpty());
    EXPECT_EQ(m_table.ParseDeviceReply(Reply("12"), kFirstIp, 0), 0);
}

TEST_F(LocalDevices, TheViewsAppendTheAddressToTheLastAnswer)
{
    m_table.ParseDeviceReply(Reply("B"), kSecondIp, 0);
    m_table.ParseDeviceReply(Reply("A"), kFirstIp, 0);
    m_table.ParseDeviceReply(std::string(R"({ "SerialNum": "A", "On": true })") + '\0' + "padding", kFirstIp, 0);

    std::string json;
    EXPECT_EQ(m_table.GetLocalDeviceJson("A", json), 0);
    EXPECT_EQ(json, R"({"SerialNum":"A","On":true,"dev_local_ip":"192.0.2.1","dev_local_port":80})");
    EXPECT_EQ(m_table.GetAllLocalDevice(json), 0);
    EXPECT_EQ(json,
              R"({"devices":[)"
              R"({"SerialNum":"A","On":true,"device_id":"A","dev_local_ip":"192.0.2.1","dev_local_port":80},)"
              R"({"SerialNum":"B","DevPort":80,"device_id":"B","dev_local_ip":"192.0.2.2","dev_local_port":80}]})");
}

TEST_F(LocalDevices, ADeviceIsDroppedAfterMoreThanTenSilentSeconds)
{
    m_table.ParseDeviceReply(Reply("A"), kFirstIp, 1000);
    m_table.ParseDeviceReply(Reply("B"), kSecondIp, 1000);
    m_table.ParseDeviceReply(Reply("B"), kSecondIp, 1001);
    TakeReports();

    m_table.DropSilentDevices(11001);
    EXPECT_THAT(TakeReports(), ElementsAre("A :0"));
    EXPECT_FALSE(m_table.GetLocalDevice("A"));
    EXPECT_TRUE(m_table.GetLocalDevice("B"));
}

TEST_F(LocalDevices, AFloodOfSerialsCrowdsOutNoKnownDevice)
{
    for (std::size_t i = 0; i < LocalDeviceTable::kMaxDevices; ++i)
        ASSERT_EQ(m_table.ParseDeviceReply(Reply("S" + std::to_string(i)), kFirstIp, 0), 0);
    EXPECT_EQ(m_table.ParseDeviceReply(Reply("late"), kFirstIp, 0), -1);
    EXPECT_EQ(m_table.ParseDeviceReply(Reply("S0"), kSecondIp, 0), 0);
}

TEST_F(LocalDevices, AFloodOfLongAnswersIsBoundedInTheBytesOfTheList)
{
    // Each as long as a datagram can be: one long text, or numbers that take more room when written again.
    const auto text = [](std::size_t room) { return '"' + std::string(room - 2, 'x') + '"'; };
    const auto numbers = [](std::size_t room) {
        std::string list = "[1e20";
        while (list.size() + 6 <= room)
            list += ",1e20";
        return list + std::string(room - list.size() - 1, ' ') + "]";
    };
    for (const auto& filler : {std::function(text), std::function(numbers)}) {
        LocalDeviceTable table(*this);
        const auto answer = [&](const std::string& serial) {
            const std::string start = R"({"SerialNum":")" + serial + R"(","DevPort":80,"x":)";
            return start + filler(2047 - start.size() - 1) + "}";
        };
        std::size_t count = 0;
        while (count < LocalDeviceTable::kMaxDevices &&
               table.ParseDeviceReply(answer("S" + std::to_string(count)), kFirstIp, 0) == 0)
            ++count;
        EXPECT_EQ(answer("S0").size(), 2047U);
        EXPECT_EQ(table.ParseDeviceReply(answer("late"), kFirstIp, 0), -1);
        std::string list;
        ASSERT_EQ(table.GetAllLocalDevice(list), 0);
        const std::size_t recordBytes = (list.size() - 14) / count;
        ASSERT_LE(list.size(), LocalDeviceTable::kMaxListBytes + 13);
        EXPECT_GT(list.size() + recordBytes, LocalDeviceTable::kMaxListBytes);

        // A device that leaves makes room.
        EXPECT_EQ(table.DeleteLocalDevice("S1"), 0);
        EXPECT_EQ(table.ParseDeviceReply(answer("late"), kFirstIp, 0), 0);

        // The devices that are in keep answering, as long as their records do not grow past the bound.
        EXPECT_EQ(table.ParseDeviceReply(answer("S0"), kSecondIp, 0), 0);
        ASSERT_EQ(table.GetAllLocalDevice(list), 0);
        const std::size_t room = LocalDeviceTable::kMaxListBytes + 13 - list.size();
        ASSERT_GT(room, 7U);
        const std::string grown = answer("S0").insert(1, R"("y":")" + std::string(room - 7, 'y') + R"(",)");
        EXPECT_EQ(table.ParseDeviceReply(grown, kSecondIp, 0), 0);
        EXPECT_EQ(table.ParseDeviceReply(grown.substr(0, 1) + R"("z":0,)" + grown.substr(1), kSecondIp, 0), -1);
        ASSERT_EQ(table.GetAllLocalDevice(list), 0);
        EXPECT_EQ(list.size(), LocalDeviceTable::kMaxListBytes + 13);
    }
}

TEST_F(LocalDevices, EachKindOfSearchHasItsDatagram)
{
    peers::Site site;
    auto& responder = site.Add<peers::SearchResponder>();
    const auto broadcast = [&](LocalSearchType type, const char* deviceId = nullptr, const char* clientIp = nullptr) {
        const int result = site.Ask(
            [&] { return LocalSearch(nullptr, site.Ground(), *this).LocalSearchStart(type, deviceId, clientIp); });
        return result == 0 ? responder.searches.Take().value_or("lost") : "refused";
    };

    EXPECT_EQ(broadcast(LocalSearchType::SpecifySearch), "refused");
    EXPECT_EQ(broadcast(LocalSearchType::SpecifySearch, std::string(1004, 'x').c_str()), "refused");
    EXPECT_EQ(broadcast(LocalSearchType{5}), "refused");
    EXPECT_EQ(broadcast(LocalSearchType::UnbindSearch), R"({"UnbindSearch":true})");
    EXPECT_EQ(broadcast(LocalSearchType::BoundSearch), R"({"BoundSearch":true})");
    EXPECT_EQ(broadcast(LocalSearchType::SpecifySearch, "A"), R"({"SpecifySearch":"A"})");
    EXPECT_THAT(broadcast(LocalSearchType::AllSearch, nullptr, "192.0.2.1"),
                StartsWith(R"({"AllSearch":true,"ClientIP":"192.0.2.1","ClientPort":)"));
}

namespace {

/// Hears the table from the loop thread.
class Reports : public LocalDeviceTable::LocalSearchCallback {
public:
    void LocalDeviceChangedCb(const std::string& deviceId, const LocalDevRecord& dev) override
    {
        heard.Push(deviceId + " " + dev.ip + ":" + std::to_string(dev.tcpPort));
    }

    Inbox<std::string> heard;
};

} // namespace

TEST(LocalSearchAgeing, AnswersOfOtherDevicesDoNotHoldOffTheAgeing)
{
    peers::Site site;
    auto& responder = site.Add<peers::SearchResponder>();
    Reports reports;
    std::unique_ptr<LocalSearch> search;
    site.Run([&] { search = std::make_unique<LocalSearch>(nullptr, site.Ground(), reports); });
    ASSERT_EQ(site.Ask([&] { return search->LocalSearchStart(LocalSearchType::AllSearch, nullptr, nullptr); }), 0);
    responder.SetAnswer("A", Reply("A"));
    EXPECT_EQ(reports.heard.Take(), "A 127.0.0.1:80");
    responder.RemoveAnswer("A");

    // Another device speaks up more often than the search interval; A still goes once it has been silent long enough.
    const auto isDropped = [&](const std::string& report) { return report == "A :0"; };
    EXPECT_TRUE(SkipUntil(
        [&] {
            responder.Send(Reply("B"));
            return reports.heard.TakeIf(isDropped, 0ms).has_value();
        },
        30s, 1s));
    EXPECT_TRUE(site.Ask([&] { return search->GetLocalDevice("B") != nullptr; }));
    site.Run([&] { search.reset(); });
}
