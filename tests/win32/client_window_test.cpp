// The interactive client's contract with the installer: its window is found
// by class and caption, and the shutdown message ends it cleanly.
#include <string>
#include <vector>

#include "client_support.h"

namespace {

using namespace client_test;

struct Build {
  const char* label;
  std::string (*exe)();
  const char* caption;
  const char* other_caption;  // what the installer looks for when upgrading another version
};

const Build kBuilds[] = {
    {"v2.2.1", ClientV221, "Orvex QVR v2.2.1", "Orvex QVR v2.1.6"},
    {"v2.1.6", ClientV216, "Orvex QVR v2.1.6", "Orvex QVR v2.2.1"},
};

TEST(ClientWindow, ShutdownMessageClosesTheWindowAndEndsTheProgram) {
  for (const Build& build : kBuilds) {
    SCOPED_TRACE(build.label);
    ScratchFolder folder;
    const std::string exe = folder.AddClient(build.exe());
    // The log is appended to, never replaced.
    WriteAll(folder.File("Events.log"), "2020-01-01 00:00:00 earlier line\r\n");

    Process client(Quoted(exe));
    ASSERT_TRUE(client.started());
    HWND window = WaitForWindow("TQVR", build.caption, client.id());
    ASSERT_NE(window, nullptr) << "no TQVR window captioned " << build.caption;
    EXPECT_EQ(WindowText(window), build.caption);  // FindWindow ignores case under Wine
    EXPECT_EQ(WaitForWindow("TQVR", build.other_caption, client.id(), 0), nullptr);

    // Only the message with both parameters 0 is the shutdown request.
    DWORD_PTR answer = 1;
    ASSERT_TRUE(::SendMessageTimeoutA(window, kShutdownMessage, 1, 0, SMTO_ABORTIFHUNG, 5000, &answer));
    EXPECT_EQ(client.WaitExit(300), STILL_ACTIVE);
    EXPECT_TRUE(::IsWindow(window));

    answer = 1;
    ASSERT_TRUE(::SendMessageTimeoutA(window, kShutdownMessage, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer));
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(client.WaitExit(10000), 0u);
    EXPECT_FALSE(::IsWindow(window));

    EXPECT_EQ(LogEvents(folder.File("Events.log")),
              (std::vector<std::string>{"earlier line", "started", "shutdown requested", "stopped"}));
  }
}

}  // namespace
