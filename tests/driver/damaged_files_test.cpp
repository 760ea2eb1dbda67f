// Each data file damaged in each way, run through taluko-headless: the run
// ends with the run-time error's message and status 1, or goes on to the
// normal end where the program reads past the damage; it never crashes or
// hangs, its memory stays small however large the file, and every entry of
// the folder is left as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/demo.h"
#include "support/machine.h"
#include "support/runner.h"

namespace {

namespace fs = std::filesystem;

using testsupport::kDemoData;

// The intro's two keys, one view, the way out.
const std::string kKeys = "xx45\\rx0\\r";

// A run taking longer than this has hung.
constexpr unsigned kHangSeconds = 30;

// The most a run may hold resident, whatever its files (AddressSanitizer's
// shadow memory and caches come on top).
constexpr long kMemoryLimitKilobytes = testsupport::kAddressSanitizer ? 64 * 1024 : 16 * 1024;

enum class Damage { truncated, oversized, farOversized, huge, garbage, empty, directory, fifo, device, unreadable };

std::string nameOf(Damage damage) {
  switch (damage) {
    case Damage::truncated: return "truncated";
    case Damage::oversized: return "oversized";
    case Damage::farOversized: return "farOversized";
    case Damage::huge: return "huge";
    case Damage::garbage: return "garbage";
    case Damage::empty: return "empty";
    case Damage::directory: return "directory";
    case Damage::fifo: return "fifo";
    case Damage::device: return "device";
    case Damage::unreadable: return "unreadable";
  }
  return "?";
}

struct Case {
  std::string file;
  Damage damage;
  std::string message;  // the run-time error; "" when the run goes on to its end
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.file << " " << nameOf(c.damage) << ": " << (c.message.empty() ? "goes on" : c.message);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (char c : info.param.file)
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  return name + "_" + nameOf(info.param.damage);
}

const std::string kPastEnd = "Input past end of file";
const std::string kNotFound = "File not found";

// truncated: the first half. oversized: 1,024 bytes more ("1\r\n" repeated,
// numbers a reader could take). farOversized: the file twice over. huge: the
// file, then zero bytes up to 300 MB (a sparse file). fifo: a FIFO with no
// writer. device: a link to /dev/zero.
// garbage: as many bytes of a fixed pseudo-random sequence as the file has.
// A font that is short, empty or missing reads as blank glyphs; a picture
// sized past 32,767 words cannot have its array made ("Overflow"); the
// garbage picture's header asks for 54,997 bytes, which are there, and its
// block is 8,794 pixels wide, which is off the screen. Files that are not
// regular are not found; a font that is not regular, or cannot be read,
// reads as blank glyphs. Every damaged font but one of a font's size (garbage)
// is warned of, by name.
const std::vector<Case> kCases = {
    {"3D.DAT", Damage::truncated, kPastEnd},
    {"3D.DAT", Damage::oversized, ""},
    {"3D.DAT", Damage::huge, ""},
    {"3D.DAT", Damage::farOversized, ""},
    {"3D.DAT", Damage::garbage, kPastEnd},
    {"3D.DAT", Damage::empty, kPastEnd},
    {"3D.DAT", Damage::directory, kNotFound},
    {"3D.DAT", Damage::fifo, kNotFound},
    {"3D.DAT", Damage::device, kNotFound},
    {"3D.DAT", Damage::unreadable, kNotFound},
    {"QEL.PAL", Damage::truncated, kPastEnd},
    {"QEL.PAL", Damage::oversized, ""},
    {"QEL.PAL", Damage::huge, ""},
    {"QEL.PAL", Damage::farOversized, ""},
    {"QEL.PAL", Damage::garbage, kPastEnd},
    {"QEL.PAL", Damage::empty, kPastEnd},
    {"QEL.PAL", Damage::directory, kNotFound},
    {"QEL.PAL", Damage::fifo, kNotFound},
    {"QEL.PAL", Damage::device, kNotFound},
    {"QEL.PAL", Damage::unreadable, kNotFound},
    {"DORAVIN.PAL", Damage::truncated, kPastEnd},
    {"DORAVIN.PAL", Damage::oversized, ""},
    {"DORAVIN.PAL", Damage::huge, ""},
    {"DORAVIN.PAL", Damage::farOversized, ""},
    {"DORAVIN.PAL", Damage::garbage, kPastEnd},
    {"DORAVIN.PAL", Damage::empty, kPastEnd},
    {"DORAVIN.PAL", Damage::directory, kNotFound},
    {"DORAVIN.PAL", Damage::fifo, kNotFound},
    {"DORAVIN.PAL", Damage::device, kNotFound},
    {"DORAVIN.PAL", Damage::unreadable, kNotFound},
    {"DORAVIN.SPR", Damage::truncated, "Bad file mode"},
    {"DORAVIN.SPR", Damage::oversized, ""},
    {"DORAVIN.SPR", Damage::huge, "Overflow"},
    {"DORAVIN.SPR", Damage::farOversized, "Overflow"},
    {"DORAVIN.SPR", Damage::garbage, "Illegal function call"},
    {"DORAVIN.SPR", Damage::empty, "Subscript out of range"},
    {"DORAVIN.SPR", Damage::directory, kNotFound},
    {"DORAVIN.SPR", Damage::fifo, kNotFound},
    {"DORAVIN.SPR", Damage::device, kNotFound},
    {"DORAVIN.SPR", Damage::unreadable, kNotFound},
    {"HANGUL.FNT", Damage::truncated, ""},
    {"HANGUL.FNT", Damage::oversized, ""},
    {"HANGUL.FNT", Damage::huge, ""},
    {"HANGUL.FNT", Damage::farOversized, ""},
    {"HANGUL.FNT", Damage::garbage, ""},
    {"HANGUL.FNT", Damage::empty, ""},
    {"HANGUL.FNT", Damage::directory, ""},
    {"HANGUL.FNT", Damage::fifo, ""},
    {"HANGUL.FNT", Damage::device, ""},
    {"HANGUL.FNT", Damage::unreadable, ""},
    {"ENGLISH.FNT", Damage::truncated, ""},
    {"ENGLISH.FNT", Damage::oversized, ""},
    {"ENGLISH.FNT", Damage::huge, ""},
    {"ENGLISH.FNT", Damage::farOversized, ""},
    {"ENGLISH.FNT", Damage::garbage, ""},
    {"ENGLISH.FNT", Damage::empty, ""},
    {"ENGLISH.FNT", Damage::directory, ""},
    {"ENGLISH.FNT", Damage::fifo, ""},
    {"ENGLISH.FNT", Damage::device, ""},
    {"ENGLISH.FNT", Damage::unreadable, ""},
};

using testsupport::slurp;

// A digest of a file's bytes, read in pieces of 1 MiB: a huge file is never
// held whole.
size_t digestOf(const fs::path& path) {
  constexpr size_t kPiece = 1 << 20;
  std::ifstream in(path, std::ios::binary);
  size_t digest = 0;
  const auto piece = std::make_unique<char[]>(kPiece);
  while (in.read(piece.get(), kPiece) || in.gcount() > 0) {
    const std::string_view bytes(piece.get(), static_cast<size_t>(in.gcount()));
    digest = digest * 1099511628211u ^ std::hash<std::string_view>{}(bytes);
  }
  return digest;
}

void spill(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string garbageBytes(size_t count) {
  std::string bytes(count, '\0');
  uint32_t state = 20261220;
  for (char& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<char>(state >> 16);
  }
  return bytes;
}

// Everything a run could change about an entry of the folder; only the bytes
// of regular files are read.
struct Entry {
  fs::file_type type = fs::file_type::none;
  fs::perms permissions = fs::perms::none;
  fs::path target;  // of a link
  uintmax_t size = 0;
  size_t digest = 0;
  bool operator==(const Entry&) const = default;
};

std::map<std::string, Entry> folderOf(const fs::path& dir) {
  std::map<std::string, Entry> entries;
  for (const auto& item : fs::directory_iterator(dir)) {
    Entry entry;
    const fs::file_status status = item.symlink_status();
    entry.type = status.type();
    entry.permissions = status.permissions();
    if (entry.type == fs::file_type::symlink) entry.target = fs::read_symlink(item.path());
    if (entry.type == fs::file_type::regular) {
      entry.size = fs::file_size(item.path());
      entry.digest = digestOf(item.path());
    }
    entries[item.path().filename().string()] = entry;
  }
  return entries;
}

class DamagedFile : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    dir = machine.useTempDir() / "run";
    fs::create_directory(dir);
    testsupport::copyData(dir, kDemoData);
  }

