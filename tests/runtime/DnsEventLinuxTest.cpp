#include "runtime/DnsEvent.h"
#include "support/Inbox.h"
#include "support/Loopback.h"
#include "support/NameServer.h"

#include <event2/event.h>
#include <gmock/gmock.h>

#include <malloc.h>

#include <cstring>

using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace {

struct Result {
    int number;
    int error;
    std::vector<std::string> addresses;
};

/// libevent is not built with a sanitizer. This makes its use of freed memory crash all the same.
void WipeAndFree(void* block)
{
    if (block)
        explicit_bzero(block, malloc_usable_size(block));
    std::free(block);
}

/// A name server that the test plays by hand.
class HandPlayedServer {
public:
    static constexpr char kNoSuchRecord = 0;
    static constexpr char kRefused = 5;

    explicit HandPlayedServer(const char* ip = "127.0.0.1")
    {
        EXPECT_TRUE(BindSockAddr(m_socket.Get(), 53, ip));
        SetSockNoBlock(m_socket.Get());
    }

    bool AwaitQuery()
    {
        return WaitFor([&] {
            m_query.resize(512);
            m_query.resize(std::max(RecvFromMs(m_socket.Get(), m_query.data(), m_query.size(), m_asker), 0));
            return !m_query.empty();
        });
    }

    /// Answers the last query with this code and no record.
    void Answer(char code)
    {
        m_query[2] = '\x81';
        m_query[3] = code;
        SendToMs(m_socket.Get(), m_query.data(), m_query.size(), m_asker);
    }

private:
    const UniqueSocket m_socket{UDPOpen()};
    std::string m_query;
    Endpoint m_asker;
};

class Resolver : public testing::Test {
protected:
    /// Starts the resolver on a machine with this resolver configuration.
    void Start(const std::string& configuration)
    {
        UseResolverConfiguration(configuration);
        event_set_mem_functions(std::malloc, std::realloc, WipeAndFree);
        m_ground.reset(GroundMsInit("Requester"));
        m_dns.reset(DnsEventBaseCreate());
        ASSERT_TRUE(m_dns);
    }

    int Ask(const std::string& name, DnsFamily family = DnsFamily::Any)
    {
        return DnsEventReqAdd(m_dns.get(), name, family, m_ground.get(), [this](int number, int error, auto& found) {
            EXPECT_TRUE(GroundMsIsLoopThread(m_ground.get()));
            Result result{number, error, {}};
            for (const DnsAddress& address : found)
                result.addresses.push_back((address.isIPv6 ? "6:" : "4:") + address.text);
            m_results.Push(result);
        });
    }

    Result Resolve(const std::string& name, DnsFamily family = DnsFamily::Any)
    {
        const int number = Ask(name, family);
        Result result = m_results.Take().value_or(Result{});
        EXPECT_EQ(result.number, number);
        return result;
    }

    Inbox<Result> m_results;
    GroundMsPtr m_ground;
    DnsEventPtr m_dns;
};

} // namespace

TEST_F(Resolver, AnswersFromARealNameServer)
{
    const NameServer server({"both.test,192.0.2.7,2001:db8::7"});
    Start("nameserver 127.0.0.1\n");
    EXPECT_THAT(Resolve("both.test").addresses, UnorderedElementsAre("4:192.0.2.7", "6:2001:db8::7"));
    EXPECT_THAT(Resolve("both.test", DnsFamily::IPv4).addresses, ElementsAre("4:192.0.2.7"));
    const Result missing = Resolve("missing.test");
    EXPECT_NE(missing.error, 0);
    EXPECT_EQ(missing.number, 3);
}

TEST_F(Resolver, WorksOnAMachineWithoutNameServers)
{
    const NameServer server({"one.test,192.0.2.1"});
    Start("# none\n");
    EXPECT_THAT(Resolve("198.51.100.3").addresses, ElementsAre("4:198.51.100.3"));
    EXPECT_THAT(Resolve("localhost", DnsFamily::IPv4).addresses, testing::Contains("4:127.0.0.1"));
    EXPECT_NE(Resolve("one.test").error, 0);
    DnsEventAddNameServer(m_dns.get(), "127.0.0.1");
    EXPECT_THAT(Resolve("one.test").addresses, ElementsAre("4:192.0.2.1"));
}

TEST_F(Resolver, NothingReachesARequesterThatHasGone)
{
    const HandPlayedServer silent;
    Start("nameserver 127.0.0.1\n");
    GroundMsRun(m_ground.get(), [&] {
        const int answered = Ask("192.0.2.1");
        const int pending = Ask("cancelled.test");
        Ask("192.0.2.2");
        Ask("abandoned.test");
        // This call returns only after the resolver has posted both literal results to this busy loop.
        DnsEventAddNameServer(m_dns.get(), "127.0.0.1");
        DnsEventReqDel(m_dns.get(), answered);
        DnsEventReqDel(m_dns.get(), pending);
        DnsEventReqDel(m_dns.get(), pending);
        m_dns.reset();
    });
    m_ground.reset();
    EXPECT_EQ(m_results.Size(), 0U);
}

TEST_F(Resolver, ALookupFailsAtOnceWhenTheResolversThreadIsGone)
{
    Start("nameserver 127.0.0.1\n");
    // The resolver's loop ends of itself, as it would on a failure of the system's event mechanism.
    GroundMs* const loop = DnsEventGround(m_dns.get());
    GroundMsRun(loop, [loop] { event_base_loopbreak(GroundMsGetBase(loop)); });
    ASSERT_TRUE(WaitFor([&] { return !GroundMsRun(loop, [] {}); }));

    const auto kept = std::make_shared<int>();
    EXPECT_EQ(DnsEventReqAdd(m_dns.get(), "192.0.2.1", DnsFamily::Any, m_ground.get(),
                             [kept](int, int, auto&) { ADD_FAILURE() << "called back"; }),
              0);
    EXPECT_EQ(kept.use_count(), 1) << "the callback is still filed";
    // Nothing is left behind for the leak checker either.
    m_dns.reset();
}

TEST_F(Resolver, ADeadNameServerDoesNotHideTheAnswerOfALiveOne)
{
    // The two queries of a lookup go to different servers, and the live one gets the query that has no answer.
    const NameServer live({"one.test,192.0.2.1"});
    const HandPlayedServer dead("127.0.0.2");
    Start("nameserver 127.0.0.2\n");
    DnsEventAddNameServer(m_dns.get(), "127.0.0.1");
    EXPECT_THAT(Resolve("one.test").addresses, ElementsAre("4:192.0.2.1"));
}

TEST_F(Resolver, EndsWhileAFailedServerIsProbedAndALookupIsHalfAnswered)
{
    HandPlayedServer server;
    Start("nameserver 127.0.0.1\noptions initial-probe-timeout:0.01\n");

    Ask("half.test");
    ASSERT_TRUE(server.AwaitQuery());
    server.Answer(HandPlayedServer::kNoSuchRecord);
    ASSERT_TRUE(server.AwaitQuery());

    Ask("refused.test", DnsFamily::IPv4);
    ASSERT_TRUE(server.AwaitQuery());
    server.Answer(HandPlayedServer::kRefused);
    ASSERT_TRUE(server.AwaitQuery()) << "no probe";
    m_dns.reset();
}
