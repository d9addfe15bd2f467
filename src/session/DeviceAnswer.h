// What comes back for a device request, and the tables that turn it into a result code. Any thread.
#pragma once

#include "session/DeviceMsg.h"
#include "session/DeviceRecords.h"
#include "session/SdkResultCode.h"
#include "signalling/TryDecode.h"

/// One answer to a request, or its time-out. The payload is valid only during the call that hands it over.
struct DeviceAnswer {
    bool timedOut = false;
    DeviceMsg type{};
    std::string_view payload;

    bool Is(DeviceMsg expected) const { return !timedOut && type == expected; }

    /// The payload as a record. Nothing, and an error line, when it is empty or does not decode.
    template <class Record>
    std::optional<Record> Read() const
    {
        return TryDecode<Record>(payload);
    }
};

/// A result of the generic answer that has a code of its own.
struct Refusal {
    int deviceResult = 0;
    SdkResultCode code = kSuccess;
};

/// What a generic answer without a payload stands for.
enum class EmptyAnswer { Fails, Succeeds };

/// The result codes of one kind of request.
struct OutcomeCodes {
    SdkResultCode timeout;
    /// For every refusal that is not listed, an unreadable answer and an answer of an unknown number.
    SdkResultCode failed;
    Refusal refusals[5] = {};
    /// The message by which the device agrees. When it has one of its own, every generic answer is a refusal.
    DeviceMsg accepted = DeviceMsg::GenericAnswer;
    EmptyAnswer empty = EmptyAnswer::Fails;
};

/// The code for a result that the device has stated.
SdkResultCode JudgeResult(int deviceResult, const OutcomeCodes& codes);

/// The code for the answer. An accepting message of the request's own gives kSuccess with its payload unread.
SdkResultCode JudgeAnswer(const DeviceAnswer& answer, const OutcomeCodes& codes);

/// JudgeAnswer for a request whose accepting message is empty or holds a JSON text.
SdkResultCode JudgeJsonAnswer(const DeviceAnswer& answer, const OutcomeCodes& codes, SdkResultCode notJson);

/// The words with which a log line ends that tells this outcome, such as "timeout!".
const char* OutcomeWords(SdkResultCode code, const OutcomeCodes& codes);
