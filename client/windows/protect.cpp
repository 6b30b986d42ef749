/*
 * Turns a UTF-8 password into a system-protected (DPAPI) blob and back, with CryptProtectData and
 * CryptUnprotectData looked up in crypt32.dll on each call. ProtectSecret marks the text as UTF-8
 * before protecting it and adds a fixed entropy, plus machine scope when asked. UnprotectSecret
 * reads that mark back with ReadStoredPassword and converts an unmarked legacy ANSI text to UTF-8.
 * Each function wipes the plaintext copies it makes and hands the system's output buffer to
 * UniqueLocal.
 */
#include "client/windows/protect.h"

#include "platform/win32/windows_api.h"
#include <wincrypt.h>

#include "client/core/password_encoding.h"
#include "client/core/wipe.h"
#include "platform/win32/owned.h"
#include "client/windows/system_library.h"
#include "client/windows/wide_text.h"

namespace qvr {
namespace {

using ProtectFn = BOOL(WINAPI*)(DATA_BLOB*, LPCWSTR, DATA_BLOB*, PVOID, PVOID, DWORD, DATA_BLOB*);
using UnprotectFn = BOOL(WINAPI*)(DATA_BLOB*, LPWSTR*, DATA_BLOB*, PVOID, PVOID, DWORD, DATA_BLOB*);

// Application entropy: the blob opens only for this program's calls.
constexpr char kEntropy[] = "Orvex QVR dyndns password";

// Points into the string's own bytes without copying, so the string must outlive the blob; the
// const_cast is only because DATA_BLOB's pointer is not const.
DATA_BLOB Blob(const std::string& data) {
  return DATA_BLOB{static_cast<DWORD>(data.size()),
                   reinterpret_cast<BYTE*>(const_cast<char*>(data.data()))};
}

}  // namespace

bool ProtectSecret(const std::string& secret, ProtectScope scope, std::string& blob) {
  UniqueModule crypt32 = LoadSystemLibrary("crypt32.dll");
  const auto protect = crypt32 ? Export<ProtectFn>(crypt32.Get(), "CryptProtectData") : nullptr;
  if (!protect) return false;
  std::string marked;
  MarkUtf8Password(secret, marked);
  DATA_BLOB in = Blob(marked);
  // The length leaves out the terminating NUL; unprotecting must pass the same bytes, or the blob
  // does not open.
  DATA_BLOB entropy{sizeof kEntropy - 1, reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy))};
  DATA_BLOB out{};
  const DWORD flags =
      CRYPTPROTECT_UI_FORBIDDEN | (scope == ProtectScope::kMachine ? CRYPTPROTECT_LOCAL_MACHINE : 0);
  // UI_FORBIDDEN makes the call fail rather than prompt, which matters for a service with no
  // desktop.
  const BOOL ok = protect(&in, L"", &entropy, nullptr, nullptr, flags, &out);
  // Wiped before `ok` is checked, so the marked plaintext is cleared on failure too.
  WipeText(marked);
  if (!ok) return false;
  platform::win32::UniqueLocal<BYTE*> owned(out.pbData);
  blob.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
  return true;
}

bool UnprotectSecret(const std::string& blob, std::string& secret, bool* converted) {
  UniqueModule crypt32 = LoadSystemLibrary("crypt32.dll");
  const auto unprotect =
      crypt32 ? Export<UnprotectFn>(crypt32.Get(), "CryptUnprotectData") : nullptr;
  if (!unprotect || blob.empty()) return false;
  DATA_BLOB in = Blob(blob);
  DATA_BLOB entropy{sizeof kEntropy - 1, reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy))};
  DATA_BLOB out{};
  if (!unprotect(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return false;
  }
  platform::win32::UniqueLocal<BYTE*> owned(out.pbData);
  std::string_view text;
  const StoredPassword kind =
      ReadStoredPassword({reinterpret_cast<const char*>(out.pbData), out.cbData}, text);
  std::string utf8;
  // Only the legacy ANSI case can fail, in its conversion; every other kind is accepted as is.
  const bool ok = kind != StoredPassword::kLegacyAnsi || AnsiToUtf8(text, utf8);
  if (ok) {
    WipeText(secret);
    if (kind == StoredPassword::kLegacyAnsi) {
      secret.swap(utf8);
    } else {
      secret.assign(text);
    }
    if (converted) *converted = kind == StoredPassword::kLegacyAnsi;
  }
  WipeText(utf8);
  // The decrypted bytes are cleared in place before `owned` releases the buffer at scope end.
  WipeBytes(out.pbData, out.cbData);
  return ok;
}

}  // namespace qvr
