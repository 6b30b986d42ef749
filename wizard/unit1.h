// Unit1: the wizard window. Four pages without tabs (Introduction, Installer
// Setup, Changes, Copy Files) and the Next/Finish and Cancel buttons.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"
#include "toolkit/controls.h"
#include "wizard/install_outcome.h"

namespace wizard {
class ServiceReplacement;
}

class TOrvexInstaller : public toolkit::Form {
 public:
  // Builds the window from its layout and runs FormCreate; not yet shown.
  TOrvexInstaller();
  ~TOrvexInstaller() override;

  toolkit::PageControl PageControl1;
  toolkit::TabSheet TabSheet1;
  toolkit::Label Label1;
  toolkit::Picture Image1;
  toolkit::Label Label3;
  toolkit::TabSheet TabSheet2;
  toolkit::Label Label2;
  toolkit::FolderEdit DirectoryEdit1;
  toolkit::CheckBox CheckBox1;
  toolkit::CheckBox CheckBox2;
  toolkit::CheckBox CheckBox3;
  toolkit::CheckBox CheckBox4;
  toolkit::TabSheet TabSheet4;
  toolkit::Memo Memo1;
  toolkit::TabSheet TabSheet3;
  toolkit::Label Label9;
  toolkit::Label Label10;
  toolkit::Label Label4;
  toolkit::Label Label6;
  toolkit::Label Label5;
  toolkit::Label Label7;
  toolkit::Label Label8;
  toolkit::Button Button1;
  toolkit::Button Button2;

  // Handlers, called by the toolkit.
  void FormCreate();
  void Button1Click();
  void Button2Click();
  void FormCloseQuery(bool& CanClose);
  void FormClose(toolkit::CloseAction& Action);
  void TabSheet2Show();
  void TabSheet3Show();
  void DirectoryEdit1AfterDialog(std::string& Name, bool& Action);

  // The installation proper, called by the Copy Files page once any older
  // client is down: false when the files could not be extracted; registry
  // errors are raised. Into the install folder as the edit holds it now; the
  // page passes the folder it read when it began.
  bool InstallFiles();

  // The install folder: the folder edit's text, exactly as typed or set.
  std::string InstallFolder() const { return DirectoryEdit1.Text(); }

  // A folder given on the command line (/D=): the Installer Setup page
  // proposes it in place of its own choice.
  void SetGivenFolder(std::string folder) { given_folder_ = std::move(folder); }

  // How the run has ended so far: kError until the Copy Files page has
  // installed or said why it did not.
  wizard::InstallOutcome Outcome() const { return outcome_; }

 private:
  // The steps of the Copy Files sequence (wizard/copy_files.cpp).
  enum class Shutdown { kNothingRunning, kDone, kProgramEnds };
  void LayOutStatusLines();
  std::string ReadOldVersion();
  Shutdown ShutDownOldClient(const std::string& OldVersion, wizard::ServiceReplacement& Service);
  Shutdown EndWith(std::string_view Warning, wizard::InstallOutcome Outcome);
  bool CloseClientWindow(platform::Handle Window, const std::string& Caption);
  bool InstallFiles(const std::string& Folder);
  void ReportFailedInstall();

  wizard::InstallOutcome outcome_ = wizard::InstallOutcome::kError;
  std::optional<std::string> given_folder_;
};
