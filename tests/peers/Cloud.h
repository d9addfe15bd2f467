// A whole simulated cloud on one site: region server, gateway, relay, search responder, and the devices added to it.
//
//     peers::Cloud cloud;
//     peers::Device& recorder = cloud.AddDevice(peers::Recorder());
//     ... log in at 127.0.0.1, port peers::kRegionPort, and play channel 2 ...
//     EXPECT_EQ(received.payload, recorder.Options().footage.Video(2, 0).payload);
//     EXPECT_THAT(cloud.Complaints(), IsEmpty());
#pragma once

#include "peers/Device.h"
#include "peers/Gateway.h"
#include "peers/Region.h"
#include "peers/Relay.h"
#include "peers/SearchResponder.h"

namespace peers {

struct CloudOptions {
    /// Where the servers listen, and the address that the region server hands out for them.
    std::uint32_t ip = kLoopback;
    /// Handed out as the mapping server. The cloud itself does not listen there.
    Endpoint mapping{kLoopback, 3478};
};

class Cloud : public Site {
public:
    explicit Cloud(const CloudOptions& options = {});

    /// Returns once the device is logged in at the gateway. Not from the loop.
    Device& AddDevice(DeviceOptions options = {});

    /// Makes the device answer the local search, or stop doing so.
    void SetDiscoverable(Device& device, bool discoverable = true);

    Gateway& gateway;
    Relay& relay;
    Region& region;
    SearchResponder& search;
};

} // namespace peers
