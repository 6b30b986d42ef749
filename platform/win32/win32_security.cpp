/*
 * Reads the access token of the calling thread or process and gives its user and group SIDs in
 * string form. Tokens are opened for query only and go into UniqueToken holders bound to this
 * object, which later closes them through CloseToken. TokenGroups and TokenUser take such a
 * handle, fill a buffer sized by QueryTokenInformation and convert each SID to text.
 */
#include "platform/win32/win32_security.h"

#include "platform/win32/windows_api.h"
#include <sddl.h>

#include "platform/win32/handle_cast.h"
#include "platform/win32/owned.h"

namespace platform::win32 {

namespace {

// GetTokenInformation into a buffer of the size the system asks for; an
// empty answer is no answer.
Error QueryTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS what,
                            std::vector<std::uint8_t>& buffer) {
  DWORD size = 0;
  for (;;) {
    if (GetTokenInformation(token, what, buffer.empty() ? nullptr : buffer.data(),
                            static_cast<DWORD>(buffer.size()), &size))
      break;
    const DWORD e = GetLastError();
    // The first pass has no buffer, so the system answers with an insufficient buffer error and
    // the size it needs; the loop grows the buffer and asks again. It returns that error once the
    // size asked for is no larger than the buffer it already has, so it cannot loop on a size that
    // stays too small.
    if (e != ERROR_INSUFFICIENT_BUFFER || size <= buffer.size()) return e;
    buffer.resize(size);
  }
  return buffer.empty() ? err::kInvalidData : err::kSuccess;
}

}  // namespace

// A thread that is not impersonating has no token of its own, so this fails with the system's
// no-token error rather than falling back to the process token.
Error Win32Security::OpenThreadToken(UniqueToken& out) {
  HANDLE token = nullptr;
  // Check access against the process, not a client being impersonated.
  if (!::OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return GetLastError();
  out.Reset(FromNative(token), *this);
  return err::kSuccess;
}

Error Win32Security::OpenProcessToken(UniqueToken& out) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return GetLastError();
  out.Reset(FromNative(token), *this);
  return err::kSuccess;
}

Error Win32Security::TokenGroups(Handle token, std::vector<std::string>& sids) {
  std::vector<std::uint8_t> buffer;
  // The group list is read in place in the buffer. Each SID string is copied out before its local
  // allocation is freed, and sids is replaced only after every group has converted.
  if (const Error e = QueryTokenInformation(ToNative(token), ::TokenGroups, buffer)) return e;
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
  std::vector<std::string> result;
  result.reserve(groups->GroupCount);
  for (DWORD i = 0; i < groups->GroupCount; ++i) {
    UniqueLocal<char*> text;
    if (!ConvertSidToStringSidA(groups->Groups[i].Sid, text.Put())) return GetLastError();
    result.emplace_back(text.Get());
  }
  sids = std::move(result);
  return err::kSuccess;
}

Error Win32Security::TokenUser(Handle token, std::string& sid) {
  std::vector<std::uint8_t> buffer;
  if (const Error e = QueryTokenInformation(ToNative(token), ::TokenUser, buffer)) return e;
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  UniqueLocal<char*> text;
  if (!ConvertSidToStringSidA(user->User.Sid, text.Put())) return GetLastError();
  sid = text.Get();
  return err::kSuccess;
}

// A failure here leaves the handle state as the system left it; the caller only sees the error.
Error Win32Security::CloseToken(Handle token) {
  if (!CloseHandle(ToNative(token))) return GetLastError();
  return err::kSuccess;
}

}  // namespace platform::win32
