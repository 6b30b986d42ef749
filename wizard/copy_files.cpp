// The Copy Files page: showing it installs. Shuts down an older client that
// still runs (its window and its service), installs the files, and puts the
// service back; or reports the failure and offers to close. Runs inside the
// Next click that showed the page; the page becomes the active one only when
// the handler returns.
#include <string>
#include <string_view>

#include "client/contract.h"
#include "globals/client_paths.h"
#include "globals/globals.h"
#include "platform/platform.h"
#include "platform/window_close.h"
#include "toolkit/application.h"
#include "toolkit/os_error.h"
#include "toolkit/registry_key.h"
#include "toolkit/run_log.h"
#include "wizard/bounded_wait.h"
#include "wizard/copy_files.h"
#include "wizard/service_replacement.h"
#include "wizard/unit1.h"
#include "wizard/warning.h"

namespace {

using Removal = wizard::ServiceReplacement::Removal;

toolkit::Application& App() { return toolkit::Application::Instance(); }
platform::SystemInfo& System() { return platform::Current().system(); }
platform::WindowSystem& Windows() { return platform::Current().windows(); }

constexpr std::string_view kRightsRefusal =
    "Because an earlier version has been installed, and the service is running,\r\n"
    "Administrator privileges are needed to upgrade the service.\r\n"
    "Please rerun the installer with the correct privileges to upgrade. ";

constexpr std::string_view kClientDidNotClose =
    "The Orvex QVR that is running did not close when asked to.\r\n"
    "Nothing has been changed.  Please close the Orvex QVR (or end it in the Task Manager) "
    "and run the installer again.";

constexpr std::string_view kServiceDidNotStop =
    "The Orvex QVR service did not stop when asked to.\r\n"
    "Nothing has been installed.  Please stop the service \"OrvexQVRService\" in Services "
    "(Administrative Tools) and run the installer again.";

constexpr std::string_view kInstallFailed =
    "There was an error installing the Orvex QVR.  Please rerun the installer.  "
    "You may want to try installing to a different directory.";

// The service did stop; what kept it is the deletion, and whether it runs
// again is said as it is. A restart of Windows clears a deletion that is
// pending and starts the service (automatic start) either way.
std::string ServiceNotRemoved(const Removal& removal) {
  std::string text =
      "The Orvex QVR service stopped when asked to, but Windows did not let the installer "
      "remove it to replace it.\r\n" +
      toolkit::OsErrorMessage(removal.delete_error) + "\r\n\r\n";
  if (removal.restart_error == platform::err::kSuccess) {
    text += "The service has been started again, and nothing has been installed.  ";
  } else {
    text += "The service could not be started again either.\r\n" +
            toolkit::OsErrorMessage(removal.restart_error) +
            "\r\n\r\nNothing has been installed.  ";
  }
  text += "Please restart Windows, then run the installer again.";
  return text;
}

}  // namespace

void TOrvexInstaller::TabSheet3Show() {
  LayOutStatusLines();
  Button1.SetEnabled(false);
  Button2.Hide();
  // Read once: the files, the uninstall entry and the service all name the
  // same folder.
  const std::string folder = InstallFolder();
  toolkit::Log("Installing into \"" + folder + "\"");
  // Puts a service this run removed back on every way out but Replace.
  wizard::ServiceReplacement service(ClientPathIn(folder));
  if (ShutDownOldClient(ReadOldVersion(), service) == Shutdown::kProgramEnds) return;
  App().ProcessMessages();
  if (!InstallFiles(folder)) {
    (void)service.Restore();
    outcome_ = wizard::InstallOutcome::kInstallFailed;
    ReportFailedInstall();
    return;
  }
  Button1.SetCaption("&Finish");
  outcome_ = service.Replace() ? wizard::InstallOutcome::kInstalled
                               : wizard::InstallOutcome::kServiceNotBack;
  toolkit::Log("Installation complete");
  // Not before: putting the service back pumps messages, and a press there
  // would run the Next handler of the page on which Next was pressed, which
  // is still the active one.
  Button1.SetEnabled(true);
}

// Each status text starts right after its check mark.
void TOrvexInstaller::LayOutStatusLines() {
  Label9.SetLeft(Label10.Left() + Label10.Width());
  Label4.SetLeft(Label6.Left() + Label6.Width());
  Label5.SetLeft(Label7.Left() + Label7.Width());
}

