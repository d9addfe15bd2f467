#include "peers/Cloud.h"

namespace peers {
namespace {

ServiceAddress Named(Endpoint endpoint)
{
    return {MsIPv4IntToStr(endpoint.ip), endpoint.port};
}

} // namespace

Cloud::Cloud(const CloudOptions& options)
    : gateway(Add<Gateway>(Endpoint{options.ip, 0})),
      relay(Add<Relay>(Endpoint{options.ip, 0})),
      region(Add<Region>(Endpoint{options.ip, kRegionPort},
                         ServiceAddresses{Named(gateway.Address()), Named(options.mapping), Named(relay.Address())})),
      search(Add<SearchResponder>())
{
}

Device& Cloud::AddDevice(DeviceOptions options)
{
    options.gateway = gateway.DeviceAddress();
    Device& device = Add<Device>(std::move(options));

    if (!WaitFor([&] { return device.LoginId() != 0; }))
        throw std::runtime_error(device.Id() + " did not get logged in");
    if (device.Options().discoverable)
        SetDiscoverable(device);
    return device;
}

void Cloud::SetDiscoverable(Device& device, bool discoverable)
{
    if (discoverable)
        search.SetAnswer(device.Id(), device.SearchAnswer(), device.Lan().Address().ip);
    else
        search.RemoveAnswer(device.Id());
}

} // namespace peers
