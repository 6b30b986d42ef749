/*
 * Checks the shell layer. Shortcut objects need COM on the thread, and their fields survive a save
 * and a fresh read. A missing target is kept, while a missing folder makes the save fail. Both
 * program launch calls really start the helper, and the folder browser returns only an accepted
 * choice. The Com helper ties COM to a scope, so each test that needs it declares one before any
 * shell object, and inner scopes release those objects before it goes.
 */
#include <memory>
#include <string>

#include "platform/platform.h"
#include "tests/contract/contract_env.h"
#include "tests/contract/helpers.h"
#include "tests/support/test_operations.h"

namespace {

namespace hr = platform::hr;
using platform::PersistFile;
using platform::ShellLink;

// Each byte becomes one UTF-16 unit unchanged, so the input must be ASCII for the result to be the
// same text.
std::u16string Wide(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

std::string Quoted(const std::string& path) {
  std::string quoted(1, '"');
  quoted += path;
  quoted += '"';
  return quoted;
}

class ShellContract : public contract::ContractTest {
 protected:
  platform::Shell& Sh() { return P().shell(); }

  // COM for the test's thread; released after every object the test made.
  struct Com {
    // shell is declared before result, so it is bound when InitializeCom runs. Only a successful
    // initialisation, kOk or kFalse, is undone in the destructor.
    explicit Com(platform::Shell& s) : shell(s), result(s.InitializeCom()) {}
    ~Com() {
      if (hr::Succeeded(result)) shell.UninitializeCom();
    }
    platform::Shell& shell;
    platform::HResult result;
  };

  // Its ASSERTs only end this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the
  // test as well.
  void MakeLink(std::unique_ptr<ShellLink>& link, std::unique_ptr<PersistFile>& file) {
    ASSERT_EQ(hr::kOk, Sh().CreateShellLink(link));
    ASSERT_TRUE(link);
    ASSERT_EQ(hr::kOk, Sh().QueryPersistFile(*link, file));
    ASSERT_TRUE(file);
  }

  // Up to 200 checks 50 ms apart, about ten seconds, for a file that another process writes.
  bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 200; ++i) {
      if (P().files().FileExists(path)) return true;
      P().system().Sleep(50);
    }
    return false;
  }
};

TEST_F(ShellContract, LinksNeedComAndComInitialisationNests) {
  std::unique_ptr<ShellLink> link;
  // Before any Com object exists on this thread, creation fails and the output stays empty.
  EXPECT_EQ(hr::kNotInitialized, Sh().CreateShellLink(link));
  EXPECT_FALSE(link);

  Com com(Sh());
  ASSERT_EQ(hr::kOk, com.result);
  {
    Com nested(Sh());
    // A second initialisation on the same thread succeeds with kFalse. Undoing it must leave the
    // outer one in force, as the create after the block shows.
    EXPECT_EQ(hr::kFalse, nested.result);
  }
  EXPECT_EQ(hr::kOk, Sh().CreateShellLink(link));
  EXPECT_TRUE(link);
}

