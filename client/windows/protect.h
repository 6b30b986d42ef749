// The stored password, protected with the system's data protection (DPAPI,
// crypt32.dll loaded from the system folder at run time): for the machine
// when the settings are the machine's, so that the service can read them,
// for the user otherwise.
#pragma once

#include <string>

namespace qvr {

enum class ProtectScope { kMachine, kUser };

// `secret` is UTF-8; the blob records that it is (password_encoding.h).
// False (and `blob` untouched) when the system cannot protect it.
bool ProtectSecret(const std::string& secret, ProtectScope scope, std::string& blob);
// The UTF-8 text. False (and `secret` untouched) when the blob is not ours
// to read. An earlier client's blob of text beyond ASCII is converted from
// the ANSI code page and `converted` set: the caller stores it again, so
// that it is converted once.
bool UnprotectSecret(const std::string& blob, std::string& secret, bool* converted = nullptr);

}  // namespace qvr
