/*
 * Reads the paths out of a shell drop handle into strings. The unique owner calls DragFinish on
 * return, so the handle is released on every path out.
 */
#include "platform/win32/ui_dropped_files.h"

#include "platform/win32/owned.h"

namespace platform::win32 {
namespace {

struct DropTraits {
  static HDROP Invalid() { return nullptr; }
  static bool IsValid(HDROP h) { return h != nullptr; }
  static void Close(HDROP h) { ::DragFinish(h); }
};
using UniqueDrop = Unique<HDROP, DropTraits>;

// When asked for this index, DragQueryFileA returns the number of dropped items instead of copying
// a path.
constexpr UINT kCountItems = 0xFFFFFFFF;

}  // namespace

std::vector<std::string> TakeDroppedFiles(HDROP handle) {
  UniqueDrop drop(handle);
  std::vector<std::string> paths;
  const UINT count = ::DragQueryFileA(drop.Get(), kCountItems, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // Asked for its length first: a path may be longer than MAX_PATH.
    const UINT length = ::DragQueryFileA(drop.Get(), i, nullptr, 0);
    // The reported length excludes the terminator, so the buffer gets one more char. A 10-char
    // path gets an 11-char buffer, and the copy count of 10 then trims the string back to the path
    // itself.
    std::string path(static_cast<std::size_t>(length) + 1, '\0');
    const UINT copied = ::DragQueryFileA(drop.Get(), i, path.data(), length + 1);
    path.resize(copied);
    paths.push_back(std::move(path));
  }
  return paths;
}

}  // namespace platform::win32
