// A resource of the running program, found by name and type, and written to
// a file. Stored as it is, the bytes are the system's own copy of the
// resource, locked for the life of the process, and go to the file as they
// are; stored packed, they are decoded first, whole, into memory of the
// stream's own, so that a damaged resource fails before any file is touched.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/types.h"
#include "toolkit/error.h"
#include "unpack/lzma_decode.h"

namespace toolkit {

// A resource that is not there or does not decode, or a file that could not
// be written. Carries the system's error code.
class StreamError : public Error {
 public:
  StreamError(const std::string& message, platform::Error code) : Error(message), code_(code) {}
  platform::Error code() const { return code_; }

 private:
  platform::Error code_;
};

// How the program stores a resource.
enum class Stored {
  kAsIs,
  kLzma,  // LZMA-compressed (unpack/lzma_decode.h)
};

class ResourceStream {
 public:
  // Names and types compare without regard to case. Raises StreamError
  // ("Resource QVR not found") when the program does not carry it, and
  // ("Resource QVR is damaged") when a packed one does not decode.
  ResourceStream(std::string_view name, std::string_view type, Stored stored = Stored::kAsIs);

  // The resource's content: decoded when it is stored packed.
  std::span<const std::uint8_t> Bytes() const { return bytes_; }
  std::size_t Size() const { return bytes_.size(); }

  // Creates the file, or replaces it when it exists, with exactly these
  // bytes. A failed write leaves an existing file as it was. Raises
  // StreamError ("Cannot create file ...") naming the file and the reason.
  // With `own_protected_list` the file gets the install folder's protected
  // list as its own instead of what its folder passes on.
  void SaveToFile(std::string_view path, bool own_protected_list = false) const;

 private:
  std::string name_;
  unpack::DecodedBytes decoded_;
  std::span<const std::uint8_t> bytes_;
};

}  // namespace toolkit
