// What a simulated device does with each message when no test has scripted it. It belongs to the site's loop.
#pragma once

#include "peers/DeviceSettings.h"
#include "peers/MediaServer.h"

namespace peers {

class DeviceServices {
public:
    DeviceServices(Device& device, MediaServer& media);

    /// Throws Malformed at a message that no correct client sends.
    void Serve(const DeviceMessage& message);

    /// The build request of each client that has a session.
    const std::map<ClientKey, DeviceMessage>& Sessions() const { return m_sessions; }
    void EndSession(const ClientKey& client);
    void ForgetSessions() { m_sessions.clear(); }

    const DeviceSettings& Settings() const { return m_settings; }

private:
    void Build(const DeviceMessage& request);
    void PlayLive(const DeviceMessage& request);
    void StopLive(const DeviceMessage& request);
    void SwitchAudio(const DeviceMessage& request, bool on);
    void OpenTalk(const DeviceMessage& request);
    void OpenRecorderTalk(const DeviceMessage& request);
    void SearchRecords(const DeviceMessage& request);
    void PlayRecord(const DeviceMessage& request, StreamKind kind);
    void ContinueRecord(const DeviceMessage& request);
    void PauseRecord(const DeviceMessage& request, bool pause);
    void Stop(const DeviceMessage& request, StreamKind kind, int channel);

    bool HasChannel(int channel) const;
    /// Gives the generic answer.
    void Conclude(const DeviceMessage& request, bool succeeded);

    Device& m_device;
    MediaServer& m_media;
    DeviceSettings m_settings;
    std::map<ClientKey, DeviceMessage> m_sessions;
};

} // namespace peers
