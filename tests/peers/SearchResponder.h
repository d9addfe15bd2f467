// Answers the local search broadcast on behalf of any number of devices.
#pragma once

#include "peers/Site.h"
#include "runtime/LoopEvents.h"

#include <map>

namespace peers {

constexpr std::uint16_t kSearchPort = 50728;

class SearchResponder {
public:
    explicit SearchResponder(Site& site);

    /// From now on each search is answered with this datagram, sent from this address; so is the latest search, at
    /// once. The key only serves to replace or remove the answer.
    void SetAnswer(const std::string& key, std::string datagram, std::uint32_t fromIp = kLoopback);
    void RemoveAnswer(const std::string& key);

    /// Sends one datagram to whoever searched last. False when nobody has.
    bool Send(std::string_view datagram, std::uint32_t fromIp = kLoopback);

    Inbox<std::string> searches;

private:
    struct Reply {
        std::string datagram;
        std::uint32_t fromIp;
    };

    void Receive();

    Site& m_site;
    UniqueSocket m_socket;
    ReadEvent m_readEvent;
    std::map<std::string, Reply> m_answers;
    Endpoint m_lastSearcher;
};

} // namespace peers
