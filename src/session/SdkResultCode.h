// The "code" member of a session's events. Only the codes that several parts share are here; those of a single
// command or transport are named beside it.
#pragma once

using SdkResultCode = int;

constexpr SdkResultCode kSuccess = 0;

/// The device agreed to a stream, but its media connection could not be started.
constexpr SdkResultCode kSubConnectionFailed = 600;

constexpr SdkResultCode kNoAccount = 701;
constexpr SdkResultCode kWrongPassword = 702;
constexpr SdkResultCode kNoPermission = 703;