// The version an earlier installer recorded; its window caption carries it.
// The key is created when missing, as the install writes it anyway.
std::string TOrvexInstaller::ReadOldVersion() {
  toolkit::RegistryKey key;
  key.SetRootKey(platform::RegRoot::kLocalMachine);
  if (!key.OpenKey(qvr::kUninstallKey, true)) {
    toolkit::Log("The uninstall entry cannot be opened: no earlier version is known");
    return "";
  }
  std::string version = key.ReadString("DisplayVersion");
  toolkit::Log(version.empty() ? std::string("No earlier version recorded")
                               : "Earlier version recorded: " + version);
  return version;
}

TOrvexInstaller::Shutdown TOrvexInstaller::ShutDownOldClient(const std::string& OldVersion,
                                                             wizard::ServiceReplacement& Service) {
  const std::string caption = qvr::kCaptionPrefix + OldVersion;
  const bool nt = TheGlobals->IsNTPlatform();
  const bool running = Windows().FindTopLevel(qvr::kWindowClass, caption) != 0 ||
                       (nt && TheGlobals->ClientServiceRunning());
  if (!running) {
    toolkit::Log("No earlier client is running");
    return Shutdown::kNothingRunning;
  }

  if (nt && TheGlobals->ClientServiceRunning())
    toolkit::Log("The earlier client's service " + std::string(ServiceName) + " is running");
  App().ProcessMessages();
  Label9.Show();
  Label9.SetFontBold(true);

  // Only an administrator can put a removed service back.
  if (TheGlobals->ClientServiceRunning() && !HasAdminRights())
    return EndWith(kRightsRefusal, wizard::InstallOutcome::kNoRightsForService);
  if (const platform::Handle window = Windows().FindTopLevel(qvr::kWindowClass, caption)) {
    toolkit::Log("The earlier client's window \"" + caption + "\" is open: asking it to close");
    // Nothing has been stopped or written yet; leave it all as it is.
    if (!CloseClientWindow(window, caption))
      return EndWith(kClientDidNotClose, wizard::InstallOutcome::kOldClientRunning);
    toolkit::Log("The earlier client's window has closed");
  }
  if (nt && TheGlobals->ClientServiceRunning()) {
    // A service that could not be removed runs as it was found (or is said
    // not to); replacing its files would fail.
    const Removal removal = Service.Remove();
    switch (removal.outcome) {
      case Removal::Outcome::kDidNotStop:
        return EndWith(kServiceDidNotStop, wizard::InstallOutcome::kOldClientRunning);
      case Removal::Outcome::kNotDeleted:
        return EndWith(ServiceNotRemoved(removal), wizard::InstallOutcome::kOldClientRunning);
      case Removal::Outcome::kRemoved: break;
    }
  }

  toolkit::Log("Waiting " + std::to_string(wizard::kSettleAfterShutdownMs / 1000) +
               " s for the earlier client's files to be released");
  System().Sleep(wizard::kSettleAfterShutdownMs);
  Label9.SetFontBold(false);
  Label10.Show();
  return Shutdown::kDone;
}

// The warning, then the end of the program without the close question.
TOrvexInstaller::Shutdown TOrvexInstaller::EndWith(std::string_view Warning,
                                                  wizard::InstallOutcome Outcome) {
  outcome_ = Outcome;
  wizard::Warn(Warning);
  App().Terminate();
  return Shutdown::kProgramEnds;
}

// Asks the client to exit and waits, within the bound, until its window has
// gone. A hung client does not answer the request; it is then only given the
// rest of the bound to go.
bool TOrvexInstaller::CloseClientWindow(platform::Handle Window, const std::string& Caption) {
  wizard::PumpingPacer pacer;
  const platform::WindowCloseBounds bounds{wizard::kShutdownAnswerTimeoutMs,
                                           wizard::kClientExitBoundMs,
                                           wizard::kClientPollIntervalMs};
  return platform::CloseWindowWithin(Windows(), pacer, Window, qvr::kShutdownMessage, bounds, [&] {
           return Windows().FindTopLevel(qvr::kWindowClass, Caption) == 0;
         }) == platform::WindowCloseResult::kClosed;
}

// The failure message, then the close question over the Introduction page.
// Declining it leaves Copy Files as the active page once the handler returns.
void TOrvexInstaller::ReportFailedInstall() {
  App().ShowMessage(kInstallFailed);
  PageControl1.SetActivePage(&TabSheet1);
  Close();
}
