#include "platform/sim/sim_system.h"

#include <array>
#include <string>

#include "platform/sim/sim_platform.h"

namespace platform::sim {
namespace {

// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves
// undefined map to the C1 control of the same value, as Windows does.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t FromCp1252(unsigned char c) {
  return (c >= 0x80 && c <= 0x9F) ? kHigh[c - 0x80] : static_cast<char16_t>(c);
}

}  // namespace

SimSystem::SimSystem(SimPlatform& sim) : sim_(sim) {}

Error SimSystem::PlatformId(std::uint32_t& id) {
  id = platform_id_;
  return err::kSuccess;
}

void SimSystem::Sleep(std::uint32_t ms) {
  now_ += ms;
  slept_ += ms;
  sim_.journal().Add("system.Sleep " + std::to_string(ms));
}

Error SimSystem::AnsiToWide(std::string_view ansi, char16_t* buffer, std::size_t capacity,
                            std::size_t& written) {
  if (ansi.size() + 1 > capacity) return err::kInsufficientBuffer;
  for (std::size_t i = 0; i < ansi.size(); ++i)
    buffer[i] = FromCp1252(static_cast<unsigned char>(ansi[i]));
  buffer[ansi.size()] = u'\0';
  written = ansi.size() + 1;
  return err::kSuccess;
}

}  // namespace platform::sim
