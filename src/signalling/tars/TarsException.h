// What the Tars codec raises.
#pragma once

#include <stdexcept>

namespace tars {

struct TarsException : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// The input ended inside a value.
struct TarsDecodeException : TarsException {
    using TarsException::TarsException;
};

/// A negative count, an oversized text or too deep a nesting.
struct TarsDecodeInvalidValue : TarsDecodeException {
    using TarsDecodeException::TarsDecodeException;
};

/// A field of a type that the reader cannot take.
struct TarsDecodeMismatch : TarsDecodeException {
    using TarsDecodeException::TarsDecodeException;
};

/// A required tag is absent.
struct TarsDecodeRequireNotExist : TarsDecodeException {
    using TarsDecodeException::TarsDecodeException;
};

} // namespace tars
