#include "toolkit/resource_stream.h"

#include "platform/platform.h"
#include "toolkit/os_error.h"

namespace toolkit {

ResourceStream::ResourceStream(std::string_view name, std::string_view type) : name_(name) {
  if (const platform::Error e = platform::Current().resources().Find(name, type, bytes_))
    throw StreamError("Resource " + name_ + " not found", e);
}

void ResourceStream::SaveToFile(std::string_view path, bool own_protected_list) const {
  platform::FileSystem& files = platform::Current().files();
  if (const platform::Error e = own_protected_list ? files.WriteProtectedFile(path, bytes_)
                                                   : files.WriteFile(path, bytes_))
    throw StreamError("Cannot create file \"" + std::string(path) + "\". " + OsErrorMessage(e), e);
}

}  // namespace toolkit
