/*
 * Starts a program as a child process, waits for it and gathers its exit status, standard error,
 * trace and peak memory. The child sets up its descriptors, user, folder and time limit, in that
 * order, before it becomes the program. The parent reads the output files only after the wait,
 * when the child has finished writing.
 */
#include "support/runner.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>

namespace testsupport {
namespace {

// Only an unset variable falls back; one set to an empty value gives an empty path.
std::filesystem::path fromEnv(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::filesystem::path(value) : std::filesystem::path(fallback);
}

}  // namespace

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path buildDir() { return fromEnv("TALUKO_BUILD", TALUKO_BUILD_DIR); }
std::filesystem::path sourceDir() { return fromEnv("TALUKO_SOURCE", TALUKO_SOURCE_DIR); }

RunResult runHeadless(const std::filesystem::path& dir, const std::vector<std::string>& args,
                      const RunOptions& options) {
  // Made absolute because the child changes folder before execv, which would resolve a relative
  // path from there.
  const std::filesystem::path program =
      std::filesystem::absolute(options.program.empty() ? buildDir() / "taluko-headless" : options.program);
  const std::filesystem::path outputs = options.outputDir.empty() ? dir : options.outputDir;
  const std::filesystem::path traceFile = outputs / "run.trace";
  const std::filesystem::path errorFile = outputs / "run.stderr";
  std::vector<std::string> argv = {program.string()};
  if (options.trace) argv.insert(argv.end(), {"--trace", traceFile.string()});
  argv.insert(argv.end(), args.begin(), args.end());

  RunResult result;
  const pid_t pid = fork();
  if (pid == 0) {
    // The output files are opened before the user changes, so they need not be the user's.
    const int in = open("/dev/null", O_RDONLY);
    const int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(err, 2);
    // The group goes first: once the user is no longer root, setgid would be refused. The same
    // number serves as user and group.
    if (options.runAs && (setgid(*options.runAs) != 0 || setuid(*options.runAs) != 0)) _exit(126);
    if (chdir(dir.c_str()) != 0) _exit(127);
    // A pending alarm survives execv, so it goes on counting against the program itself.
    if (options.hangSeconds > 0) alarm(options.hangSeconds);
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    // Reached only when execv fails; _exit skips the exit handlers and buffered output that fork
    // copied from the parent.
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  // wait4 reports the usage of this child alone, where getrusage would give the largest of all the
  // children waited for so far.
  wait4(pid, &status, 0, &usage);
  result.peakKilobytes = usage.ru_maxrss;
  // A death by signal is mapped as shells do it: SIGALRM, 14 on Linux, becomes 142.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.errors = slurp(errorFile);
  if (options.trace) result.trace = slurp(traceFile);
  return result;
}

void copyData(const std::filesystem::path& dir, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    // A missing source file throws; a copy already in dir is replaced.
    std::filesystem::copy_file(sourceDir() / "data" / name, dir / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace testsupport
