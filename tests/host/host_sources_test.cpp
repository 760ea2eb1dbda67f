// The hosts learn what the program waits for from the machine: no host
// source (C++, the page's script and markup) names the program's own
// screen text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "driver/driver.h"

namespace {

TEST(HostSources, NameNoneOfTheProgramsScreenText) {
  const char* source = std::getenv("TALUKO_SOURCE");
  ASSERT_NE(source, nullptr) << "TALUKO_SOURCE names the source folder";
  // The texts' first words, as a host copying them would write them.
  const std::string_view texts[] = {driver::kPrompt.substr(0, 11), driver::kWaitMessage.substr(0, 11)};
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(source) / "src/host")) {
    if (!entry.is_regular_file()) continue;
    const std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".h" && extension != ".js" && extension != ".html") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    ++files;
    for (const std::string_view text : texts) {
      EXPECT_EQ(bytes.str().find(text), std::string::npos) << entry.path() << " names \"" << text << "\"";
    }
  }
  EXPECT_GT(files, 20);
}

}  // namespace
