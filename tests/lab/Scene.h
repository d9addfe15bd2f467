// A host behind one NAT that has a session with a camera behind another. While it lives, the library runs, and the
// test's thread is on the host's machine.
#pragma once

#include "fixtures/HostFixture.h"
#include "lab/NatLab.h"

class Scene {
public:
    Scene(const NatKind& hostNat, const NatKind& deviceNat);
    ~Scene();

    /// Skips time, with every party caught up before each step, until the condition holds.
    [[nodiscard]] bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

    /// Waits until the path is verified, or until the host has given it up and begins again from a fresh socket.
    void AwaitPunching();

    /// Starts live video and returns the route by which it reached the camera.
    peers::MediaRoute StartVideo();

    /// Has the camera send the first frames of the stream that was opened last, and compares them at the host.
    void ExpectIntactVideo();

    /// The bytes of the host's next frame that is no audio.
    std::string NextPicture();

    Internet internet;
    const Premises hostPremises;
    const Premises devicePremises;
    peers::Cloud cloud;
    peers::Site deviceSite;
    peers::Device& camera;
    peers::DeviceNat& nat;
    Window window;

private:
    const NetworkSpace::Visit m_onHost;
};
