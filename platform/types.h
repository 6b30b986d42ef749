// Plain values shared by the logic and both platform implementations. The
// numbers are the Win32 ones, so the logic never needs <windows.h>.
#pragma once

#include <cstdint>

namespace platform {

// A Win32 error code (0 = success) or a COM result (negative = failure).
using Error = std::uint32_t;
using HResult = std::int32_t;

// Opaque value of an operating-system handle (HKEY, SC_HANDLE, HANDLE, HWND).
using Handle = std::uintptr_t;

namespace err {
inline constexpr Error kSuccess = 0;
inline constexpr Error kFileNotFound = 2;
inline constexpr Error kPathNotFound = 3;
inline constexpr Error kAccessDenied = 5;
inline constexpr Error kInvalidHandle = 6;
inline constexpr Error kNotEnoughMemory = 8;
inline constexpr Error kInvalidData = 13;
inline constexpr Error kSharingViolation = 32;
inline constexpr Error kLockViolation = 33;
inline constexpr Error kCallNotImplemented = 120;
inline constexpr Error kInsufficientBuffer = 122;
inline constexpr Error kDiskFull = 112;
inline constexpr Error kInvalidParameter = 87;
inline constexpr Error kAlreadyExists = 183;
inline constexpr Error kMoreData = 234;
inline constexpr Error kNoToken = 1008;
inline constexpr Error kBadPathname = 161;
inline constexpr Error kDirNotEmpty = 145;
inline constexpr Error kServiceRequestTimeout = 1053;
inline constexpr Error kServiceAlreadyRunning = 1056;
inline constexpr Error kServiceDisabled = 1058;
inline constexpr Error kServiceDoesNotExist = 1060;
inline constexpr Error kServiceCannotAcceptControl = 1061;
inline constexpr Error kServiceNotActive = 1062;
inline constexpr Error kServiceMarkedForDelete = 1072;
inline constexpr Error kServiceExists = 1073;
inline constexpr Error kResourceDataNotFound = 1812;
inline constexpr Error kResourceTypeNotFound = 1813;
inline constexpr Error kResourceNameNotFound = 1814;
inline constexpr Error kTimeout = 1460;
}  // namespace err

namespace hr {
inline constexpr HResult kOk = 0;
inline constexpr HResult kFalse = 1;
inline constexpr HResult kNoInterface = static_cast<HResult>(0x80004002u);
inline constexpr HResult kFail = static_cast<HResult>(0x80004005u);
inline constexpr HResult kInvalidArg = static_cast<HResult>(0x80070057u);
inline constexpr HResult kClassNotRegistered = static_cast<HResult>(0x80040154u);
inline constexpr HResult kNotInitialized = static_cast<HResult>(0x800401F0u);
// HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)
inline constexpr HResult kInsufficientBuffer = static_cast<HResult>(0x8007007Au);
inline constexpr HResult FromWin32(Error e) {
  return e == 0 ? kOk : static_cast<HResult>((e & 0xFFFFu) | 0x80070000u);
}
inline constexpr bool Succeeded(HResult h) { return h >= 0; }
}  // namespace hr

// Predefined registry roots, with their Win32 handle values.
enum class RegRoot : Handle {
  kClassesRoot = 0x80000000u,
  kCurrentUser = 0x80000001u,
  kLocalMachine = 0x80000002u,
  kUsers = 0x80000003u,
};
inline constexpr Handle ToHandle(RegRoot r) { return static_cast<Handle>(r); }

enum class ValueType : std::uint32_t {
  kNone = 0,
  kString = 1,        // REG_SZ
  kExpandString = 2,  // REG_EXPAND_SZ
  kBinary = 3,
  kDword = 4,
  kMultiString = 7,
  kQword = 11,
};

namespace access {
inline constexpr std::uint32_t kKeyRead = 0x20019;
inline constexpr std::uint32_t kKeyAllAccess = 0xF003F;
inline constexpr std::uint32_t kScManagerConnect = 0x0001;
inline constexpr std::uint32_t kScManagerCreateService = 0x0002;
inline constexpr std::uint32_t kScManagerEnumerate = 0x0004;
inline constexpr std::uint32_t kScManagerAllAccess = 0xF003F;
inline constexpr std::uint32_t kServiceQueryStatus = 0x0004;
inline constexpr std::uint32_t kServiceStart = 0x0010;
inline constexpr std::uint32_t kServiceStop = 0x0020;
inline constexpr std::uint32_t kServiceUserDefinedControl = 0x0100;
inline constexpr std::uint32_t kDelete = 0x10000;
inline constexpr std::uint32_t kServiceAllAccess = 0xF01FF;
// Files and folders.
inline constexpr std::uint32_t kFileAllAccess = 0x1F01FF;
inline constexpr std::uint32_t kFileGenericReadExecute = 0x1200A9;
inline constexpr std::uint32_t kFileModify = 0x1301BF;
// The rights that change a file or what is in a folder.
inline constexpr std::uint32_t kFileWriteRights = 0x500D0156;  // with GENERIC_WRITE, GENERIC_ALL
}  // namespace access

namespace service {
inline constexpr std::uint32_t kWin32OwnProcess = 0x10;
inline constexpr std::uint32_t kInteractiveProcess = 0x100;
inline constexpr std::uint32_t kAutoStart = 2;
inline constexpr std::uint32_t kDemandStart = 3;
inline constexpr std::uint32_t kErrorIgnore = 0;
inline constexpr std::uint32_t kControlStop = 1;
inline constexpr std::uint32_t kControlPause = 2;
inline constexpr std::uint32_t kControlContinue = 3;
}  // namespace service

enum class ServiceState : std::uint32_t {
  kStopped = 1,
  kStartPending = 2,
  kStopPending = 3,
  kRunning = 4,
  kContinuePending = 5,
  kPausePending = 6,
  kPaused = 7,
};

// GetVersionEx platform identifiers.
inline constexpr std::uint32_t kPlatformWin32Windows = 1;  // 9x family
inline constexpr std::uint32_t kPlatformWin32Nt = 2;

// Show commands.
inline constexpr int kSwShowNormal = 1;

// Message box flags and answers (MB_*, ID*).
namespace mb {
inline constexpr std::uint32_t kOk = 0x0;
inline constexpr std::uint32_t kOkCancel = 0x1;
inline constexpr std::uint32_t kAbortRetryIgnore = 0x2;
inline constexpr std::uint32_t kYesNoCancel = 0x3;
inline constexpr std::uint32_t kYesNo = 0x4;
inline constexpr std::uint32_t kRetryCancel = 0x5;
inline constexpr std::uint32_t kCancelTryContinue = 0x6;
inline constexpr std::uint32_t kTypeMask = 0xF;  // which buttons
inline constexpr std::uint32_t kIconError = 0x10;
inline constexpr std::uint32_t kIconQuestion = 0x20;
inline constexpr std::uint32_t kIconWarning = 0x30;
inline constexpr std::uint32_t kIconInformation = 0x40;
inline constexpr std::uint32_t kDefButton1 = 0x0;
inline constexpr std::uint32_t kDefButton2 = 0x100;
inline constexpr std::uint32_t kTaskModal = 0x2000;
// Ours, not Windows': a Yes/No box whose Esc answers No, as the toolkit's
// confirmation dialog does. A system Yes/No box ignores Esc; the real
// platform adds the answer to the system box and never hands this bit to the
// system.
inline constexpr std::uint32_t kEscapeAnswersNo = 0x80000000u;
}  // namespace mb
namespace id {
inline constexpr int kNone = 0;
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kAbort = 3;
inline constexpr int kRetry = 4;
inline constexpr int kIgnore = 5;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
inline constexpr int kTryAgain = 10;
inline constexpr int kContinue = 11;
}  // namespace id

inline constexpr std::size_t kMaxPath = 260;

}  // namespace platform
