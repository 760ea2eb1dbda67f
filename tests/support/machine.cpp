/*
 * Puts the emulated PC into a fresh state for the lifetime of one object and undoes that at the
 * end; relative file names resolve in the temporary folder once useTempDir has run.
 */
#include "support/machine.h"

#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/keyboard.h"

namespace testsupport {

Machine::Machine() {
  platform::resetMachine();
  platform::attachHost(host);
  platform::setTrace(&trace);
}

Machine::~Machine() {
  platform::setTrace(nullptr);
  platform::closeAllFiles();
  platform::detachHost();
  if (!tempDir_.empty()) {
    // The error_code overloads keep a failed clean-up from throwing out of the destructor, and the
    // process leaves the folder before it is removed.
    std::error_code ec;
    std::filesystem::current_path(previousDir_, ec);
    std::filesystem::remove_all(tempDir_, ec);
  }
}

const std::filesystem::path& Machine::useTempDir() {
  // A filled tempDir_ marks the change as made, so a second call keeps the first previousDir_.
  if (tempDir_.empty()) {
    previousDir_ = std::filesystem::current_path();
    std::random_device rd;
    tempDir_ = std::filesystem::temp_directory_path() / ("taluko-test-" + std::to_string(rd()));
    std::filesystem::create_directories(tempDir_);
    std::filesystem::current_path(tempDir_);
  }
  return tempDir_;
}

void Machine::writeFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Machine::readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace testsupport
