// The parameters and menus of a simulated device. What a client sets, it reads back. It belongs to the site's loop.
#pragma once

#include "peers/Device.h"
#include "signalling/Json.h"

namespace peers {

class DeviceSettings {
public:
    explicit DeviceSettings(const DeviceOptions& options) : m_options(options) {}

    /// The JSON answer to a request for parameters or menus.
    std::string Answer(std::uint32_t number, std::string_view json);

    std::string ChannelName(int channel) const;

private:
    /// Members by name, each as JSON text.
    using Members = std::map<std::string, std::string>;

    std::string Value(const std::string& place, const std::string& name, const std::string& fallback) const;
    std::string ChannelInfo(int channel) const;
    std::string DeviceInfo() const;
    std::string MenuValues(const std::string& place) const;
    void Store(const std::string& place, const rapidjson::Value& command);

    const DeviceOptions& m_options;
    /// By the channel, stream or menu that they were set for.
    std::map<std::string, Members> m_values;
};

/// The text as a JSON string.
std::string Quoted(std::string_view text);

} // namespace peers
