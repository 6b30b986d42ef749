#include "wizard/unit1.h"

#include "client/contract.h"
#include "globals/client_paths.h"
#include "globals/globals.h"
#include "platform/platform.h"
#include "toolkit/application.h"
#include "toolkit/run_log.h"
#include "wizard/close_actions.h"
#include "wizard/form_layout.h"
#include "wizard/install_folder.h"
#include "wizard/install_folder_access.h"
#include "wizard/release_history.h"
#include "wizard/warning.h"

namespace {

using wizard::LayoutOf;

toolkit::Application& App() { return toolkit::Application::Instance(); }

constexpr std::string_view kExistingFolderQuestion =
    "The target directory already exists, are you sure you want to install to this directory?"
    "\r\n"
    "If the QVR is already installed here, it will be upgraded to the this version.";

}  // namespace

TOrvexInstaller::TOrvexInstaller()
    : toolkit::Form(LayoutOf("OrvexInstaller")),
      PageControl1(*this, LayoutOf("PageControl1")),
      TabSheet1(PageControl1, LayoutOf("TabSheet1")),
      Label1(TabSheet1, LayoutOf("Label1")),
      Image1(TabSheet1, LayoutOf("Image1")),
      Label3(TabSheet1, LayoutOf("Label3")),
      TabSheet2(PageControl1, LayoutOf("TabSheet2")),
      Label2(TabSheet2, LayoutOf("Label2")),
      DirectoryEdit1(TabSheet2, LayoutOf("DirectoryEdit1")),
      CheckBox1(TabSheet2, LayoutOf("CheckBox1")),
      CheckBox2(TabSheet2, LayoutOf("CheckBox2")),
      CheckBox3(TabSheet2, LayoutOf("CheckBox3")),
      CheckBox4(TabSheet2, LayoutOf("CheckBox4")),
      TabSheet4(PageControl1, LayoutOf("TabSheet4")),
      Memo1(TabSheet4, LayoutOf("Memo1")),
      TabSheet3(PageControl1, LayoutOf("TabSheet3")),
      Label9(TabSheet3, LayoutOf("Label9")),
      Label10(TabSheet3, LayoutOf("Label10")),
      Label4(TabSheet3, LayoutOf("Label4")),
      Label6(TabSheet3, LayoutOf("Label6")),
      Label5(TabSheet3, LayoutOf("Label5")),
      Label7(TabSheet3, LayoutOf("Label7")),
      Label8(TabSheet3, LayoutOf("Label8")),
      Button1(*this, LayoutOf("Button1")),
      Button2(*this, LayoutOf("Button2")) {
  // What the stored layout holds beyond positions and texts.
  Memo1.SetLines(wizard::ReleaseHistory());
  DirectoryEdit1.DialogPrompt = "Please select the directory you wish to install the Orvex QVR into.";
  // The stored layout leaves the Changes page active; FormCreate overrides it.
  PageControl1.SetActivePage(&TabSheet4);

  Button1.OnClick = [this] { Button1Click(); };
  Button2.OnClick = [this] { Button2Click(); };
  OnCloseQuery = [this](bool& can_close) { FormCloseQuery(can_close); };
  OnClose = [this](toolkit::CloseAction& action) { FormClose(action); };
  TabSheet2.OnShow = [this] { TabSheet2Show(); };
  TabSheet3.OnShow = [this] { TabSheet3Show(); };
  DirectoryEdit1.OnAfterDialog = [this](std::string& name, bool& action) {
    DirectoryEdit1AfterDialog(name, action);
  };

  App().Dispatch([this] { FormCreate(); });
}

TOrvexInstaller::~TOrvexInstaller() = default;

void TOrvexInstaller::FormCreate() {
  SetCaption(Caption() + ClientVersion);
  for (int i = 0; i < PageControl1.PageCount(); ++i) PageControl1.Pages(i)->SetTabVisible(false);
  PageControl1.SetActivePage(&TabSheet1);
  // The release history reaches down to just above the buttons. Button1's
  // top is in window coordinates, Memo1's in page coordinates.
  Memo1.SetHeight(Button1.Top() - Memo1.Top() - 10);
}

