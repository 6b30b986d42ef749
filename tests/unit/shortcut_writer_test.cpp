// CreateShortcut on the simulated shell: the link it saves, and which
// failures it passes back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "globals/globals.h"
#include "platform/sim/sim_platform.h"
#include "tests/support/test_operations.h"

namespace {

namespace hr = platform::hr;
namespace sim = platform::sim;

// The folder is seeded into each simulated file system, so links can be saved into it.
constexpr char kFolder[] = "C:\\Users\\user\\Start Menu\\Programs\\Orvex";

class ShortcutWriterSim : public ::testing::Test {
 protected:
  // COM is initialised last. The destructor uninitialises it only if this succeeded, which keeps
  // the calls balanced.
  ShortcutWriterSim() {
    platform::SetCurrent(&sim_);
    globals_ = std::make_unique<TGlobals>();
    sim_.sim_files().SeedDirectory(kFolder);
    com_ = sim_.shell().InitializeCom();
  }
  ~ShortcutWriterSim() override {
    if (hr::Succeeded(com_)) sim_.shell().UninitializeCom();
    globals_.reset();
    platform::SetCurrent(nullptr);
  }

  TGlobals& G() { return *globals_; }
  std::string Link(const std::string& name) { return std::string(kFolder) + "\\" + name; }
  // The saved link, read back as the shell would.
  test_ops::LinkFields Saved(const std::string& file) {
    test_ops::LinkFields fields;
    EXPECT_EQ(hr::kOk, test_ops::ReadShellLink(sim_, file, fields)) << file;
    return fields;
  }

  sim::SimPlatform sim_;
  std::unique_ptr<TGlobals> globals_;
  platform::HResult com_ = hr::kFail;
};

// An icon index without an icon file is not kept: the link shows its
// target's own icon.
TEST_F(ShortcutWriterSim, TheLinkCarriesWhatWasGivenAndNoIconIndexWithoutAnIcon) {
  // The link name is given without ".lnk" and is saved with it. Index 32 is passed on every row
  // but is stored only when an icon file is given. Even an empty target and description are saved
  // and report success.
  const std::string target = "C:\\Program Files\\Orvex\\QVR20.exe";
  struct Row {
    const char* arguments;
    const char* icon;
    test_ops::LinkFields saved;
  };
  const std::vector<Row> rows = {
      {"", "", {target, "Run Orvex QVR", "", "", 0}},
      {"-uninstall", "shell32.dll", {target, "Run Orvex QVR", "-uninstall", "shell32.dll", 32}},
      {"-uninstall", "", {target, "Run Orvex QVR", "-uninstall", "", 0}},
      {"", "", {"", "", "", "", 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.saved.path + "|" + row.arguments + "|" + row.icon);
    (void)sim_.sim_files().DeleteFile(Link("Orvex QVR.lnk"));
    EXPECT_EQ(hr::kOk, G().CreateShortcut(row.saved.path, Link("Orvex QVR"),
                                          row.saved.description, row.arguments, row.icon, 32));
    EXPECT_EQ(Saved(Link("Orvex QVR.lnk")), row.saved);
  }
}

// Each row uses a new platform with COM up and the folder present, then breaks one step. The error
// must come back unchanged, with no link file left and every link object released. A missing
// folder is reported as the Win32 path error wrapped in an HRESULT.
TEST_F(ShortcutWriterSim, FailuresOfTheLinkObjectAreReturned) {
  struct Row {
    const char* what;
    void (*setup)(sim::SimPlatform&);
    platform::HResult expected;
  };
  const Row rows[] = {
      {"COM not initialised", [](sim::SimPlatform& s) { s.shell().UninitializeCom(); },
       hr::kNotInitialized},
      {"class not registered",
       [](sim::SimPlatform& s) { s.sim_shell().set_create_link_result(hr::kClassNotRegistered); },
       hr::kClassNotRegistered},
      {"no persist-file interface",
       [](sim::SimPlatform& s) { s.sim_shell().set_query_persist_result(hr::kNoInterface); },
       hr::kNoInterface},
      {"folder missing",
       [](sim::SimPlatform& s) { (void)s.sim_files().RemoveDirectory(kFolder); },
       hr::FromWin32(platform::err::kPathNotFound)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    sim::SimPlatform fresh;
    platform::SetCurrent(&fresh);
    fresh.sim_files().SeedDirectory(kFolder);
    ASSERT_EQ(hr::kOk, fresh.shell().InitializeCom());
    row.setup(fresh);
    EXPECT_EQ(row.expected,
              TGlobals().CreateShortcut("C:\\Orvex\\Readme.txt", std::string(kFolder) + "\\Readme",
                                        "View Orvex QVR Readme", "", "", 0));
    EXPECT_FALSE(fresh.files().FileExists(std::string(kFolder) + "\\Readme.lnk"));
    EXPECT_EQ(0, fresh.sim_shell().live_link_objects()) << "both interfaces released";
    fresh.shell().UninitializeCom();
    platform::SetCurrent(&sim_);
  }
}

TEST_F(ShortcutWriterSim, LinkPathMustFitTheWideBufferWithItsZero) {
  // "C:\L\" plus a name: 259 characters fit beside the zero, 260 do not.
  sim_.sim_files().SeedDirectory("C:\\L");
  const std::string base = "C:\\L\\";
  // The fitting path has 259 − 5 − 4 = 250 letters between "C:\L\" and ".lnk".
  const std::string fits = base + std::string(259 - base.size() - 4, 'a') + ".lnk";
  const std::string too_long = base + std::string(260 - base.size() - 4, 'b') + ".lnk";
  ASSERT_EQ(259u, fits.size());
  ASSERT_EQ(260u, too_long.size());

  // A name that already ends in ".lnk" is saved under exactly that path.
  EXPECT_EQ(hr::kOk, G().CreateShortcut("C:\\x.exe", fits, "", "", "", 0));
  EXPECT_TRUE(sim_.files().FileExists(fits));

  sim_.journal().Clear();
  EXPECT_EQ(hr::kInsufficientBuffer, G().CreateShortcut("C:\\x.exe", too_long, "", "", "", 0));
  // The oversized path is refused before any save is attempted.
  EXPECT_EQ(-1, sim_.journal().Find("link.Save"));
  // The ".lnk" that is added counts too.
  EXPECT_EQ(hr::kInsufficientBuffer,
            G().CreateShortcut("C:\\x.exe", too_long.substr(0, 256), "", "", "", 0));
  // Only the one link that fitted was written to the folder.
  EXPECT_EQ((std::vector<std::string>{fits.substr(base.size())}), sim_.sim_files().List("C:\\L"));
}

}  // namespace
