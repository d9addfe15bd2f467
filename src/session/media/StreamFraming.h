// The framing of a media link: 12-byte heads, each with the body that it announces. A relay uses the same layout under
// a first word of its own. No input or output, and no thread of its own.
#pragma once

#include "platform/Socket.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

/// First words. Once media flows, every head with the relay's word is a heartbeat, whoever sent it.
constexpr std::uint32_t kMediaHead = 0x2345ABCD;
constexpr std::uint32_t kRelayHead = 0x12345678;

/// Types under kMediaHead.
constexpr std::uint32_t kStreamTypeOpen = 0x2018;
constexpr std::uint32_t kStreamTypeFrame = 0x20000022;
constexpr std::uint32_t kStreamTypeFaceLib = 0x20000032;

/// Received bodies are shorter than these.
constexpr std::uint32_t kMediaBodyLimit = 0x180000;
constexpr std::uint32_t kRelayBodyLimit = 8192;

struct MediaStreamHead {
    static constexpr std::size_t kSize = 12;

    std::uint32_t head = 0;
    std::uint32_t type = 0;
    std::uint32_t length = 0;
};

/// The head that announces a body of this length.
std::string EncodeStreamHead(std::uint32_t head, std::uint32_t type, std::size_t length);

/// A buffer up to this size serves every body that fits, for the life of the link.
constexpr std::size_t kKeptBodyBytes = 64 << 10;

/// Cuts a link's bytes into bodies. The caller reads straight into Room(), so a body is copied once, into the link's
/// buffer.
///
/// The buffer is as long as the longest body since it was last made, and no longer than twice the present body when
/// it is beyond kKeptBodyBytes: a larger buffer is given back when a body less than half its size begins. A stream
/// of small frames then reuses one buffer, and a key frame many times their size (one a second on a live stream)
/// costs its memory only until the next frame. Kept on each of hundreds of links, such buffers would be memory that
/// a host's heap commits whole and cannot give to anything else.
class StreamReader {
public:
    enum class Framing { Relay, Media };
    enum class Result { NeedMore, RelayBody, MediaBody, Broken };

    explicit StreamReader(Framing framing) : m_framing(framing) {}

    /// Holds from the next complete head on, so it may be called in the middle of a message.
    void SetFraming(Framing framing) { m_framing = framing; }

    /// Where the next bytes go. Never empty, and never reaches beyond the current head or body.
    MsIoBuf Room();
    /// That many bytes were put into Room(). Nothing may be read after Broken.
    Result Filled(std::size_t count);

    /// The body that Filled has just announced. It stays valid until Filled is called again.
    std::string_view Body() const { return {m_body.data(), m_tHead.length}; }

    /// The memory held for bodies.
    std::size_t BufferBytes() const { return m_body.capacity(); }

private:
    Result OnHead();
    Result CheckMediaHead();
    Result CheckRelayHead();
    Result BeginBody();

    Framing m_framing;
    bool m_bInBody = false;
    std::size_t m_nReceived = 0;
    std::array<char, MediaStreamHead::kSize> m_headBytes{};
    MediaStreamHead m_tHead;
    std::string m_body;
};
