// The toolkit's resource stream on the simulated Windows: it hands the
// program's own copy of the resource to the file, and names what failed.
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "tests/unit/sim_test.h"
#include "toolkit/resource_stream.h"

namespace {

namespace err = platform::err;
using toolkit::ResourceStream;
using toolkit::StreamError;

class ResourceStreamTest : public SimTest {
 protected:
  ResourceStreamTest() {
    sim_.sim_resources().AddResource("README", "DATA", std::string_view("Read\r\nme\0!", 10));
    sim_.sim_files().SeedDirectory("C:\\Orvex");
  }
};

TEST_F(ResourceStreamTest, WritesTheProgramsOwnBytesWithoutACopy) {
  std::span<const std::uint8_t> own;
  ASSERT_EQ(err::kSuccess, sim_.resources().Find("README", "DATA", own));

  const ResourceStream stream("Readme", "Data");  // names compare without case
  EXPECT_EQ(stream.Bytes().data(), own.data());
  EXPECT_EQ(stream.Size(), 10u);
  stream.SaveToFile("C:\\Orvex\\Readme.txt");
  EXPECT_EQ(sim_.sim_files().Contents("C:\\Orvex\\Readme.txt"),
            std::vector<std::uint8_t>(own.begin(), own.end()));
}

TEST_F(ResourceStreamTest, FailuresNameTheResourceOrTheFileAndCarryTheSystemsCode) {
  struct Row {
    const char* name;
    std::function<void()> action;
    platform::Error code;
    std::string message_start;
  };
  const Row rows[] = {
      {"unknown name", [] { ResourceStream("QVR", "DATA"); }, err::kResourceNameNotFound,
       "Resource QVR not found"},
      {"unknown type", [] { ResourceStream("README", "TEXT"); }, err::kResourceTypeNotFound,
       "Resource README not found"},
      {"missing folder", [] { ResourceStream("README", "DATA").SaveToFile("C:\\Missing\\Readme.txt"); },
       err::kPathNotFound, "Cannot create file \"C:\\Missing\\Readme.txt\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      row.action();
      ADD_FAILURE() << "no error raised";
    } catch (const StreamError& e) {
      EXPECT_EQ(e.code(), row.code);
      EXPECT_EQ(std::string(e.what()).rfind(row.message_start, 0), 0u) << e.what();
    }
  }
}

}  // namespace
