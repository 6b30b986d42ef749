// The Copy Files page: showing it installs. Shuts down an older client that
// still runs (its window and its service), installs the files, and puts the
// service back; or reports the failure and offers to close. Runs inside the
// Next click that showed the page; the page becomes the active one only when
// the handler returns.
#include <string>
#include <string_view>

#include "client/contract.h"
#include "globals/globals.h"
#include "platform/platform.h"
#include "toolkit/application.h"
#include "toolkit/os_error.h"
#include "toolkit/registry_key.h"
#include "wizard/copy_files.h"
#include "wizard/unit1.h"

namespace {

namespace mb = platform::mb;

toolkit::Application& App() { return toolkit::Application::Instance(); }
platform::SystemInfo& System() { return platform::Current().system(); }
platform::WindowSystem& Windows() { return platform::Current().windows(); }

constexpr std::string_view kInstallerCaption = "Orvex QVR Installer";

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

// The service runs as local system: the executable's path goes in quotes, so
// that the manager cannot run C:\Program.exe for C:\Program Files\....
std::string ServiceCommand(std::string_view exe) {
  std::string command = "\"";
  command += exe;
  command += "\" ";
  command += qvr::kServiceSwitch;
  return command;
}

// A command line registered by an earlier installer without quotes is put
// back quoted, for the same reason.
std::string Quoted(const std::string& command) {
  const std::string tail = std::string(" ") + qvr::kServiceSwitch;
  if (command.empty() || command.front() == '"' || command.size() <= tail.size() ||
      command.compare(command.size() - tail.size(), tail.size(), tail) != 0)
    return command;
  return ServiceCommand(std::string_view(command).substr(0, command.size() - tail.size()));
}

void Warn(std::string_view text) {
  (void)App().MessageBox(text, kInstallerCaption, mb::kOk | mb::kIconWarning);
}

}  // namespace

void TOrvexInstaller::TabSheet3Show() {
  LayOutStatusLines();
  Button1.SetEnabled(false);
  Button2.Hide();
  const std::string old_version = ReadOldVersion();
  ServiceRemoval removal;
  if (ShutDownOldClient(old_version, removal) == Shutdown::kProgramEnds) return;
  App().ProcessMessages();
  if (!InstallFilesKeepingService(removal)) {
    ReportFailedInstall();
    return;
  }
  Button1.SetCaption("&Finish");
  Button1.SetEnabled(true);
  if (removal.removed) RegisterService(ServiceCommand(InstallFolder() + "\\" + qvr::kClientExe));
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
  if (!key.OpenKey(qvr::kUninstallKey, true)) return "";
  return key.ReadString("DisplayVersion");
}

TOrvexInstaller::Shutdown TOrvexInstaller::ShutDownOldClient(const std::string& OldVersion,
                                                             ServiceRemoval& Removal) {
  const std::string caption = qvr::kCaptionPrefix + OldVersion;
  const bool nt = TheGlobals->IsNTPlatform();
  const bool running = Windows().FindTopLevel(qvr::kWindowClass, caption) != 0 ||
                       (nt && TheGlobals->ClientServiceRunning());
  if (!running) return Shutdown::kNothingRunning;

  App().ProcessMessages();
  Label9.Show();
  Label9.SetFontBold(true);

  // Only an administrator can put a removed service back.
  if (TheGlobals->ClientServiceRunning() && !HasAdminRights()) {
    Warn(kRightsRefusal);
    App().Terminate();
    return Shutdown::kProgramEnds;
  }
  if (const platform::Handle window = Windows().FindTopLevel(qvr::kWindowClass, caption)) {
    if (!CloseClientWindow(window, caption)) {
      // Nothing has been stopped or written yet; leave it all as it is.
      Warn(kClientDidNotClose);
      App().Terminate();
      return Shutdown::kProgramEnds;
    }
  }
  if (nt && TheGlobals->ClientServiceRunning() && !RemoveRunningService(Removal)) {
    // The service is left as it was found; replacing its files would fail.
    Warn(kServiceDidNotStop);
    App().Terminate();
    return Shutdown::kProgramEnds;
  }

  System().Sleep(wizard::kSettleAfterShutdownMs);
  Label9.SetFontBold(false);
  Label10.Show();
  return Shutdown::kDone;
}

// Asks the client to exit and waits, within the bound, until its window has
// gone. A hung client does not answer the request; it is then only given the
// rest of the bound to go.
bool TOrvexInstaller::CloseClientWindow(platform::Handle Window, const std::string& Caption) {
  const std::uint64_t start = System().TickCount();
  std::intptr_t answer = 0;
  (void)Windows().SendMessageWait(Window, qvr::kShutdownMessage, 0, 0,
                                  wizard::kShutdownAnswerTimeoutMs, answer);
  for (;;) {
    System().Sleep(wizard::kClientPollIntervalMs);
    App().ProcessMessages();
    if (Windows().FindTopLevel(qvr::kWindowClass, Caption) == 0) return true;
    if (System().TickCount() - start >= wizard::kClientExitBoundMs) return false;
  }
}

