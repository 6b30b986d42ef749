/*
 * Joins a folder and a file with one backslash; the client's program is one such file.
 */
#include "globals/client_paths.h"

#include "client/contract.h"

std::string PathInFolder(std::string_view folder, std::string_view file) {
  std::string path(folder);
  path += '\\';
  path += file;
  return path;
}

std::string ClientPathIn(std::string_view folder) { return PathInFolder(folder, qvr::kClientExe); }
