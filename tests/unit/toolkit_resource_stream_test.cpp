// The toolkit's resource stream on the simulated Windows: it hands the
// program's own copy of the resource to the file, or the decoded bytes of a
// packed one, and names what failed.
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "tests/support/lzma_pack.h"
#include "tests/unit/sim_test.h"
#include "toolkit/resource_stream.h"

namespace {

namespace err = platform::err;
using toolkit::ResourceStream;
using toolkit::Stored;
using toolkit::StreamError;

// The explicit length of 16 keeps the view from stopping at its first zero byte.
constexpr std::string_view kClientText("MZ\x90\0\x03\0\xFF client", 16);

// Flips the low bit of the middle byte, which the decoder must report as damage instead of
// yielding altered bytes.
std::vector<std::uint8_t> Damaged(std::vector<std::uint8_t> packed) {
  packed[packed.size() / 2] ^= 0x01;
  return packed;
}

class ResourceStreamTest : public SimTest {
 protected:
  ResourceStreamTest() {
    // README is stored as it is, with an embedded zero and an explicit length of 10; CLIENT is
    // stored packed; C:\Orvex exists so that saving there can succeed.
    sim_.sim_resources().AddResource("README", "DATA", std::string_view("Read\r\nme\0!", 10));
    sim_.sim_resources().AddResource("CLIENT", "DATA", test_support::PackLzma(kClientText));
    sim_.sim_files().SeedDirectory("C:\\Orvex");
  }
};

TEST_F(ResourceStreamTest, WritesTheProgramsOwnBytesWithoutACopy) {
  std::span<const std::uint8_t> own;
  // Looks up the program's own copy directly, so its address can be compared with what the stream
  // exposes.
  ASSERT_EQ(err::kSuccess, sim_.resources().Find("README", "DATA", own));

  const ResourceStream stream("Readme", "Data");  // names compare without case
  // Equal data pointers show that an unpacked resource is served from the program's copy, not from
  // a buffer the stream owns.
  EXPECT_EQ(stream.Bytes().data(), own.data());
  EXPECT_EQ(stream.Size(), 10u);
  stream.SaveToFile("C:\\Orvex\\Readme.txt");
  EXPECT_EQ(sim_.sim_files().Contents("C:\\Orvex\\Readme.txt"),
            std::vector<std::uint8_t>(own.begin(), own.end()));
}

TEST_F(ResourceStreamTest, APackedResourceIsDecodedBeforeItIsWritten) {
  // Stored::kLzma makes the stream decode; Bytes and the saved file then hold the original sixteen
  // bytes, not the packed form.
  const ResourceStream stream("Client", "Data", Stored::kLzma);
  const std::vector<std::uint8_t> expected(kClientText.begin(), kClientText.end());
  EXPECT_EQ(std::vector<std::uint8_t>(stream.Bytes().begin(), stream.Bytes().end()), expected);
  stream.SaveToFile("C:\\Orvex\\QVR20.exe");
  EXPECT_EQ(sim_.sim_files().Contents("C:\\Orvex\\QVR20.exe"), expected);
}

TEST_F(ResourceStreamTest, FailuresNameTheResourceOrTheFileAndCarryTheSystemsCode) {
  struct Row {
    const char* name;
    std::function<void()> action;
    platform::Error code;
    std::string message_start;
  };
  // Each action must throw StreamError with the system's code; messages are matched only at their
  // start, so the README row just needs its name followed by "is ".
  const Row rows[] = {
      {"unknown name", [] { ResourceStream("QVR", "DATA"); }, err::kResourceNameNotFound,
       "Resource QVR not found"},
      {"unknown type", [] { ResourceStream("README", "TEXT"); }, err::kResourceTypeNotFound,
       "Resource README not found"},
      {"missing folder", [] { ResourceStream("README", "DATA").SaveToFile("C:\\Missing\\Readme.txt"); },
       err::kPathNotFound, "Cannot create file \"C:\\Missing\\Readme.txt\""},
      {"packed resource missing", [] { ResourceStream("LOGO", "DATA", Stored::kLzma); },
       err::kResourceNameNotFound, "Resource LOGO not found"},
      // Not packed at all: its first bytes read as a size far beyond the limit.
      {"stored as it is, read as packed", [] { ResourceStream("README", "DATA", Stored::kLzma); },
       err::kInvalidData, "Resource README is "},
      {"packed and damaged",
       [this] {
         // The stream must find this damaged copy under CLIENT's name in place of the fixture's
         // good one.
         sim_.sim_resources().AddResource("CLIENT", "DATA", Damaged(test_support::PackLzma(kClientText)));
         ResourceStream("CLIENT", "DATA", Stored::kLzma);
       },
       err::kInvalidData, "Resource CLIENT is damaged"},
      {"packed and cut short",
       [this] {
         auto packed = test_support::PackLzma(kClientText);
         // Dropping the last six bytes cuts the packed data short, which is reported as truncated
         // rather than damaged.
         packed.resize(packed.size() - 6);
         sim_.sim_resources().AddResource("CLIENT", "DATA", packed);
         ResourceStream("CLIENT", "DATA", Stored::kLzma);
       },
       err::kInvalidData, "Resource CLIENT is truncated"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      row.action();
      ADD_FAILURE() << "no error raised";
    } catch (const StreamError& e) {
      EXPECT_EQ(e.code(), row.code);
      // rfind starting at position 0 can only match at the start, so it returns 0 exactly when the
      // message begins with message_start.
      EXPECT_EQ(std::string(e.what()).rfind(row.message_start, 0), 0u) << e.what();
    }
  }
}

}  // namespace
