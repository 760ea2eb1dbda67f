// Files written whole: the one way the hosts and the tools write their
// outputs (snapshots, text dumps, traces, recordings, the tools' files).
//
// An output goes to a temporary file beside its target and is renamed over
// the target once it is complete, flushed and synced; the folder is then
// synced too. A reader or a kill at any moment sees the old file whole or the
// new one whole. Where the file system allows (O_TMPFILE), the temporary has
// no name until it is complete, so a SIGKILL while it is written leaves
// nothing; elsewhere it is ".NAME.tmp-PID-N" (NAME cut and hashed where the
// whole would pass the folder's longest name). Every temporary is named
// relative to its folder, so a target whose own path fits PATH_MAX can be
// written, however long its folder's path.
//
// What is there decides how a file is written, not where it lies: a regular
// file, or a name that is free, is replaced whole (under /dev/shm or /tmp
// alike); a terminal, a FIFO or a device (/dev/null, /dev/full) is written
// straight, and so is a setting of the kernel's (a regular file of /proc or
// /sys) and a name that stands for a descriptor (/dev/stdout, /dev/fd/N).
// A FIFO with no reader fails at once. A symbolic link is followed, a
// dangling one too: the file it names is replaced or made, the link stays; a
// loop of links fails (ELOOP) and stays. A file replaced keeps its
// permissions but not its set-user-ID or set-group-ID bits, since the new
// file belongs to the writer.
//
// Each process holds a lock (flock) on every temporary it makes, from the
// moment the temporary has its permissions (it is made with none) until it
// is renamed or removed. A temporary whose lock can be taken is a dead
// process's (a SIGKILL), whatever its PID says (PIDs of another namespace
// look gone), and the next write of the same target removes it.
//
// On SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM or SIGPIPE,
// when nobody else handles the signal, the temporary files still there are
// removed and the process ends by that signal as before. SIGXFSZ is ignored: a file past `ulimit -f` fails its
// write with EFBIG ("File too large") instead of ending the process unsaid.
//
// Failures: every write, the sync, the close and the rename are checked; the
// first failure is kept as "cannot write PATH: REASON" (REASON from strerror),
// the temporary file is removed and the target is left as it was.
#pragma once

#include <filesystem>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace fileio {

class OutputFile {
 public:
  OutputFile() = default;
  explicit OutputFile(const std::string& path) { open(path); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // An output neither committed nor abandoned is abandoned.
  ~OutputFile();

  // Starts writing `path`; false (with error()) when it cannot be created.
  bool open(const std::string& path);
  // Adds bytes; false once anything has failed.
  bool write(std::string_view bytes);
  // Completes the file and puts it in place; false (with error()) on failure,
  // the target then left as it was.
  bool commit();
  // Drops what was written; the target is left as it was.
  void abandon();

  bool ok() const { return error_.empty(); }
  bool isOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  // "cannot write PATH: REASON" of the first failure; empty when none.
  const std::string& error() const { return error_; }

 private:
  friend bool commitTogether(const std::vector<OutputFile*>& outputs);

  bool openStraight(const std::string& path);
  bool openNameless();
  bool openNamed();
  bool nameNameless();
  template <typename Make>
  bool underFreshName(Make make);
  bool listTemporaryName();
  void dropTemporaryName();
  bool flushBuffer();
  bool finishWriting();  // flush, sync, name, close; the rename is left to the caller
  bool putInPlace();
  bool syncFolder();
  void fail(int error);

  std::string path_;       // the target, as named
  std::string target_;     // the file that is replaced (symbolic links followed)
  std::string name_;       // the target's name in its folder
  std::string temporary_;  // the temporary's name in the folder; empty when nameless or straight
  bool nameless_ = false;  // an O_TMPFILE file not yet named
  bool fifo_ = false;
  unsigned mode_ = 0;      // the permissions the new file gets
  int slot_ = -1;          // the temporary's entry in the list removed on signals
  int folder_ = -1;        // the target's folder, held open while the output is
  int lock_ = -1;          // holds the temporary's lock once fd_ is closed
  int fd_ = -1;
  std::string buffer_;
  std::string error_;
};

// Writes `bytes` as the whole of `path`; false with `error` set when it cannot.
bool writeWhole(const std::string& path, std::string_view bytes, std::string& error);

// Commits outputs that belong together (a sprite and its palette, a
// picture's files, a run's outputs): every one is completed, synced and
// named beside its target first, and a failure there replaces none. Then
// they are renamed one after another with the ending signals above held, so
// those signals leave all old or all new; only a SIGKILL during the renames
// themselves can split the set. The renames hold a lock (flock) on each
// folder of the set, so two sets committed into one folder at once are
// renamed one after the other: the last is left whole, never a mix. A
// rename that fails after others have been made says so in its error.
bool commitTogether(const std::vector<OutputFile*>& outputs);
inline bool commitTogether(OutputFile& first, OutputFile& second) { return commitTogether({&first, &second}); }
// The error() of the first output that failed; empty when none.
std::string firstError(const std::vector<OutputFile*>& outputs);

// Whether two output names are one file: the same file when both exist
// (a character device such as /dev/null never is: each writer has it as
// if alone), else the same path once links are followed and made absolute.
bool samePlace(const std::string& a, const std::string& b);

// The start of the name of a temporary for a target named `name` in a folder
// whose names are at most `limit` bytes: "." NAME ".tmp-", or, where that
// with "PID-N" would pass the limit, a cut of NAME and a hash of it.
std::string temporaryPrefix(const std::string& name, size_t limit);
// Removes the temporaries of `target` that no live process holds (their
// lock can be taken); how many.
size_t removeStaleTemporaries(const std::string& target);

// A stream buffer onto an output, for writers that stream (the trace); a
// failed write fails the stream and stays in the output's error().
class OutputStreamBuffer : public std::streambuf {
 public:
  explicit OutputStreamBuffer(OutputFile& file) : file_(file) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return file_.write(std::string_view(&byte, 1)) ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    return file_.write(std::string_view(bytes, static_cast<size_t>(count))) ? count : 0;
  }

 private:
  OutputFile& file_;
};

}  // namespace fileio
