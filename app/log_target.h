// Opening the file behind /LOG= in a run with administrator rights. The
// path is the caller's, and a user who may create or rename a folder on it
// could put a link there and have this run truncate any file: a path with a
// link on it, or a link (or a file with other names) at its end, is
// refused, an old plain file is removed and the log made new, and the file
// made is checked by its handle to be the one named.
#pragma once

#include <string>

#include "platform/win32/owned.h"

// Open for writing when the log may be kept, else nothing.
platform::win32::UniqueHandle CreateLogAfresh(const std::wstring& given_path);
