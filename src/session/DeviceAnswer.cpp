#include "session/DeviceAnswer.h"

#include "signalling/Json.h"
#include "signalling/Redact.h"

namespace {

SdkResultCode JudgeGenericAnswer(const DeviceAnswer& answer, const OutcomeCodes& codes)
{
    if (answer.payload.empty())
        return codes.empty == EmptyAnswer::Succeeds ? kSuccess : codes.failed;

    const auto resp = answer.Read<R2100>();
    if (!resp)
        return codes.failed;
    LOG_DEBUG("tResp.resultCode: %d", resp->resultCode);
    return JudgeResult(resp->resultCode, codes);
}

} // namespace

SdkResultCode JudgeResult(int deviceResult, const OutcomeCodes& codes)
{
    if (deviceResult == kDevSuccess)
        return codes.accepted == DeviceMsg::GenericAnswer ? kSuccess : codes.failed;

    for (const Refusal& refusal : codes.refusals) {
        if (refusal.deviceResult == deviceResult)
            return refusal.code;
    }
    return codes.failed;
}

SdkResultCode JudgeAnswer(const DeviceAnswer& answer, const OutcomeCodes& codes)
{
    if (answer.timedOut)
        return codes.timeout;
    if (answer.type == DeviceMsg::GenericAnswer)
        return JudgeGenericAnswer(answer, codes);
    if (answer.type == codes.accepted)
        return kSuccess;

    LOG_WARNING("unknow type: %x", static_cast<unsigned>(answer.type));
    return codes.failed;
}

SdkResultCode JudgeJsonAnswer(const DeviceAnswer& answer, const OutcomeCodes& codes, SdkResultCode notJson)
{
    const SdkResultCode code = JudgeAnswer(answer, codes);
    rapidjson::Document document;
    if (code != kSuccess || answer.payload.empty() || ParseJson(answer.payload, document))
        return code;

    LOG_ERROR("parse json param: %s error!", WithoutPassword(answer.payload).c_str());
    return notJson;
}

const char* OutcomeWords(SdkResultCode code, const OutcomeCodes& codes)
{
    switch (code) {
    case kSuccess:
        return "succeed!";
    case kNoAccount:
        return "failed! Check Permision Account is not exist!";
    case kWrongPassword:
        return "failed! Check Permision Account or Pwd is error!";
    case kNoPermission:
        return "failed! Don't have Permision!";
    default:
        break;
    }

    for (const Refusal& refusal : codes.refusals) {
        if (refusal.code == code && refusal.deviceResult == kDevUnsupported)
            return "not support!";
        if (refusal.code == code && refusal.deviceResult == kDevPtzUnsupported)
            return "failed! Don't support utc control!";
    }
    return code == codes.timeout ? "timeout!" : "failed!";
}
