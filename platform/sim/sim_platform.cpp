/*
 * Builds a simulated Windows machine for tests and gives it a default state. Each simulation is
 * handed this object so it can reach the others. The constructor then seeds an NT system run by a
 * member of the Administrators group, a C: drive with the usual folders, the installer's own image
 * held in use, and registry values that point at those folders. RunningImages joins the images
 * known to the window and service simulations.
 */
#include "platform/sim/sim_platform.h"

namespace platform::sim {

// Members are built in declaration order: the journal and fault plan come before any simulation
// that reports to them, and this list follows that order.
SimPlatform::SimPlatform()
    : system_(*this),
      security_(*this),
      registry_(*this),
      files_(*this),
      resources_(*this),
      services_(*this),
      windows_(*this),
      shell_(*this),
      ui_(*this) {
  // A typical machine: NT, an administrator, one drive with the usual folders.
  system_.SetPlatformId(kPlatformWin32Nt);
  system_.SetModulePath("C:\\Setup\\OrvexSetup.exe");
  system_.SetCurrentDirectory("C:\\Setup");
  security_.SetProcessGroups({kSidEveryone, kSidAdministrators, kSidUsers});
  security_.SetThreadGroups(std::nullopt);

  // The drive is added before any folder, so the folders seeded below sit under its root.
  files_.AddDrive('C');
  files_.SeedDirectory("C:\\Program Files");
  files_.SeedDirectory("C:\\Windows");
  // The running installer's own image: readable, but neither deletable nor
  // replaceable while it runs.
  files_.SeedFile("C:\\Setup\\OrvexSetup.exe", std::string_view("MZ"));
  files_.SetInUse("C:\\Setup\\OrvexSetup.exe", true);
  files_.SeedDirectory("C:\\Users\\user\\Start Menu\\Programs");

  // These values name folders seeded above, so code that looks the folders up through the registry
  // finds them existing.
  registry_.SeedString(RegRoot::kLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                       "ProgramFilesDir", "C:\\Program Files");
  registry_.SeedString(RegRoot::kCurrentUser,
                       "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                       "Programs", "C:\\Users\\user\\Start Menu\\Programs");
}

SimPlatform::~SimPlatform() = default;

// Window images come first, then service images; a file used by both appears twice.
std::vector<std::string> SimPlatform::RunningImages() const {
  std::vector<std::string> images = windows_.Images();
  for (std::string& image : services_.Images()) images.push_back(std::move(image));
  return images;
}

}  // namespace platform::sim
