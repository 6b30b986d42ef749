// Simulated system information: platform family, a virtual clock that Sleep
// advances without taking time, the Windows-1252 code page, and the program's
// own path and current directory.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace platform::sim {

class SimPlatform;

class SimSystem : public SystemInfo {
 public:
  explicit SimSystem(SimPlatform& sim);

  Error PlatformId(std::uint32_t& id) override;
  void Sleep(std::uint32_t ms) override;  // journalled as "system.Sleep <ms>"
  std::uint64_t TickCount() override { return now_; }
  Error AnsiToWide(std::string_view ansi, char16_t* buffer, std::size_t capacity,
                   std::size_t& written) override;
  std::string ModulePath() override { return module_path_; }
  std::string CurrentDirectory() override { return current_directory_; }

  // ---- set-up
  void SetPlatformId(std::uint32_t id) { platform_id_ = id; }
  void SetModulePath(std::string path) { module_path_ = std::move(path); }
  void SetCurrentDirectory(std::string dir) { current_directory_ = std::move(dir); }
  // Time passing without a Sleep of the program (another process working).
  void Advance(std::uint64_t ms) { now_ += ms; }
  // Total milliseconds the program slept.
  std::uint64_t slept_ms() const { return slept_; }

 private:
  SimPlatform& sim_;
  std::uint32_t platform_id_ = kPlatformWin32Nt;
  std::uint64_t now_ = 1000000;
  std::uint64_t slept_ = 0;
  std::string module_path_ = "C:\\Setup\\OrvexSetup.exe";
  std::string current_directory_ = "C:\\Setup";
};

}  // namespace platform::sim
