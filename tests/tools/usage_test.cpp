// Every program answers an unknown option the same way: one line on
// standard error naming the option and --help, and status 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/runner.h"

namespace {

namespace fs = std::filesystem;

struct Answer {
  int status = -1;
  std::string errors;
};

// Runs `program` with `argument`, standard output dropped.
Answer run(const fs::path& program, const std::string& argument) {
  const std::string command = "'" + program.string() + "' '" + argument + "' 2>&1 >/dev/null </dev/null";
  Answer answer;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return answer;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) answer.errors += buffer;
  const int raw = pclose(pipe);
  answer.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return answer;
}

std::vector<fs::path> programs() {
  const fs::path build = testsupport::buildDir();
  std::vector<fs::path> list = {build / "taluko-headless", build / "taluko-sprite", build / "taluko-surface",
                                build / "taluko-text"};
  if (fs::exists(build / "taluko")) list.push_back(build / "taluko");
  for (const char* tool : {"make-fonts", "make-picture"}) list.push_back(build / "tools" / tool / tool);
  return list;
}

TEST(EveryProgram, AnswersAnUnknownOptionInOneLineWithStatusTwo) {
  for (const fs::path& program : programs()) {
    const std::string name = program.filename().string();
    const Answer answer = run(program, "--x");
    EXPECT_EQ(answer.status, 2) << name;
    EXPECT_EQ(answer.errors, name + ": unknown option '--x' (try '" + name + " --help')\n");
  }
}

TEST(EveryProgram, RefusesAValueForAFlagInOneLine) {
  for (const fs::path& program : programs()) {
    const std::string name = program.filename().string();
    const Answer answer = run(program, "--help=x");
    EXPECT_EQ(answer.status, 2) << name;
    EXPECT_EQ(answer.errors, name + ": --help takes no value (try '" + name + " --help')\n");
  }
}

TEST(EveryProgram, AnswersVersionWithItsNameAndTheProjectsVersion) {
  for (const fs::path& program : programs()) {
    const std::string name = program.filename().string();
    const std::string command = "'" + program.string() + "' --version";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[256] = {};
    const std::string said = fgets(buffer, sizeof buffer, pipe) != nullptr ? buffer : "";
    EXPECT_EQ(pclose(pipe), 0) << name;
    EXPECT_EQ(said, name + " " TALUKO_VERSION "\n");
  }
}

TEST(EveryProgram, AnswersHelpOnStandardOutputWithStatusZero) {
  for (const fs::path& program : programs()) {
    const Answer answer = run(program, "--help");
    EXPECT_EQ(answer.status, 0) << program.filename();
    EXPECT_EQ(answer.errors, "") << program.filename();
  }
}

}  // namespace
