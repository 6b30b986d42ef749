#include "platform/win32/win32_files.h"

#include "platform/win32/windows_api.h"
// The interface's method names, not the A/W macros.
#undef CreateDirectory
#undef RemoveDirectory
#undef DeleteFile

#include <atomic>
#include <string>

#include "platform/win32/owned.h"
#include "platform/win32/write_beside.h"

namespace platform::win32 {
namespace {

DWORD Attributes(std::string_view path) {
  const std::string p(path);
  return GetFileAttributesA(p.c_str());
}

// A name beside the target that no other writer in this or another process
// picks: the target's name plus process id and a counter.
std::string TempNameBeside(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  return target + "." + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(++counter) + ".part";
}

// A new, empty file beside the target that nobody else may open while we
// write it. CREATE_NEW never reuses a file someone left or planted there,
// and with FILE_FLAG_OPEN_REPARSE_POINT a link planted under the name counts
// as such a file: without it, a link to a missing file would have the file
// created wherever the link leads.
Error CreateBeside(const std::string& target, SECURITY_ATTRIBUTES* attributes, std::string& temp,
                   UniqueHandle& file) {
  for (int attempt = 0;; ++attempt) {
    std::string name = TempNameBeside(target);
    file.Reset(CreateFileA(name.c_str(), GENERIC_WRITE, 0, attributes, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file) {
      temp = std::move(name);
      return err::kSuccess;
    }
    const DWORD e = GetLastError();
    if ((e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) || attempt == 16) return e;
  }
}

// `flush`: the bytes reach the disk before the call returns, so that a file
// they replace is never lost to a crash between the move and the write-back.
Error WriteAll(HANDLE file, std::span<const std::uint8_t> bytes, bool flush) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x10000000u ? 0x10000000u : static_cast<DWORD>(bytes.size());
    DWORD done = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &done, nullptr)) return GetLastError();
    if (done == 0) return ERROR_WRITE_FAULT;
    bytes = bytes.subspan(done);
  }
  if (flush && !FlushFileBuffers(file)) return GetLastError();
  return err::kSuccess;
}

using MoveFileExFn = BOOL(WINAPI*)(LPCSTR, LPCSTR, DWORD);

// Looked up at run time: the 9x family's kernel lacks the call or only
// answers that it is not implemented, and a missing import would keep the
// whole program from starting there.
MoveFileExFn ResolveMoveFileEx() {
  static const MoveFileExFn fn = [] {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel ? reinterpret_cast<MoveFileExFn>(
                        reinterpret_cast<void*>(GetProcAddress(kernel, "MoveFileExA")))
                  : nullptr;
  }();
  return fn;
}

Error MoveOver(const std::string& from, const std::string& to) {
  if (MoveFileExFn move = ResolveMoveFileEx()) {
    if (move(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return err::kSuccess;
    const DWORD e = GetLastError();
    if (e != ERROR_CALL_NOT_IMPLEMENTED) return e;
  }
  return ReplaceByRenames(from, to);
}

}  // namespace

Error ReplaceByRenames(const std::string& from, const std::string& to) {
  const DWORD attributes = GetFileAttributesA(to.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return ERROR_ACCESS_DENIED;  // a folder is never replaced by a file
  // The old file steps aside rather than being deleted, so that it can
  // come back when the new one cannot take its place.
  std::string aside;
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    aside = TempNameBeside(to);
    if (!MoveFileA(to.c_str(), aside.c_str())) return GetLastError();
  }
  if (!MoveFileA(from.c_str(), to.c_str())) {
    const DWORD e = GetLastError();
    if (!aside.empty()) MoveFileA(aside.c_str(), to.c_str());
    return e;
  }
  if (!aside.empty()) DeleteFileA(aside.c_str());
  return err::kSuccess;
}

bool Win32Files::DirectoryExists(std::string_view path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Win32Files::FileExists(std::string_view path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

Error Win32Files::CreateDirectory(std::string_view path) {
  const std::string p(path);
  if (!CreateDirectoryA(p.c_str(), nullptr)) return GetLastError();
  return err::kSuccess;
}

Error Win32Files::RemoveDirectory(std::string_view path) {
  const std::string p(path);
  if (!RemoveDirectoryA(p.c_str())) return GetLastError();
  return err::kSuccess;
}

Error Win32Files::ListDirectory(std::string_view path, std::vector<std::string>& names) {
  std::string pattern(path);
  if (!pattern.empty() && pattern.back() != '\\') pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAA found{};
  UniqueFindHandle search(FindFirstFileA(pattern.c_str(), &found));
  if (!search) return GetLastError();
  std::vector<std::string> result;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") result.push_back(name);
  } while (FindNextFileA(search.Get(), &found));
  const DWORD e = GetLastError();
  if (e != ERROR_NO_MORE_FILES) return e;
  names = std::move(result);
  return err::kSuccess;
}

Error Win32Files::DeleteFile(std::string_view path) {
  const std::string p(path);
  if (!DeleteFileA(p.c_str())) return GetLastError();
  return err::kSuccess;
}

Error Win32Files::WriteFile(std::string_view path, std::span<const std::uint8_t> bytes) {
  return WriteBesideAndReplace(std::string(path), bytes, nullptr);
}

Error WriteBesideAndReplace(const std::string& target, std::span<const std::uint8_t> bytes,
                            SECURITY_ATTRIBUTES* attributes) {
  // Only a file that is there can be lost: a new one (a fresh install into
  // an empty folder) is written at the speed of a copy, without waiting for
  // the disk, and is still never seen half-written under its name.
  const bool replacing = Attributes(target) != INVALID_FILE_ATTRIBUTES;
  std::string temp;
  Error e;
  {
    UniqueHandle file;
    if ((e = CreateBeside(target, attributes, temp, file)) != err::kSuccess) return e;
    e = WriteAll(file.Get(), bytes, replacing);
  }  // closed before it is moved or removed
  if (e == err::kSuccess) e = MoveOver(temp, target);
  if (e != err::kSuccess) DeleteFileA(temp.c_str());
  return e;
}

}  // namespace platform::win32