TEST_F(ShellContract, LinkFieldsRoundTripThroughTheFile) {
  Com com(Sh());
  const std::string dir = env().scratch_dir();
  const std::string target = dir + "\\QVR20.exe";
  // The target only has to exist; its two bytes are never run.
  const std::uint8_t bytes[] = {'M', 'Z'};
  ASSERT_EQ(platform::err::kSuccess, P().files().WriteFile(target, bytes));

  struct Row {
    const char* file;
    const char* description;
    const char* arguments;
    const char* icon;
    int icon_index;
  };
  const Row rows[] = {
      {"Uninstall Orvex QVR.lnk", "Uninstall Orvex QVR", "-uninstall", "shell32.dll", 32},
      {"Orvex QVR.lnk", "Run Orvex QVR", "", "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string name = dir + "\\" + row.file;
    {
      std::unique_ptr<ShellLink> link;
      std::unique_ptr<PersistFile> file;
      ASSERT_NO_FATAL_FAILURE(MakeLink(link, file));
      EXPECT_EQ(hr::kOk, link->SetPath(target));
      EXPECT_EQ(hr::kOk, link->SetDescription(row.description));
      EXPECT_EQ(hr::kOk, link->SetArguments(row.arguments));
      // The second row sets no icon and checks that an unset icon reads back empty with index 0.
      if (*row.icon != '\0') {
        EXPECT_EQ(hr::kOk, link->SetIconLocation(row.icon, row.icon_index));
      }
      EXPECT_EQ(hr::kOk, file->Save(Wide(name).c_str(), true));
    }
    EXPECT_TRUE(P().files().FileExists(name));

    // Read back through a fresh link object, as the shell would.
    test_ops::LinkFields fields;
    ASSERT_EQ(hr::kOk, test_ops::ReadShellLink(P(), name, fields));
    EXPECT_EQ(target, fields.path);
    EXPECT_EQ(row.description, fields.description);
    EXPECT_EQ(row.arguments, fields.arguments);
    EXPECT_EQ(row.icon, fields.icon);
    EXPECT_EQ(row.icon_index, fields.icon_index);
  }
}

TEST_F(ShellContract, MissingTargetIsKept) {
  Com com(Sh());
  const std::string name = env().scratch_dir() + "\\Missing.lnk";
  const std::string target = env().scratch_dir() + "\\NotThere\\QVR20.exe";
  {
    std::unique_ptr<ShellLink> link;
    std::unique_ptr<PersistFile> file;
    ASSERT_NO_FATAL_FAILURE(MakeLink(link, file));
    // The shell keeps a target it cannot find, and says so.
    EXPECT_EQ(hr::kFalse, link->SetPath(target));
    EXPECT_EQ(hr::kOk, file->Save(Wide(name).c_str(), true));
  }
  test_ops::LinkFields fields;
  ASSERT_EQ(hr::kOk, test_ops::ReadShellLink(P(), name, fields));
  EXPECT_EQ(target, fields.path);
}

TEST_F(ShellContract, SaveIntoAMissingFolderFailsAndWritesNothing) {
  Com com(Sh());
  const std::string name = env().scratch_dir() + "\\NoFolder\\Readme.lnk";
  std::unique_ptr<ShellLink> link;
  std::unique_ptr<PersistFile> file;
  ASSERT_NO_FATAL_FAILURE(MakeLink(link, file));
  (void)link->SetPath(env().scratch_dir());
  EXPECT_EQ(hr::FromWin32(platform::err::kPathNotFound), file->Save(Wide(name).c_str(), true));
  EXPECT_FALSE(P().files().FileExists(name));
}

TEST_F(ShellContract, ExecAndExecuteStartTheProgram) {
  const std::string helper = contract::HelperProgram(env());
  const std::string by_exec = env().scratch_dir() + "\\exec.txt";
  const std::string by_shell = env().scratch_dir() + "\\shell.txt";

  // Exec counts a value above 31 as success and Execute one above 32, hence the two thresholds.
  EXPECT_GT(Sh().Exec(Quoted(helper) + " -marker " + Quoted(by_exec), platform::kSwShowNormal),
            31u);
  EXPECT_TRUE(WaitForFile(by_exec));

  EXPECT_GT(Sh().Execute(0, "open", helper, "-marker " + Quoted(by_shell), "",
                         platform::kSwShowNormal),
            32);
  EXPECT_TRUE(WaitForFile(by_shell));
}

TEST_F(ShellContract, FolderBrowserReturnsWhatTheUserAccepted) {
  Com com(Sh());
  platform::FolderBrowseRequest request;
  request.prompt = "Please select the directory you wish to install the Orvex QVR into.";
  request.start_folder = env().scratch_dir();

  std::string chosen = "unchanged";
  {
    // Each answer object lives only for its block and covers one browse call: first a refusal,
    // then an accept of the start folder.
    auto answer = contract::AnswerNextBrowse(env(), false, request.start_folder);
    EXPECT_FALSE(Sh().BrowseForFolder(request, chosen));
  }
  EXPECT_EQ("unchanged", chosen);
  {
    auto answer = contract::AnswerNextBrowse(env(), true, request.start_folder);
    EXPECT_TRUE(Sh().BrowseForFolder(request, chosen));
  }
  EXPECT_EQ(request.start_folder, chosen);
}

}  // namespace
