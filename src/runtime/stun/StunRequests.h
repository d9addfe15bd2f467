// Sends Binding Requests and recognises their answers. Belongs to its owner's thread.
#pragma once

#include "platform/Socket.h"
#include "runtime/stun/StunMessage.h"

/// What a request asks. The number is the first byte of its transaction id.
enum class StunTest : std::uint8_t {
    /// The public address towards the server.
    Binding = 1,
    /// Whether an answer from another address gets in.
    ChangeIp = 2,
    /// Whether an answer from another port gets in.
    ChangePort = 3,
    /// The public address towards the server's second address.
    ChangedAddress = 10,
    /// Whether the request itself comes back when it is sent to the own public address.
    Hairpin = 11,
};

class StunRequests {
public:
    /// Sends a request with a new transaction id. False, after a log line, when it did not go out whole.
    bool Send(MsSocket sock, StunAddrV4 to, StunTest test);

    /// The test that a message answers; nothing unless its whole transaction id is that of a request sent here.
    std::optional<StunTest> TestOf(const StunMessage& message) const;

private:
    std::vector<std::string> m_sentIds;
};
