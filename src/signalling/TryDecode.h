// Where the decoder's exceptions end: a message that does not decode is logged and counts as absent. Any thread.
#pragma once

#include "signalling/DebugLog.h"
#include "signalling/tars/TarsInputStream.h"

#include <exception>
#include <optional>

/// Runs the decoding steps; false when one of them raised.
template <class Steps>
bool TryDecoding(Steps&& steps)
{
    try {
        steps();
        return true;
    } catch (const std::exception& error) {
        LOG_ERROR("parse tup msg fail,ex:%s", error.what());
    } catch (...) {
        LOG_ERROR("unknown exception!");
    }
    return false;
}

/// The record at tag 0 of a payload.
template <class Record>
std::optional<Record> TryDecode(std::string_view payload)
{
    std::optional<Record> record;
    TryDecoding([&] { record = tars::Decode<Record>(payload); });
    return record;
}