  // Damages `file` in the folder as `damage` says.
  void damage(const std::string& file, Damage damage) {
    const fs::path path = dir / file;
    const std::string whole = slurp(path);
    switch (damage) {
      case Damage::truncated: spill(path, whole.substr(0, whole.size() / 2)); break;
      case Damage::oversized: {
        std::string extra;
        while (extra.size() < 1024) extra += "1\r\n";
        spill(path, whole + extra.substr(0, 1024));
        break;
      }
      case Damage::farOversized: spill(path, whole + whole); break;
      case Damage::huge: fs::resize_file(path, 300u << 20); break;
      case Damage::garbage: spill(path, garbageBytes(whole.size())); break;
      case Damage::empty: spill(path, ""); break;
      case Damage::directory:
        fs::remove(path);
        fs::create_directory(path);
        break;
      case Damage::fifo:
        fs::remove(path);
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        break;
      case Damage::device:
        fs::remove(path);
        fs::create_symlink("/dev/zero", path);
        break;
      case Damage::unreadable: fs::permissions(path, fs::perms::none); break;
    }
  }

  testsupport::Machine machine;
  fs::path dir;
};

TEST_P(DamagedFile, EndsWithItsMessageOrGoesOnAndLeavesTheFolderAsItWas) {
  const Case& c = GetParam();
  std::optional<uid_t> runAs;
  if (c.damage == Damage::unreadable && geteuid() == 0) {
    // Permissions do not stop root: the run is made as nobody, who may read
    // the folder but not the damaged file.
    runAs = 65534;
    fs::permissions(machine.useTempDir(), fs::perms::others_exec, fs::perm_options::add);
  }
  damage(c.file, c.damage);
  const auto before = folderOf(dir);

  testsupport::RunOptions options;
  options.outputDir = machine.useTempDir();  // outside the folder that is compared
  options.trace = false;
  options.runAs = runAs;
  options.hangSeconds = kHangSeconds;
  // Named by --data: a folder missing a file, or with a directory for one, is
  // no data folder by itself.
  const auto run = testsupport::runHeadless(dir, {"--data", ".", "--keys", kKeys}, options);
  if (runAs && run.status == 126) GTEST_SKIP() << "running as root, and cannot become nobody to be refused a file";

  if (c.message.empty()) {
    EXPECT_EQ(run.status, 0) << run.errors;
  } else {
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << "expected \"" << c.message << "\", got: " << run.errors;
  }
  if (c.file.find(".FNT") != std::string::npos && c.damage != Damage::garbage) {
    EXPECT_NE(run.errors.find("warning: font file " + c.file + " "), std::string::npos) << run.errors;
  }
  EXPECT_GT(run.peakKilobytes, 0);
  EXPECT_LT(run.peakKilobytes, kMemoryLimitKilobytes) << "peak resident set";
  const auto after = folderOf(dir);
  EXPECT_TRUE(after == before) << "the folder changed";
  for (const auto& [name, entry] : after) {
    const auto was = before.find(name);
    if (was == before.end()) {
      ADD_FAILURE() << name << " appeared";
    } else if (!(was->second == entry)) {
      ADD_FAILURE() << name << " changed";
    }
  }
  for (const auto& [name, entry] : before)
    if (after.count(name) == 0) ADD_FAILURE() << name << " disappeared";
}

