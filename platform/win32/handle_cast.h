// Conversions between the platform's opaque Handle and native handle types.
#pragma once

#include "platform/win32/windows_api.h"

#include <cstdint>

#include "platform/types.h"

namespace platform::win32 {

// The predefined roots are sign-extended 32-bit values in a 64-bit process;
// the platform keeps them as their 32-bit numbers.
inline HKEY ToHkey(Handle h) {
  if (h >= ToHandle(RegRoot::kClassesRoot) && h <= 0x80000006u)
    return reinterpret_cast<HKEY>(
        static_cast<std::intptr_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(h))));
  return reinterpret_cast<HKEY>(h);
}
inline Handle FromHkey(HKEY k) { return reinterpret_cast<Handle>(k); }

inline HANDLE ToNative(Handle h) { return reinterpret_cast<HANDLE>(h); }
inline Handle FromNative(HANDLE h) { return reinterpret_cast<Handle>(h); }

}  // namespace platform::win32
