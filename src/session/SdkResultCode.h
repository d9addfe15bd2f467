// The "code" member of a session's events. Only the codes that several parts share are here; those of a single
// command or transport are named beside it.
#pragma once

using SdkResultCode = int;

constexpr SdkResultCode kSuccess = 0;

/// The device agreed to a stream, but its media connection could not be started.
constexpr SdkResultCode kSubConnectionFailed = 600;

/// Ends of an open media link: the peer closed it, it broke, it fell silent, or a body could not be read whole.
/// After a break or a body that could not be read, frames of the stream may be missing.
constexpr SdkResultCode kMediaLinkClosed = 601;
constexpr SdkResultCode kMediaLinkError = 602;
constexpr SdkResultCode kMediaReadTimeout = 603;
constexpr SdkResultCode kMediaBadFraming = 604;

constexpr SdkResultCode kNoAccount = 701;
constexpr SdkResultCode kWrongPassword = 702;
constexpr SdkResultCode kNoPermission = 703;