INSTANTIATE_TEST_SUITE_P(EveryFileEveryDamage, DamagedFile, ::testing::ValuesIn(kCases), caseName);

// Standard error names the damaged file, and where known the place in it and
// what is wrong; the message itself is the program's own.
TEST(DamagedData, StandardErrorNamesTheFileAndThePlace) {
  struct Case {
    const char* file;
    std::string bytes;
    std::string said;  // after "taluko-headless: "
  };
  const Case cases[] = {
      {"QEL.PAL", "1,2,3\r\n99999,1,1\r\n", "Overflow: QEL.PAL, byte 14 (in "},
      {"DORAVIN.PAL", "1,2,3\r\n", "Input past end of file: DORAVIN.PAL (in "},
      {"DORAVIN.SPR", "\xFD\x00", "Subscript out of range: DORAVIN.SPR (in "},
      {"DORAVIN.SPR", std::string("\xFD\0\0\0\0\x10\0abc", 10), "Bad file mode: DORAVIN.SPR (in "},
      {"3D.DAT", "3\r\n", "Input past end of file: 3D.DAT (in "},
  };
  const std::string what[] = {"", "", "): 1 byte, too short for a memory image's 7-byte header and a block",
                              "): shorter than the 16 bytes its header announces", ""};
  testsupport::Machine machine;
  size_t k = 0;
  for (const Case& c : cases) {
    const fs::path dir = machine.useTempDir() / ("named-" + std::to_string(k));
    fs::create_directories(dir);
    testsupport::copyData(dir, kDemoData);
    std::ofstream(dir / c.file, std::ios::binary) << c.bytes;
    testsupport::RunOptions options;
    options.outputDir = machine.useTempDir();
    options.trace = false;
    options.hangSeconds = kHangSeconds;
    const auto run = testsupport::runHeadless(dir, {"--keys", kKeys}, options);
    EXPECT_EQ(run.status, 1) << c.file;
    const std::string line = "taluko-headless: " + c.said + dir.string();
    EXPECT_NE(run.errors.find(line + what[k]), std::string::npos) << c.file << ": " << run.errors;
    ++k;
  }
}

// A font's size is told as it is, past 2 GiB too (the machine's own file
// length stops at 2147483647).
TEST(DamagedData, AFontOver2GiBIsToldItsSize) {
  testsupport::Machine machine;
  const fs::path dir = machine.useTempDir() / "huge-font";
  fs::create_directories(dir);
  testsupport::copyData(dir, kDemoData);
  fs::resize_file(dir / "HANGUL.FNT", uint64_t{3} << 30);  // sparse: no disk taken
  testsupport::RunOptions options;
  options.outputDir = machine.useTempDir();
  options.trace = false;
  options.hangSeconds = kHangSeconds;
  const auto run = testsupport::runHeadless(dir, {"--keys", kKeys}, options);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.errors.find("warning: font file HANGUL.FNT is longer than a font: 3221225472 bytes of a font's 11520"),
            std::string::npos)
      << run.errors;
}

}  // namespace
