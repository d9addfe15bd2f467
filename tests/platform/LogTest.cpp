#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/ZpLog.h"
#include "support/Process.h"

#include <gmock/gmock.h>

#include <regex>
#include <thread>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

struct Speaker {
    static void Say(const std::string& text) { RUNTIME_LOG("%s", text.c_str()); }
};

} // namespace

TEST(Log, LinesOfManyThreadsStayWhole)
{
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (const char letter : {'a', 'b', 'c', 'd'}) {
        threads.emplace_back([letter] {
            for (int i = 0; i < 50; ++i)
                Speaker::Say(std::string(200, letter));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::istringstream output(testing::internal::GetCapturedStdout());

    const std::regex whole(R"(\[\d\d:\d\d:\d\d\.\d{3}000\] pid\[\d+\] Speaker::Say:\d+: ([a-d])\1{199}\r?)");
    int lines = 0;
    for (std::string line; std::getline(output, line); ++lines)
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
    EXPECT_EQ(lines, 200);
}

TEST(Log, NamesTheFunctionOutOfItsSignature)
{
    const std::pair<const char*, const char*> cases[] = {
        {"virtual int Session::ParseCommand(const char*)", "Session::ParseCommand"},
        {"Session::~Session()", "Session::~Session"},
        {"const char *ns::Find(int)", "ns::Find"},
        {"std::function<void(int, int)> {anonymous}::Make()", "Make"},
        {"Link::Open()::<lambda()>", "Link::Open"},
        {"Link::Open", "Link::Open"},
    };
    for (const auto& [signature, name] : cases)
        EXPECT_EQ(QualifiedName(signature), name);
}

TEST(Log, TraceLinesNeedTheSetting)
{
    const auto written = [](const char* trace) {
        SetEnv("P2PQUORVA_TRACE", trace);
        testing::internal::CaptureStderr();
        Zp_Write_Log(600, "Some::Function", "step %d", 1);
        Zp_Write_Log(300, "Some::Function", "fault %d", 2);
        return testing::internal::GetCapturedStderr();
    };
    EXPECT_THAT(written("1"), AllOf(HasSubstr("Some::Function: step 1"), HasSubstr("fault 2")));
    EXPECT_THAT(written("0"), AllOf(Not(HasSubstr("step")), HasSubstr("Some::Function: fault 2")));
}

TEST(Settings, TheEnvironmentOverridesTheBuiltInValue)
{
    EXPECT_EQ(Settings::RelayAccess().size(), 9U);
    SetEnv("P2PQUORVA_ADDRESS_SERVICES", "one.test, two.test,,");
    EXPECT_THAT(Settings::AddressServices(), ElementsAre("one.test", "two.test"));
    SetEnv("P2PQUORVA_ADDRESS_SERVICES", "");
    EXPECT_THAT(Settings::AddressServices(), ElementsAre());
}
