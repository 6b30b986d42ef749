// The interactive client's contract with the installer: its window is found
// by class and caption, and the shutdown message ends it cleanly.
#include <string>
#include <vector>

#include "client_support.h"

namespace {

using namespace client_test;

struct Build {
  const char* version;
  std::string (*exe)();
  const char* other_version;  // what the installer looks for when upgrading another version
};

const Build kBuilds[] = {
    {"v2.2.1", ClientV221, "v2.1.6"},
    {"v2.1.6", ClientV216, "v2.2.1"},
};

TEST(ClientWindow, ShutdownMessageClosesTheWindowAndEndsTheProgram) {
  for (const Build& build : kBuilds) {
    SCOPED_TRACE(build.version);
    const std::string caption = kCaptionPrefix + std::string(build.version);
    const std::string other_caption = kCaptionPrefix + std::string(build.other_version);
    ScratchFolder folder;
    const std::string exe = folder.AddClient(build.exe());
    // The log is appended to, never replaced.
    WriteAll(folder.File(kEventLogFile), "2020-01-01 00:00:00 earlier line\r\n");

    Process client(Quoted(exe));
    ASSERT_TRUE(client.started());
    HWND window = WaitForWindow(kWindowClass, caption.c_str(), client.id());
    ASSERT_NE(window, nullptr) << "no " << kWindowClass << " window captioned " << caption;
    EXPECT_EQ(WindowText(window), caption);  // FindWindow ignores case under Wine
    EXPECT_EQ(WaitForWindow(kWindowClass, other_caption.c_str(), client.id(), 0), nullptr);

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

    EXPECT_EQ(LogEvents(folder.File(kEventLogFile)),
              (std::vector<std::string>{"earlier line", "started", "shutdown requested", "stopped"}));
  }
}

}  // namespace
