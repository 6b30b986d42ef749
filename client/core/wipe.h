// Overwriting a password, or text that carries one, before its memory is
// let go. Portable (no system headers), so that the rules can hold secrets
// too; the Windows side wipes its wide copies with the same helper.
#pragma once

#include <cstddef>
#include <string>

namespace qvr {

// The writes go through a volatile pointer so that the compiler cannot drop
// them as dead stores.
inline void WipeBytes(void* data, std::size_t size) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

// The whole buffer, not only the text now in it (a shorter text may have
// been put over a longer one), and then empty.
template <class Char>
void WipeText(std::basic_string<Char>& text) {
  text.resize(text.capacity());
  WipeBytes(text.data(), text.size() * sizeof(Char));
  text.clear();
}

}  // namespace qvr
