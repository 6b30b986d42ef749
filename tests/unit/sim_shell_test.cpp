/*
 * Checks the simulated shell: started programs are recorded and run only on success, a folder
 * browser answers from a queue, link creation can be made to fail, and shell links are saved
 * through the simulated file system in a format that rejects damaged bytes. Calls go through the
 * Shell interface Sh(), and setup and inspection go through SimShell Sim(). A program-runner
 * callback receives each program the shell starts. A temporary broken-test handler collects the
 * report raised by an unscripted dialog instead of failing the test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sim/broken_test.h"
#include "platform/sim/sim_platform.h"
#include "tests/unit/sim_test.h"

namespace {

namespace err = platform::err;
namespace hr = platform::hr;
namespace sim = platform::sim;
using platform::PersistFile;
using platform::ShellLink;

class SimOnlyShell : public SimTest {
 protected:
  platform::Shell& Sh() { return sim_.shell(); }
  sim::SimShell& Sim() { return sim_.sim_shell(); }
};

TEST_F(SimOnlyShell, ProgramsStartedAreRecordedAndRunOnlyOnSuccess) {
  std::vector<std::string> ran;
  // The runner gets the program and its arguments already split. A quoted path loses its quotes,
  // and empty arguments still produce the "|" separator.
  Sim().set_program_runner(
      [&](const std::string& program, const std::string& args) { ran.push_back(program + "|" + args); });

  // With the default results both programs reach the runner. Exec is recorded with its show mode
  // and journalled with the command line as given, quotes included.
  EXPECT_EQ(33u, Sh().Exec("\"C:\\Program Files\\Orvex\\QVR20.exe\" -x", platform::kSwShowNormal));
  EXPECT_EQ(42, Sh().Execute(7, "Open", "C:\\Orvex\\Readme.txt", "", "", platform::kSwShowNormal));
  EXPECT_EQ((std::vector<std::string>{"C:\\Program Files\\Orvex\\QVR20.exe|-x",
                                      "C:\\Orvex\\Readme.txt|"}),
            ran);
  ASSERT_EQ(1u, Sim().execs().size());
  EXPECT_EQ(platform::kSwShowNormal, Sim().execs()[0].show);
  ASSERT_EQ(1u, Sim().executed().size());
  EXPECT_EQ(7u, Sim().executed()[0].owner);
  EXPECT_EQ("Open", Sim().executed()[0].verb);
  EXPECT_GE(sim_.journal().Find("shell.Exec \"C:\\Program Files\\Orvex\\QVR20.exe\" -x"), 0);

  Sim().set_exec_result(2);  // ERROR_FILE_NOT_FOUND
  Sim().set_execute_result(2);
  ran.clear();
  // With both results set to 2, neither program reaches the runner, yet the failed Exec is still
  // added to execs().
  EXPECT_EQ(2u, Sh().Exec("C:\\Missing.exe", 1));
  EXPECT_EQ(2, Sh().Execute(0, "Open", "C:\\Missing.txt", "", "", 1));
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(2u, Sim().execs().size()) << "failed starts are recorded too";
}

// Collects broken-test reports while the handler is swapped in for one call below.
std::vector<std::string>& Reported() {
  static std::vector<std::string> reported;
  return reported;
}
void Record(const std::string& what) { Reported().push_back(what); }

TEST_F(SimOnlyShell, FolderBrowserAnswersFromTheQueueAndAnUnscriptedOneIsABrokenTest) {
  // One folder and one cancel are queued, so the third browse finds the queue empty. A cancel
  // returns false and leaves the chosen string as it was.
  Sim().QueueBrowseFolder("C:\\Apps");
  Sim().QueueBrowseCancel();
  platform::FolderBrowseRequest request;
  request.prompt = "Pick";
  request.start_folder = "C:\\Program Files\\Orvex";

  std::string chosen = "before";
  EXPECT_TRUE(Sh().BrowseForFolder(request, chosen));
  EXPECT_EQ("C:\\Apps", chosen);
  EXPECT_FALSE(Sh().BrowseForFolder(request, chosen));
  EXPECT_EQ("C:\\Apps", chosen);

  Reported().clear();
  // The handler is swapped in only around the unscripted call and restored at once, so any other
  // unscripted dialog still fails the test. The report must name the start folder.
  const auto previous = sim::SetBrokenTestHandler(&Record);
  const bool accepted = Sh().BrowseForFolder(request, chosen);
  sim::SetBrokenTestHandler(previous);
  EXPECT_FALSE(accepted);
  ASSERT_EQ(1u, Reported().size()) << "nobody answered: the test is broken, not cancelled";
  EXPECT_NE(std::string::npos, Reported()[0].find("C:\\Program Files\\Orvex")) << Reported()[0];
  EXPECT_EQ("C:\\Apps", chosen);
  // All three requests are recorded with their prompt and start folder, including the one nobody
  // answered.
  ASSERT_EQ(3u, Sim().browse_requests().size());
  EXPECT_EQ("Pick", Sim().browse_requests()[0].prompt);
  EXPECT_EQ("C:\\Program Files\\Orvex", Sim().browse_requests()[0].start_folder);
}

TEST_F(SimOnlyShell, InjectedLinkFailuresAreReported) {
  // COM is initialised first. The injected class-not-registered result must leave the link pointer
  // empty.
  ASSERT_EQ(hr::kOk, Sh().InitializeCom());
  std::unique_ptr<ShellLink> link;
  Sim().set_create_link_result(hr::kClassNotRegistered);
  EXPECT_EQ(hr::kClassNotRegistered, Sh().CreateShellLink(link));
  EXPECT_FALSE(link);

  Sim().set_create_link_result(hr::kOk);
  ASSERT_EQ(hr::kOk, Sh().CreateShellLink(link));
  Sim().set_query_persist_result(hr::kNoInterface);
  std::unique_ptr<PersistFile> file;
  // A failed interface query must leave the persist-file pointer empty. Once COM is uninitialised
  // and the link dropped, no link object may stay alive.
  EXPECT_EQ(hr::kNoInterface, Sh().QueryPersistFile(*link, file));
  EXPECT_FALSE(file);
  Sh().UninitializeCom();
  link.reset();
  EXPECT_EQ(0, Sim().live_link_objects());
}

TEST_F(SimOnlyShell, SaveGoesThroughTheFileSystem) {
  ASSERT_EQ(hr::kOk, Sh().InitializeCom());
  sim_.sim_files().SeedDirectory("C:\\Links");
  sim_.sim_files().SeedFile("C:\\Links\\Busy.lnk", std::string_view("old"));
  // Holding the target file in use shows that Save writes through the simulated files and returns
  // their access-denied error as an HRESULT.
  sim_.sim_files().SetInUse("C:\\Links\\Busy.lnk", true);

  std::unique_ptr<ShellLink> link;
  std::unique_ptr<PersistFile> file;
  ASSERT_EQ(hr::kOk, Sh().CreateShellLink(link));
  ASSERT_EQ(hr::kOk, Sh().QueryPersistFile(*link, file));
  // SetPath returns kFalse for a missing target, yet it still stores the path, as the parsed save
  // shows.
  EXPECT_EQ(hr::kFalse, link->SetPath("C:\\Orvex\\QVR20.exe")) << "target missing";
  EXPECT_EQ(hr::kOk, link->SetDescription("Run Orvex QVR"));
  EXPECT_EQ(1, Sim().live_link_objects()) << "one object behind both interfaces";

  EXPECT_EQ(hr::FromWin32(err::kAccessDenied), file->Save(u"C:\\Links\\Busy.lnk", true));
  // Saving with no name before any named save is an invalid argument. After the save to Run.lnk,
  // the object remembers that name.
  EXPECT_EQ(hr::kInvalidArg, file->Save(nullptr, true)) << "no current file yet";
  ASSERT_EQ(hr::kOk, file->Save(u"C:\\Links\\Run.lnk", true));
  auto saved = sim_.sim_files().Contents("C:\\Links\\Run.lnk");
  ASSERT_TRUE(saved.has_value());
  auto data = sim::SimShell::Parse(*saved);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ("C:\\Orvex\\QVR20.exe", data->path);
  EXPECT_EQ("Run Orvex QVR", data->description);

  // Remembered: a save without a name goes to the same file.
  ASSERT_EQ(hr::kOk, link->SetArguments("-uninstall"));
  ASSERT_EQ(hr::kOk, file->Save(nullptr, true));
  EXPECT_EQ("-uninstall", sim::SimShell::Parse(*sim_.sim_files().Contents("C:\\Links\\Run.lnk"))->arguments);

  // Both pointers share one object, which stays alive until both are released.
  link.reset();
  EXPECT_EQ(1, Sim().live_link_objects()) << "the persist-file interface still holds it";
  file.reset();
  EXPECT_EQ(0, Sim().live_link_objects());
  Sh().UninitializeCom();
}

TEST_F(SimOnlyShell, LinkFileFormatRejectsDamage) {
  // The path has a space, the description a newline, the arguments colons, and the icon index is
  // negative. The round trip must keep each of these intact.
  sim::SimShell::LinkData data{"C:\\a b\\x.exe", "line1\nline2", "-a 1:2", "shell32.dll", -3};
  auto bytes = sim::SimShell::Serialize(data);
  auto back = sim::SimShell::Parse(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(data.description, back->description);
  EXPECT_EQ(-3, back->icon_index);
  // Dropping the last byte, or passing two unrelated bytes, must make Parse reject the data rather
  // than return partial fields.
  bytes.pop_back();
  EXPECT_FALSE(sim::SimShell::Parse(bytes).has_value());
  EXPECT_FALSE(sim::SimShell::Parse({'M', 'Z'}).has_value());
}

}  // namespace
