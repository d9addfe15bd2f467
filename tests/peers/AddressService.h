// A simulated what-is-my-address service on port 80. Like the real ones it keeps the connection open after answering.
#pragma once

#include "peers/Site.h"
#include "peers/TcpPeer.h"

namespace peers {

class AddressService : public TcpPeer {
public:
    AddressService(Site& site, std::uint32_t ip, std::string body)
        : TcpPeer(site, "address service", {ip, 80}), m_strBody(std::move(body))
    {
    }

private:
    std::size_t OnBytes(LinkId id, std::string_view bytes) override
    {
        if (bytes.find("\r\n\r\n") == std::string_view::npos)
            return 0;
        if (Admit(id, bytes))
            SendTo(id,
                   "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(m_strBody.size()) + "\r\n\r\n" + m_strBody);
        return bytes.size();
    }

    std::string m_strBody;
};

} // namespace peers
