// Files written whole: the one way the hosts and the tools write their
// outputs (snapshots, text dumps, traces, recordings, the tools' files).
//
// An output goes to a temporary file beside its target and is renamed over
// the target once it is complete, flushed and synced; the folder is then
// synced too. A reader or a kill at any moment sees the old file whole or the
// new one whole. Where the file system allows (O_TMPFILE), the temporary has
// no name until it is complete, so a SIGKILL while it is written leaves
// nothing; elsewhere it is ".NAME.tmp-PID-N" (NAME cut and hashed where the
// whole would pass the folder's longest name), and such files of processes
// that are gone are removed by the next write of the same file. A symbolic
// link is followed, a dangling one too: the file it names is replaced or
// made, the link stays. A target that exists and is not a regular file (a
// terminal, a FIFO, /dev/stdout, /dev/full) is written straight; a FIFO with
// no reader fails at once.
//
// On SIGINT or SIGTERM, when nobody else handles the signal, the temporary
// files still open are removed and the process ends by that signal as before.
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
  std::string temporary_;  // empty when nameless or writing straight to the target
  bool nameless_ = false;  // an O_TMPFILE file not yet named
  bool fifo_ = false;
  int slot_ = -1;          // the temporary's entry in the list removed on signals
  int fd_ = -1;
  std::string buffer_;
  std::string error_;
};

// Writes `bytes` as the whole of `path`; false with `error` set when it cannot.
bool writeWhole(const std::string& path, std::string_view bytes, std::string& error);

// Commits outputs that belong together (a sprite and its palette, a
// picture's files): every one is completed, synced and named beside its
// target first, and a failure there replaces none. Then they are renamed one
// after another with SIGINT and SIGTERM held, so those signals leave all old
// or all new; only a SIGKILL during the renames themselves can split the set.
// A rename that fails after others have been made says so in its error.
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
// Removes the temporaries of `target` left by processes that are gone; how
// many.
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
