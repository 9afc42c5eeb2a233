#pragma once

namespace vf::py {

/// Raises NativeFailure(message), creating the class on first use. The class
/// derives from BaseException, so `except Exception` does not swallow it.
void raise_native_failure(const char* message) noexcept;

}  // namespace vf::py
