// The fuzz targets' machine (machine.h): a fresh emulated PC for each input,
// its keys typed from the input, in a temporary folder removed afterwards.
// A failure to make the folder aborts the target: no input runs outside it.
#include "fuzz/machine.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/keyboard.h"

namespace fuzz {
namespace {

FuzzHost theHost;
std::filesystem::path folder;

void removeFolder() {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

// In memory where the system offers it (/dev/shm): every input writes, reads
// and removes its files, and on a disk that made a tenth of each input's time.
std::filesystem::path folderParent() {
  std::error_code ec;
  const std::filesystem::path shm = "/dev/shm";
  if (std::filesystem::is_directory(shm, ec) && access(shm.c_str(), W_OK | X_OK) == 0) return shm;
  return std::filesystem::temp_directory_path();
}

void makeFolder() {
  std::string pattern = (folderParent() / "taluko-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  folder = pattern;
  std::atexit(removeFolder);
}

}  // namespace

Fresh::Fresh() : host(theHost), previousDir_(std::filesystem::current_path()) {
  if (folder.empty()) makeFolder();
  std::filesystem::current_path(folder);
  host.clock = 0;
  host.keys.clear();
  host.nextKey = 0;
  platform::attachHost(host);
  platform::resetMachine();
  for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
}

Fresh::~Fresh() { std::filesystem::current_path(previousDir_); }

void writeFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool run(const std::function<void()>& program, Expected expected) {
  try {
    program();
    return true;
  } catch (const platform::RuntimeError& error) {
    for (std::string_view message : expected) {
      if (message == error.what()) return false;
    }
    std::fprintf(stderr, "unexpected run-time error: %s\n", error.what());
    std::abort();
  } catch (const platform::ProgramEnd&) {
  }
  return false;
}

}  // namespace fuzz
