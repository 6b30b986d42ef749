/*
 * Copies the text byte by byte, replacing each C0 control, DEL and UTF-8 C1 control with '?' and
 * keeping all other bytes as sent.
 */
#include "client/core/server_text.h"

namespace qvr::dyndns {

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      out += '?';
    } else if (byte == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // A C1 control (0xC2 followed by 0x80-0x9F) becomes a single '?', and ++i skips its second
      // byte.
      out += '?';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace qvr::dyndns