void TOrvexInstaller::Button1Click() {
  int step = 1;
  if (PageControl1.ActivePage() == &TabSheet2) {
    if (!CheckBox4.Checked()) step = 2;  // skip the Changes page
    const std::string folder = InstallFolder();
    // A text that is no usable folder would install somewhere else than it
    // says (an empty one: into the root of the current drive). The folder
    // the client already lives in is upgraded in place, wherever it is.
    const std::string previous = wizard::PreviousInstallFolder();
    if (const std::string problem = wizard::InstallFolderProblem(folder, previous);
        !problem.empty()) {
      toolkit::Log("The install folder \"" + folder + "\" is refused");
      outcome_ = wizard::InstallOutcome::kRefused;
      wizard::Warn(problem);
      return;
    }
    // The service runs the program from the folder as the local system
    // account: a folder that users may change, or one above it, is refused
    // before anything is written.
    const wizard::InstallFolderAccess access = wizard::CheckInstallFolderAccess(folder, previous);
    if (const std::string problem = wizard::FolderAccessProblem(access); !problem.empty()) {
      toolkit::Log("The install folder \"" + folder + "\" is refused");
      outcome_ = wizard::InstallOutcome::kRefused;
      wizard::ShowError(problem);
      return;
    }
    if (access.safety == wizard::InstallFolderAccess::Safety::kSecurePrevious)
      toolkit::Log("Users other than administrators can change the previous installation's "
                   "folder \"" + folder + "\": the install makes it safe");
    if (platform::Current().files().DirectoryExists(folder)) {
      toolkit::Log("The install folder \"" + folder + "\" exists");
      const int answer = App().MessageBox(kExistingFolderQuestion, App().Title(),
                                          platform::mb::kYesNo | platform::mb::kIconQuestion);
      if (answer == platform::id::kNo) {
        DirectoryEdit1.Browse();
        return;
      }
    }
  }
  const int index = PageControl1.ActivePageIndex();
  if (index < PageControl1.PageCount() - 1) {
    PageControl1.SetActivePage(PageControl1.Pages(index + step));
  } else {
    OnCloseQuery = nullptr;  // Finish asks nothing
    Close();
  }
}

void TOrvexInstaller::Button2Click() { Close(); }

void TOrvexInstaller::FormCloseQuery(bool& CanClose) {
  CanClose = App().Confirm("Are you sure you wish to cancel the setup?");
}

void TOrvexInstaller::FormClose(toolkit::CloseAction& /*Action*/) {
  // Only a close from the finished Copy Files page starts anything; while its
  // show handler still runs, the previous page is the active one.
  if (PageControl1.ActivePage() != &TabSheet3) return;
  const std::string folder = InstallFolder();
  if (CheckBox2.Checked()) {
    // A double quote cannot occur in a real path: such a text names nothing
    // to start, and on the quoted command line the client is started with
    // from here it would end the program's name early.
    const std::string exe = ClientPathIn(folder);
    if (exe.find('"') == std::string::npos) wizard::StartInstalledClient(exe);
  }
  if (CheckBox3.Checked()) wizard::OpenReadme(PathInFolder(folder, qvr::kReadmeFile));
}

// Proposed afresh each time the page shows, over whatever was typed. When a
// value cannot be read the error leaves here and the text stays as it was.
void TOrvexInstaller::TabSheet2Show() {
  const std::string folder = given_folder_ ? *given_folder_ : wizard::ProposedInstallFolder();
  DirectoryEdit1.SetText(folder);
  toolkit::Log("Install folder proposed: \"" + folder + "\"" +
               (given_folder_ ? " (given on the command line)" : ""));
}

void TOrvexInstaller::DirectoryEdit1AfterDialog(std::string& Name, bool& Action) {
  wizard::NormalisePickedFolder(Name, Action);
}
