/*
 * Reads dotted-quad IPv4 text strictly and judges whether it can be a public address; IsPublicIPv4
 * validates through ParseIPv4 before ParseOctets extracts the four numbers.
 */
#include "client/core/ipv4.h"

#include "client/core/plain_text.h"

namespace qvr::dyndns {
namespace {

// Validated first, so the loop can assume four parts of at most three digits; each dot moves to
// the next octet.
bool ParseOctets(std::string_view text, unsigned (&octets)[4]) {
  std::string address;
  if (!ParseIPv4(text, address)) return false;
  unsigned part = 0;
  octets[0] = 0;
  for (char c : text) {
    if (c == '.') {
      octets[++part] = 0;
    } else {
      octets[part] = octets[part] * 10 + static_cast<unsigned>(c - '0');
    }
  }
  return true;
}

}  // namespace

bool ParseIPv4(std::string_view text, std::string& address) {
  if (text.size() < 7 || text.size() > 15) return false;
  unsigned parts = 0;
  std::size_t i = 0;
  while (true) {
    const std::size_t start = i;
    unsigned value = 0;
    // At most three digits per part: in "1234.0.0.1" the scan stops after "123", then '4' is not a
    // dot and the text is refused.
    while (i < text.size() && IsDigit(text[i]) && i - start < 3) {
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
      ++i;
    }
    const std::size_t length = i - start;
    // Rejects an empty part, a value above 255 and a leading zero such as "01"; a lone "0" passes.
    if (length == 0 || value > 255 || (length > 1 && text[start] == '0')) return false;
    ++parts;
    if (i == text.size()) break;
    // A dot after the fourth part, as in "1.2.3.4.5", is refused.
    if (text[i] != '.' || parts == 4) return false;
    ++i;
  }
  if (parts != 4) return false;
  address = std::string(text);
  return true;
}

bool IsPublicIPv4(std::string_view address) {
  unsigned o[4];
  if (!ParseOctets(address, o)) return false;
  const bool refused =
      o[0] == 0 ||                                     // "this network"
      o[0] == 10 ||                                    // private
      (o[0] == 100 && o[1] >= 64 && o[1] <= 127) ||    // carrier-grade NAT
      o[0] == 127 ||                                   // loopback
      (o[0] == 169 && o[1] == 254) ||                  // link-local
      (o[0] == 172 && o[1] >= 16 && o[1] <= 31) ||     // private
      (o[0] == 192 && o[1] == 0 && o[2] == 0) ||       // protocol assignments
      (o[0] == 192 && o[1] == 0 && o[2] == 2) ||       // documentation
      (o[0] == 192 && o[1] == 168) ||                  // private
      (o[0] == 198 && (o[1] == 18 || o[1] == 19)) ||   // benchmarking
      (o[0] == 198 && o[1] == 51 && o[2] == 100) ||    // documentation
      (o[0] == 203 && o[1] == 0 && o[2] == 113) ||     // documentation
      o[0] >= 224;                                     // multicast, reserved, broadcast
  return !refused;
}

}  // namespace qvr::dyndns
