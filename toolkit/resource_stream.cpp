/*
 * Finds a named resource of the program and keeps either a view of its stored bytes or a decoded
 * copy, then writes those bytes to a file. Every failure is raised as StreamError with a system
 * error code.
 */
#include "toolkit/resource_stream.h"

#include "platform/platform.h"
#include "toolkit/os_error.h"

namespace toolkit {

ResourceStream::ResourceStream(std::string_view name, std::string_view type, Stored stored)
    : name_(name) {
  std::span<const std::uint8_t> stored_bytes;
  if (const platform::Error e = platform::Current().resources().Find(name, type, stored_bytes))
    throw StreamError("Resource " + name_ + " not found", e);
  if (stored == Stored::kAsIs) {
    bytes_ = stored_bytes;
    return;
  }
  // An out-of-memory decode reports kNotEnoughMemory; every other decode failure reports
  // kInvalidData.
  const unpack::LzmaResult result = unpack::DecodeLzma(stored_bytes, decoded_);
  if (result != unpack::LzmaResult::kOk) {
    throw StreamError("Resource " + name_ + " is " + unpack::LzmaResultText(result),
                      result == unpack::LzmaResult::kOutOfMemory ? platform::err::kNotEnoughMemory
                                                                 : platform::err::kInvalidData);
  }
  // bytes_ is set from decoded_ only after decoding succeeds.
  bytes_ = decoded_.Bytes();
}

void ResourceStream::SaveToFile(std::string_view path, bool own_protected_list) const {
  platform::FileSystem& files = platform::Current().files();
  // Any nonzero error code counts as a failure, and the message adds the system text for that
  // code.
  if (const platform::Error e = own_protected_list ? files.WriteProtectedFile(path, bytes_)
                                                   : files.WriteFile(path, bytes_))
    throw StreamError("Cannot create file \"" + std::string(path) + "\". " + OsErrorMessage(e), e);
}

}  // namespace toolkit
