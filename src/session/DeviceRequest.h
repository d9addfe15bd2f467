// A request that waits for its device. Filing, cancelling, removal and the upward call are done here, once; a kind of
// request adds only how it reads an answer. Belongs to the "ClientCore" loop.
#pragma once

#include "session/DeviceAnswer.h"
#include "session/Events.h"
#include "session/MissionKey.h"
#include "signalling/ReqMsgRespCallback.h"

#include <functional>
#include <string>

class VantriProSession;

/// Which of the handler's two message slots an event goes to.
enum class EventSlot { Ordinary, Download };

/// The slot for a "down_record_file_flag".
constexpr EventSlot EventSlotFor(int downloadFlag)
{
    return downloadFlag == 1 ? EventSlot::Download : EventSlot::Ordinary;
}

/// Owned by its session from Session::Request on. Deleting it cancels the request, and nothing is reported.
class DeviceRequest : public DvClient::ReqMsgRespCallback {
public:
    /// With a mission key, Session::GetReqNumByMission finds the request while it is pending.
    explicit DeviceRequest(VantriProSession& session, MissionKey mission = 0);
    ~DeviceRequest() override;

    void ReqMsgRespProcessCb(std::uint64_t nReqNum, bool bIsTimeout, int nType, std::string_view payload) final;

protected:
    /// What becomes of the request. Made by the four functions below.
    struct Verdict {
        bool ended;
        std::function<void()> afterwards;
    };

    /// Reads one answer or the time-out. It neither calls the handler nor removes this request: the verdict does both,
    /// so that nothing here has to survive what the host does in return.
    virtual Verdict OnAnswer(const DeviceAnswer& answer) = 0;

    /// The request stays pending for a further answer. After a time-out it ends all the same.
    static Verdict KeepWaiting() { return {false, nullptr}; }
    /// The request ends and nobody is told.
    static Verdict End() { return {true, nullptr}; }
    /// The request ends, and then the event goes to the handler.
    Verdict EndWith(std::string event, EventSlot slot = EventSlot::Ordinary) const;
    /// The request ends, and then the step runs. This object is gone by then; the session and the payload are not.
    static Verdict EndAndThen(std::function<void()> step) { return {true, std::move(step)}; }

    const std::string& DeviceId() const;

    VantriProSession& m_session;
};

/// A request about one channel whose whole outcome is a code from a table.
class StatusRequest : public DeviceRequest {
public:
    /// The table is not copied.
    StatusRequest(VantriProSession& session, int channel, const OutcomeCodes& codes, StatusEventBuilder buildEvent,
                  EventSlot slot = EventSlot::Ordinary);

protected:
    /// What the device's consent changes in the session. Returns the code to report.
    virtual SdkResultCode OnAccepted() { return kSuccess; }
    /// What was asked, for the log line that tells the outcome.
    virtual std::string Subject() const;

    const int m_nChannel;

private:
    Verdict OnAnswer(const DeviceAnswer& answer) final;

    const OutcomeCodes& m_codes;
    const StatusEventBuilder m_buildEvent;
    const EventSlot m_slot;
};
