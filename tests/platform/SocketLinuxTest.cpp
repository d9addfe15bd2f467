#include "platform/Socket.h"
#include "support/Time.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <future>
#include <iterator>

namespace {

std::atomic<int> g_interruptions{0};

/// Breaks into the blocking calls of another thread with a signal whose handler does not have them restarted.
class Interrupter {
public:
    Interrupter()
    {
        struct sigaction action {};
        action.sa_handler = [](int) { ++g_interruptions; };
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &m_previous);
    }
    ~Interrupter() { sigaction(SIGUSR1, &m_previous, nullptr); }
    Interrupter(const Interrupter&) = delete;
    Interrupter& operator=(const Interrupter&) = delete;

    /// Runs the call on a thread of its own.
    void Start(std::function<bool()> call)
    {
        m_result = std::async(std::launch::async, [this, call] {
            m_tid = static_cast<pid_t>(syscall(SYS_gettid));
            m_thread = pthread_self();
            m_bStarted = true;
            return call();
        });
    }

    /// Waits until that thread sleeps in the system, then signals it there. False when the call has ended instead.
    bool Interrupt()
    {
        const auto ended = [this] { return m_result.wait_for(0s) == std::future_status::ready; };
        const auto asleep = [this] {
            std::ifstream stat("/proc/self/task/" + std::to_string(m_tid) + "/stat");
            const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            const std::size_t end = line.rfind(')');
            return end != std::string::npos && line.compare(end, 3, ") S") == 0;
        };
        const int before = g_interruptions;
        return WaitFor([&] { return ended() || (m_bStarted && asleep()); }) && !ended() &&
               pthread_kill(m_thread, SIGUSR1) == 0 && WaitFor([&] { return g_interruptions > before; });
    }

    bool Result() { return m_result.get(); }

private:
    struct sigaction m_previous {};
    std::atomic<bool> m_bStarted{false};
    pid_t m_tid = 0;
    pthread_t m_thread{};
    std::future<bool> m_result;
};

} // namespace

// A socket that took the place of a closed standard output would be sent the log.
TEST(Socket, NeverHandsOutAStandardDescriptorOrAnInheritableOne)
{
    const int saved[] = {dup(STDIN_FILENO), dup(STDOUT_FILENO), dup(STDERR_FILENO)};
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        close(standard);
    const auto pair = OpenSockPair().value_or(std::array<MsSocket, 2>{});
    const MsSocket sockets[] = {pair[0], pair[1], UDPOpen(), TCPOpen()};
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        EXPECT_EQ(dup(saved[standard]), standard) << "it was left open";
    for (const int copy : saved)
        close(copy);

    for (const MsSocket sock : sockets) {
        EXPECT_GT(sock, STDERR_FILENO);
        EXPECT_EQ(fcntl(sock, F_GETFD), FD_CLOEXEC);
        CloseSock(sock);
    }
}

TEST(Socket, AWriteToAClosedPeerFailsWithoutASignal)
{
    const auto pair = OpenSockPair();
    ASSERT_TRUE(pair);
    const UniqueSocket open((*pair)[0]);
    CloseSock((*pair)[1]);
    EXPECT_EQ(SendMs(open.Get(), "x", 1), -1);
}

// A host's signals, such as those of a profiler, must not break the calls by which its threads wait for a loop.
TEST(Socket, BlockingTransfersOutlastSignalsAndPieces)
{
    const auto pair = OpenSockPair();
    ASSERT_TRUE(pair);
    const UniqueSocket one((*pair)[0]);
    const UniqueSocket other((*pair)[1]);

    std::string received(8, '.');
    Interrupter reader;
    reader.Start([&] { return RecvAll(other.Get(), received.data(), received.size()); });
    ASSERT_TRUE(reader.Interrupt());
    ASSERT_TRUE(SendAll(one.Get(), "abc", 3));
    ASSERT_TRUE(reader.Interrupt());
    ASSERT_TRUE(SendAll(one.Get(), "defgh", 5));
    EXPECT_TRUE(reader.Result());
    EXPECT_EQ(received, "abcdefgh");

    // More than the pair holds, so the writer waits, is interrupted, and goes on where it was.
    std::string sent(1 << 20, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<char>(i * 7 / 4096);
    Interrupter writer;
    writer.Start([&] { return SendAll(one.Get(), sent.data(), sent.size()); });
    ASSERT_TRUE(writer.Interrupt());
    std::string copy(sent.size(), '\0');
    ASSERT_TRUE(RecvAll(other.Get(), copy.data(), copy.size()));
    EXPECT_TRUE(writer.Result());
    EXPECT_TRUE(copy == sent);
}