// Stops the service, waits within the bound until it has stopped, deletes
// it and waits until the manager has really dropped it: only then can it be
// created again. A service is deleted only once it has stopped, since one
// marked for deletion that keeps running could never be registered again;
// false when it could not be stopped and deleted (it is then left running).
bool TOrvexInstaller::RemoveRunningService(ServiceRemoval& Removal) {
  if (!TheGlobals->ClientServiceBinaryPath(Removal.command)) Removal.command.clear();
  const std::uint64_t start = System().TickCount();
  for (;;) {
    platform::ServiceState state{};
    const platform::Error e = TheGlobals->ClientServiceState(state);
    if (e == platform::err::kSuccess && state == platform::ServiceState::kStopped) break;
    // Asked again while it still runs: a stop it could not take the first
    // time is taken now.
    if (e == platform::err::kSuccess && (state == platform::ServiceState::kRunning ||
                                         state == platform::ServiceState::kPaused))
      (void)TheGlobals->StopClientService();
    if (System().TickCount() - start >= wizard::kServiceStopBoundMs) return false;
    App().ProcessMessages();
    System().Sleep(wizard::kServicePollIntervalMs);
  }
  if (!TheGlobals->RemoveClientService()) {
    (void)TheGlobals->LaunchClientService();  // as it was found
    return false;
  }
  Removal.removed = true;
  const std::uint64_t deleted = System().TickCount();
  for (;;) {
    App().ProcessMessages();
    if (TheGlobals->ClientServiceGone()) break;
    if (System().TickCount() - deleted >= wizard::kServiceRemovalBoundMs) break;
    System().Sleep(wizard::kServicePollIntervalMs);
  }
  return true;
}

// InstallFiles, with the removed service put back as it was when the install
// does not get as far as registering the new one: a client without its
// service would not get it back from a later run, which only replaces a
// service that runs.
bool TOrvexInstaller::InstallFilesKeepingService(const ServiceRemoval& Removal) {
  const auto restore = [&] {
    if (!Removal.removed) return;
    RegisterService(Removal.command.empty()
                        ? ServiceCommand(InstallFolder() + "\\" + qvr::kClientExe)
                        : Quoted(Removal.command));
  };
  bool installed = false;
  try {
    installed = InstallFiles();
  } catch (...) {
    restore();
    throw;
  }
  if (!installed) restore();
  return installed;
}

// Registers and starts the client's service; a failure is told, with what
// to do about it, since nothing else would show that the service is missing.
void TOrvexInstaller::RegisterService(const std::string& Command) {
  // The old registration may still be on its way out (someone holds a
  // handle to it): the manager refuses a new one until it has gone, so that
  // is waited for within the bound. Any other refusal is tried a few more
  // times: without its service the client would not get it back from a
  // later run, which only replaces a service that runs.
  platform::Error e = TheGlobals->CreateClientService(Command);
  const std::uint64_t start = System().TickCount();
  for (int tries = 1; e != platform::err::kSuccess; ++tries) {
    const bool going = e == platform::err::kServiceMarkedForDelete;
    if (going ? System().TickCount() - start >= wizard::kServiceRemovalBoundMs
              : tries >= wizard::kServiceCreateTries)
      break;
    App().ProcessMessages();
    System().Sleep(going ? wizard::kServicePollIntervalMs : wizard::kServiceCreateRetryMs);
    e = TheGlobals->CreateClientService(Command);
  }
  if (e != platform::err::kSuccess) {
    Warn("The Orvex QVR service could not be registered again.\r\n" +
         toolkit::OsErrorMessage(e) +
         "\r\n\r\nThe Orvex QVR will not run as a service.  Please restart Windows, then "
         "have an administrator register the service \"" + std::string(ServiceName) +
         "\" (automatic start) with the command line:\r\n" + Command);
    return;
  }
  if (const platform::Error failed = TheGlobals->LaunchClientService()) {
    Warn("The Orvex QVR service could not be started.\r\n" + toolkit::OsErrorMessage(failed) +
         "\r\n\r\nIt is registered and will start with Windows.  To start it now, open "
         "Services in the Administrative Tools and start \"" + std::string(ServiceName) + "\".");
  }
}

// The failure message, then the close question over the Introduction page.
// Declining it leaves Copy Files as the active page once the handler returns.
void TOrvexInstaller::ReportFailedInstall() {
  App().ShowMessage(kInstallFailed);
  PageControl1.SetActivePage(&TabSheet1);
  Close();
}
