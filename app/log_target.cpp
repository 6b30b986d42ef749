#include "app/log_target.h"

#include <windows.h>

#include "client/windows/link_probe.h"

using platform::win32::UniqueHandle;
using qvr::LogTarget;

namespace {

std::wstring FullPath(const std::wstring& given) {
  std::wstring full(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length =
        ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    if (length < full.size()) {
      full.resize(length);
      return qvr::WithoutVerbatimPrefix(full);
    }
    full.assign(length, L'\0');
  }
  return {};
}

// The file made is the one named: no link was put on the path between the
// look at it and the making.
bool IsTheNamedFile(HANDLE file, const std::wstring& named) {
  BY_HANDLE_FILE_INFORMATION information{};
  return ::GetFileInformationByHandle(file, &information) &&
         (information.dwFileAttributes &
          (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
         information.nNumberOfLinks == 1 && qvr::SamePath(qvr::FinalPathOf(file), named);
}

}  // namespace

UniqueHandle CreateLogAfresh(const std::wstring& given_path) {
  const std::wstring named = qvr::LongFolderForm(FullPath(given_path));
  const auto folders = qvr::FoldersOnPath(named);
  if (named.empty() || !folders || qvr::LastName(named).empty()) return {};

  // Opened for deletion before it is judged, so that what is judged is what
  // goes.
  qvr::OpenedName old = qvr::OpenNameItself(
      named, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  const LogTarget verdict = qvr::JudgeLogTarget(qvr::ProbePaths(*folders), old.entry);
  if (verdict == LogTarget::kReplace) {
    if (!old.handle || !qvr::DeleteByHandle(old.handle.Get())) return {};
  } else if (verdict != LogTarget::kCreate) {
    return {};
  }
  old.handle.Reset();

  UniqueHandle file(::CreateFileW(named.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
  if (file && !IsTheNamedFile(file.Get(), named)) {
    // Made new by this run a moment ago, wherever it ended up: it goes.
    (void)qvr::DeleteByHandle(file.Get());
    return {};
  }
  return file;
}
