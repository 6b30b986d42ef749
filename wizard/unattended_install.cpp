#include "wizard/unattended_install.h"

#include <string>
#include <string_view>

#include "globals/globals.h"
#include "toolkit/application.h"
#include "toolkit/run_log.h"
#include "wizard/unit1.h"

namespace wizard {
namespace {

std::string_view Meaning(InstallOutcome outcome) {
  switch (outcome) {
    case InstallOutcome::kInstalled: return "installed";
    case InstallOutcome::kRefused: return "refused, nothing changed";
    case InstallOutcome::kOldClientRunning:
      return "the running Orvex QVR would not close, nothing changed";
    case InstallOutcome::kInstallFailed:
      return "the install failed, the earlier installation is back as it was";
    case InstallOutcome::kNoRightsForService:
      return "an earlier version runs as a service, and replacing it needs administrator "
             "rights; nothing changed";
    case InstallOutcome::kError: return "stopped at an error";
    case InstallOutcome::kServiceNotBack:
      return "installed, but the service could not be registered or started again";
  }
  return "";
}

InstallOutcome Ended(InstallOutcome outcome) {
  toolkit::Log("Exit code " + std::to_string(ExitCode(outcome)) + ": " +
               std::string(Meaning(outcome)));
  return outcome;
}

// Nothing may be changed by a run that could not finish: an installation
// writes the machine's uninstall entry and program folder, which only
// administrators may. Said before anything is touched, with the code that
// tells the two cases apart.
InstallOutcome RightsCheck() {
  if (!TheGlobals->IsNTPlatform() || HasAdminRights()) return InstallOutcome::kInstalled;
  if (TheGlobals->ClientServiceRunning()) {
    toolkit::Log("Not an administrator, and the earlier version's service is running");
    return InstallOutcome::kNoRightsForService;
  }
  toolkit::Log("Not an administrator: only an administrator can install the Orvex QVR");
  return InstallOutcome::kRefused;
}

}  // namespace

InstallOutcome RunUnattended(const CommandLine& line) {
  toolkit::Application& app = toolkit::Application::Instance();
  toolkit::Log("Orvex QVR Installer " + std::string(ClientVersion) + ", unattended");

  InstallOutcome rights = InstallOutcome::kError;
  if (!app.TryDispatch([&] { rights = RightsCheck(); })) return Ended(InstallOutcome::kError);
  if (rights != InstallOutcome::kInstalled) return Ended(rights);

  TOrvexInstaller wizard;
  if (app.ErrorsReported() > 0) return Ended(InstallOutcome::kError);
  app.SetMainForm(&wizard);
  wizard.CheckBox2.SetChecked(false);
  wizard.CheckBox3.SetChecked(false);
  if (line.folder) wizard.SetGivenFolder(*line.folder);
  wizard.Show();

  // Next on Introduction, Installer Setup and Changes; the last shows Copy
  // Files, whose handler installs. A page that stays where it was refused
  // the press (its warning said why).
  while (!app.Terminated() && wizard.PageControl1.ActivePage() != &wizard.TabSheet3) {
    const toolkit::TabSheet* before = wizard.PageControl1.ActivePage();
    app.Dispatch([&] { wizard.Button1Click(); });
    if (app.ErrorsReported() > 0) return Ended(InstallOutcome::kError);
    if (wizard.PageControl1.ActivePage() == before) break;
  }
  const InstallOutcome outcome = wizard.Outcome();
  if (outcome == InstallOutcome::kInstalled || outcome == InstallOutcome::kServiceNotBack)
    app.Dispatch([&] { wizard.Button1Click(); });  // Finish
  return Ended(outcome);
}

}  // namespace wizard
