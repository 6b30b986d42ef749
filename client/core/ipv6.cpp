/*
 * Parses IPv6 text into sixteen bytes, writes bytes back in compressed lowercase form, and picks
 * the computer's global address. ChooseIPv6 parses each candidate, screens it with IsGlobalIPv6
 * and reformats it, so comparison with `keep` is made on one canonical spelling.
 */
#include "client/core/ipv6.h"

#include "client/core/ipv4.h"

namespace qvr::dyndns {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ParseIPv6(std::string_view text, IPv6Bytes& bytes) {
  // The longest form: eight groups of four, or six and a dotted quad.
  if (text.size() < 2 || text.size() > 45) return false;
  std::uint16_t groups[8] = {};
  int count = 0;
  int gap = -1;  // where "::" stands, in groups
  std::size_t i = 0;
  // A leading "::" puts the gap at group 0; a single leading colon is malformed.
  if (text.substr(0, 2) == "::") {
    gap = 0;
    i = 2;
  } else if (text.front() == ':') {
    return false;
  }
  while (i < text.size()) {
    if (count == 8) return false;
    // A dotted quad may stand for the last two groups.
    const std::size_t next_colon = text.find(':', i);
    const std::string_view rest = text.substr(i);
    // Only the last segment may be a dotted quad, and it needs room for two groups, so at most six
    // groups may come before it.
    if (next_colon == std::string_view::npos && rest.find('.') != std::string_view::npos) {
      std::string quad;
      if (count > 6 || !ParseIPv4(rest, quad)) return false;
      unsigned octets[4] = {};
      unsigned part = 0;
      for (char c : rest) {
        if (c == '.') {
          ++part;
        } else {
          octets[part] = octets[part] * 10 + static_cast<unsigned>(c - '0');
        }
      }
      groups[count++] = static_cast<std::uint16_t>(octets[0] << 8 | octets[1]);
      groups[count++] = static_cast<std::uint16_t>(octets[2] << 8 | octets[3]);
      i = text.size();
      break;
    }
    unsigned value = 0;
    std::size_t digits = 0;
    // Reading up to five hex digits lets the check below reject a group such as "12345".
    while (i < text.size() && digits < 5 && HexValue(text[i]) >= 0) {
      value = value * 16 + static_cast<unsigned>(HexValue(text[i]));
      ++i;
      ++digits;
    }
    if (digits == 0 || digits > 4) return false;
    groups[count++] = static_cast<std::uint16_t>(value);
    if (i == text.size()) break;
    if (text[i] != ':') return false;
    ++i;
    if (i < text.size() && text[i] == ':') {
      if (gap >= 0) return false;
      // The gap records how many groups came before "::"; a second "::" is refused.
      gap = count;
      ++i;
    } else if (i == text.size()) {
      return false;  // a single trailing colon
    }
  }
  // Without "::" exactly eight groups are needed; with it at most seven, since the gap stands for
  // at least one zero group.
  if (gap < 0 ? count != 8 : count > 7) return false;
  IPv6Bytes out{};
  const int tail = gap < 0 ? 0 : count - gap;
  for (int g = 0; g < count; ++g) {
    // Groups after the gap move to the end: "2001:db8::1" gives groups 2001, db8, 1 with gap 2 and
    // tail 1, so the third lands at 8 - 1 + 0 = 7.
    const int at = gap >= 0 && g >= gap ? 8 - tail + (g - gap) : g;
    out[static_cast<std::size_t>(2 * at)] = static_cast<std::uint8_t>(groups[g] >> 8);
    out[static_cast<std::size_t>(2 * at + 1)] = static_cast<std::uint8_t>(groups[g] & 0xff);
  }
  bytes = out;
  return true;
}

std::string FormatIPv6(const IPv6Bytes& bytes) {
  unsigned groups[8];
  for (int g = 0; g < 8; ++g) {
    groups[g] = static_cast<unsigned>(bytes[static_cast<std::size_t>(2 * g)]) << 8 |
                bytes[static_cast<std::size_t>(2 * g + 1)];
  }
  // The longest run of two or more zero groups, the first of equal ones.
  int best = -1;
  // Starting at one means only runs of two or more zero groups are compressed; a lone zero group
  // prints as "0".
  int best_length = 1;
  for (int g = 0; g < 8;) {
    if (groups[g] != 0) {
      ++g;
      continue;
    }
    int end = g;
    while (end < 8 && groups[end] == 0) ++end;
    if (end - g > best_length) {
      best = g;
      best_length = end - g;
    }
    g = end;
  }
  constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (int g = 0; g < 8; ++g) {
    if (g == best) {
      text += "::";
      g += best_length - 1;
      continue;
    }
    // A colon separates groups except right after "::".
    if (!text.empty() && text.back() != ':') text += ':';
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = groups[g] >> shift & 15;
      // Leading zeros are dropped but the last digit is always printed, so 0x0db8 prints "db8" and
      // 0 prints "0".
      if (digit != 0 || started || shift == 0) {
        text += kHex[digit];
        started = true;
      }
    }
  }
  return text;
}

bool IsGlobalIPv6(const IPv6Bytes& b) {
  if ((b[0] & 0xe0) != 0x20) return false;                         // outside 2000::/3
  if (b[0] == 0x20 && b[1] == 0x02) return false;                  // 6to4
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] <= 0x01) return false;  // 2001::/23: Teredo and others
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0d && b[3] == 0xb8) return false;  // documentation
  if (b[0] == 0x3f && b[1] == 0xff && (b[2] & 0xf0) == 0) return false;            // documentation
  return true;
}

std::string ChooseIPv6(std::span<const NetworkInterface> interfaces, std::string_view keep) {
  std::string first;
  for (const NetworkInterface& entry : interfaces) {
    // Only up interfaces with a default route count, and on them only preferred, non-temporary,
    // global addresses.
    if (!entry.up || !entry.default_route) continue;
    for (const LocalAddress& address : entry.addresses) {
      IPv6Bytes bytes;
      if (address.state != AddressState::kPreferred || address.temporary ||
          !ParseIPv6(address.text, bytes) || !IsGlobalIPv6(bytes)) {
        continue;
      }
      std::string text = FormatIPv6(bytes);
      // The kept address wins while it is still a candidate; otherwise the first candidate, or
      // empty when there is none.
      if (!keep.empty() && text == keep) return text;
      if (first.empty()) first = std::move(text);
    }
  }
  return first;
}

}  // namespace qvr::dyndns
