// The tools' files from outside and to outside: inputs that are not regular
// files, too large or of a picture too large are refused at once, naming the
// file and the reason, in small memory; names match existing files
// regardless of case; two outputs that are one file are refused; a
// dangling link as an output stays.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fileio/png_codec.h"
#include "support/runner.h"

namespace {

namespace fs = std::filesystem;

using testsupport::slurp;

// Runs the built tools by shell commands in a temporary folder and judges them by exit status,
// messages, the files left behind and, in some tests, peak memory. The fixture fills the folder
// with ordinary pictures and awkward inputs, and uses taluko-sprite itself to make P.SPR and
// P.PAL, from which later files and comparisons are taken. Tests give run() a command with names
// relative to that folder and get a Finished back. Status 1 stands for an input or output that
// fails, 2 for a command line that is refused.
void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A program for users sits at the top of the build, a maker of data in tools/.
std::string tool(const std::string& name) {
  // A program found in neither place still gives the path under tools/, and the command then fails
  // when it is run.
  const fs::path top = testsupport::buildDir() / name;
  return (fs::exists(top) ? top : testsupport::buildDir() / "tools" / name / name).string();
}

// What is left of one run. The status is the exit status, or 128 plus the signal's number if a
// signal ended the process.
struct Finished {
  int status = -1;
  std::string said;    // standard output
  std::string errors;  // standard error
  long peakKilobytes = 0;
};

// Runs a shell command in `dir` with the peak resident memory of what it ran.
// The limit only catches a hang: make-picture renders its whole scene before
// it writes, which under the sanitizers and a loaded machine takes a while.
Finished run(const fs::path& dir, const std::string& command) {
  // The names are fixed, so two runs in one folder must not overlap. Both files are read and
  // removed before run() returns.
  const fs::path errors = dir / ".stderr", said = dir / ".stdout";
  // exec puts timeout in the shell's place, leaving one process fewer between the test and the
  // tool. Input from /dev/null ends at once, so a tool that reads standard input does not wait for
  // a terminal.
  const std::string line = "cd '" + dir.string() + "' && exec timeout 180 " + command + " 2>'" + errors.string() +
                           "' </dev/null >'" + said.string() + "'";
  Finished result;
  const pid_t child = ::fork();
  // The child becomes the shell at once. If that fails it leaves through _exit, which skips the
  // exit handlers and buffered output copied from the test program.
  if (child == 0) {
    ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(child, &status, 0, &usage);
  // The same numbering as a shell's: an abort, signal 6, gives 134 and cannot pass for status 0 or
  // 1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.errors = slurp(errors);
  result.said = slurp(said);
  // Linux counts this in kilobytes and includes descendants that were waited for, so the tool that
  // timeout started is measured too.
  result.peakKilobytes = usage.ru_maxrss;
  fs::remove(errors);
  fs::remove(said);
  return result;
}

// The CRC that PNG chunks carry: it starts from all ones, takes the low bit first and is inverted
// at the end.
uint32_t crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    // 0 minus the low bit is a mask of all ones or all zeros, so the polynomial is mixed in just
    // when the bit shifted out was 1.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Highest byte first, the order PNG uses for its numbers: 421 becomes 00 00 01 A5.
std::string bigEndian(uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// The argument begins with the four letters of the type. They are left out of the length but
// covered by the CRC, so "IEND" alone makes a chunk of length 0.
std::string pngChunk(const std::string& typeAndData) {
  return bigEndian(static_cast<uint32_t>(typeAndData.size() - 4)) + typeAndData + bigEndian(crc32(typeAndData));
}

// A PNG of width x height by its header, with next to no pixel data.
std::string pngHeaderOnly(uint32_t width, uint32_t height) {
  // Pieces with zero bytes in them are given with their lengths, since a plain literal would end
  // at the first zero.
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         pngChunk("IHDR" + bigEndian(width) + bigEndian(height) + std::string("\x08\x02\x00\x00\x00", 5)) +
         pngChunk(std::string("IDAT\x78\x9c\x03\x00\x00\x00\x00\x01", 12)) + pngChunk("IEND");
}

// Writes a valid picture whose pixels run through 16 colours in turn. The largest part is 15 * 16
// = 240, which fits a byte.
void picture(const fs::path& path, int width, int height) {
  fileio::IndexedImage image;
  image.width = width;
  image.height = height;
  for (int i = 0; i < 16; ++i) image.palette.push_back({uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 8)});
  for (int i = 0; i < width * height; ++i) image.pixels.push_back(uint8_t(i % 16));
  std::string error;
  ASSERT_TRUE(fileio::writeIndexedPng(path.string(), image, error)) << error;
}

// `png` with a chunk of `type` holding `length` bytes after its header
// chunk; the bytes are a hole (zeros taking no disk), the CRC made up.
void withChunk(const fs::path& path, const std::string& png, const std::string& type, uint32_t length) {
  // The signature takes 8 bytes. The header chunk takes 25: a length of 4, a type of 4, 13 bytes
  // of data and a CRC of 4.
  const size_t afterHeader = 8 + 25;
  std::ofstream out(path, std::ios::binary);
  out << png.substr(0, afterHeader) << bigEndian(length) << type;
  // Moves past the end without writing; the write that follows makes the file that long and leaves
  // the gap as zeros.
  out.seekp(static_cast<std::streamoff>(length), std::ios::cur);
  out << bigEndian(0) << png.substr(afterHeader);
}

// Builds the whole set of files anew for each test, so a test may rename or overwrite them without
// upsetting the next.
class ToolFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tool-files-test-" + std::to_string(::getpid()));
    // A folder left from an earlier run under the same process id would make mkfifo and the links
    // below fail.
    fs::remove_all(dir);
    fs::create_directories(dir);
    picture(dir / "small.png", 40, 16);
    // One column more than the 420 x 290 that fit, then one row more, then a picture too wide
    // whose height would fit.
    picture(dir / "wide.png", 421, 290);
    picture(dir / "tall.png", 420, 291);
    picture(dir / "long.png", 600, 200);
    // The header claims 400 million pixels in a file of a few dozen bytes, so the refusal has to
    // come from the claimed size and not from the file's.
    put(dir / "huge.png", pngHeaderOnly(20000, 20000));
    put(dir / "vast.png", pngHeaderOnly(60000, 60000));
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "sparse").close();
    fs::resize_file(dir / "sparse", 300'000'000);  // 300 MB of zeros, taking no disk
    // This has to succeed before the tests start: cut.spr is made from P.SPR just below, and both
    // files are inputs or references later.
    ASSERT_EQ(run(dir, tool("taluko-sprite") + " to-spr small.png P.SPR P.PAL").status, 0);
    // The first 20 bytes keep the start of the sprite with its size, but not the pixels that size
    // calls for.
    put(dir / "cut.spr", slurp(dir / "P.SPR").substr(0, 20));
    withChunk(dir / "text.png", slurp(dir / "small.png"), "tEXt", 400'000'000);
    withChunk(dir / "ztext.png", slurp(dir / "small.png"), "zTXt", 2'000'000);
    withChunk(dir / "colours.png", slurp(dir / "small.png"), "tRNS", 100'000);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(ToolFiles, InputsThatCannotBeReadAreRefusedAtOnceInSmallMemory) {
  struct Case {
    std::string command;
    int status;
    // Every piece has to be found, in whatever order; with none.spr and none.pal both missing, one
    // run must name both.
    std::vector<std::string> said;  // on standard error, each
  };
  const std::string sprite = tool("taluko-sprite");
  // A FIFO without a writer would block on opening, /dev/zero never ends, and the sparse file is
  // one line of 300 MB with no line end. As a picture, that file is refused for its first bytes
  // rather than its size. The outputs all begin with "o.", which the last check in the loop relies
  // on.
  const Case cases[] = {
      {sprite + " to-spr fifo o.spr o.pal", 1, {"fifo: a FIFO, not a regular file"}},
      {sprite + " to-spr zero o.spr o.pal", 1, {"zero: a device, not a regular file"}},
      {sprite + " to-spr folder o.spr o.pal", 1, {"folder: a directory, not a file"}},
      {sprite + " to-spr missing.png o.spr o.pal", 1, {"missing.png: No such file or directory"}},
      {sprite + " to-spr huge.png o.spr o.pal", 1, {"huge.png: 20000 x 20000 pixels, more than the"}},
      {sprite + " to-spr --fit vast.png o.spr o.pal", 1, {"vast.png: 60000 x 60000 pixels, more than the"}},
      {sprite + " to-spr small.png o.spr o.pal --palette fifo", 1, {"fifo: a FIFO, not a regular file"}},
      {sprite + " to-spr small.png o.spr o.pal --palette zero", 1, {"zero: a device, not a regular file"}},
      {sprite + " from-spr fifo P.PAL o.png", 1, {"fifo: a FIFO, not a regular file"}},
      {sprite + " from-spr P.SPR fifo o.png", 1, {"fifo: a FIFO, not a regular file"}},
      {sprite + " from-spr zero P.PAL o.png", 1, {"zero: a device, not a regular file"}},
      {sprite + " from-spr none.spr none.pal o.png", 1,
       {"none.spr: No such file or directory", "none.pal: No such file or directory"}},
      {tool("make-fonts") + " --unifont fifo --english o.fnt", 1, {"fifo: a FIFO, not a regular file"}},
      {tool("make-fonts") + " --unifont zero --english o.fnt", 1, {"zero: a device, not a regular file"}},
      {tool("make-fonts") + " --unifont sparse --english o.fnt", 1, {"sparse: line 1 is longer than 80 bytes"}},
      {sprite + " from-spr sparse P.PAL o.png", 1, {"sparse: too large (300000000 bytes"}},
      {sprite + " to-spr small.png o.spr o.pal --palette sparse", 1, {"sparse: too large (300000000 bytes"}},
      {sprite + " to-spr sparse o.spr o.pal", 1, {"sparse: Not a PNG file"}},
      {sprite + " from-spr cut.spr P.PAL o.png", 1, {"Bad file mode: cut.spr (in ", "): shorter than the "}},
      {sprite + " to-spr small.png missing/o.spr missing/o.pal", 1, {"/missing/o.spr: No such file or directory"}},
      {sprite + " to-spr text.png o.spr o.pal", 1,
       {"text.png: a tEXt chunk of 400000000 bytes, more than the 1048576 a text chunk may have"}},
      {sprite + " to-spr ztext.png o.spr o.pal", 1, {"ztext.png: a zTXt chunk of 2000000 bytes, more than the"}},
      {sprite + " to-spr colours.png o.spr o.pal", 1, {"colours.png: a tRNS chunk of 100000 bytes, more than the"}},
      {tool("taluko-text") + " --data missing --out o.png hello", 1, {"--data missing: no such folder"}},
      {tool("taluko-text") + " --data small.png --out o.png hello", 1, {"--data small.png: not a folder"}},
  };
  for (const Case& c : cases) {
    const Finished r = run(dir, c.command);
    EXPECT_EQ(r.status, c.status) << c.command << ": " << r.errors;
    for (const std::string& said : c.said) EXPECT_NE(r.errors.find(said), std::string::npos) << c.command << ": " << r.errors;
    EXPECT_EQ(r.errors.find("scratch"), std::string::npos) << c.command << ": " << r.errors;
    // 64 MB, far less than the 300 MB of the sparse file or the 400 MB text chunk, so reading
    // either of them whole would show here.
    EXPECT_LT(r.peakKilobytes, 64 * 1024) << c.command;
    // A refused run must not leave an output behind, not even an empty one.
    EXPECT_FALSE(fs::exists(dir / "o.spr") || fs::exists(dir / "o.png") || fs::exists(dir / "o.fnt")) << c.command;
  }
}

// Chunks that do not change the pixels are skipped, whatever their size
// under the bound: the same sprite as without them.
TEST_F(ToolFiles, ChunksThatDoNotChangeThePixelsAreSkipped) {
  const std::string png = slurp(dir / "small.png");
  // 1000 bytes are well below the 1048576 a text chunk may have. prVt is a type PNG does not
  // define, and its small first letter marks it as one a reader may skip.
  withChunk(dir / "noted.png", png, "tEXt", 1000);
  withChunk(dir / "private.png", png, "prVt", 50'000'000);
  for (const char* name : {"noted.png", "private.png"}) {
    const Finished r = run(dir, tool("taluko-sprite") + " to-spr " + name + " N.SPR N.PAL");
    EXPECT_EQ(r.status, 0) << name << ": " << r.errors;
    EXPECT_LT(r.peakKilobytes, 64 * 1024) << name;
    // P.SPR and P.PAL were made from the same picture without the added chunk, so equal bytes mean
    // that it had no effect.
    EXPECT_EQ(slurp(dir / "N.SPR"), slurp(dir / "P.SPR")) << name;
    EXPECT_EQ(slurp(dir / "N.PAL"), slurp(dir / "P.PAL")) << name;
  }
}

TEST_F(ToolFiles, ToSprRefusesAPictureTheIntroCannotDrawAndFitsItWhenAsked) {
  struct Case {
    const char* picture;
    std::string fitted;  // what --fit makes of it, as to-spr says
  };
  // One scale serves both directions and the result is rounded to the nearest pixel: 290 * 420 /
  // 421 is 289.3, giving 289, and 420 * 290 / 291 is 418.6, giving 419. For 600 x 200 the scale is
  // 0.7, giving 420 x 140.
  const Case cases[] = {
      {"wide.png", "421 x 290 pixels fitted to 420 x 289 pixels"},
      {"tall.png", "420 x 291 pixels fitted to 419 x 290 pixels"},
      {"long.png", "600 x 200 pixels fitted to 420 x 140 pixels"},
  };
  for (const Case& c : cases) {
    const std::string name = c.picture;
    const Finished refused = run(dir, tool("taluko-sprite") + " to-spr " + name + " o.spr o.pal");
    EXPECT_EQ(refused.status, 1) << name;
    // The refusal names both the limit and the option that gets round it.
    EXPECT_NE(refused.errors.find("where at most 420 x 290 pixels fit (--fit scales it down)"), std::string::npos)
        << refused.errors;
    EXPECT_FALSE(fs::exists(dir / "o.spr")) << name;
    const Finished fitted = run(dir, tool("taluko-sprite") + " to-spr --fit " + name + " o.spr o.pal");
    EXPECT_EQ(fitted.status, 0) << name << ": " << fitted.errors;
    EXPECT_NE(fitted.said.find(c.fitted), std::string::npos) << fitted.said;
    // The next picture's refusal is checked by o.spr not being there, so this one's has to go.
    fs::remove(dir / "o.spr");
    fs::remove(dir / "o.pal");
  }
}

TEST_F(ToolFiles, SpriteNamesMatchExistingFilesRegardlessOfCase) {
  fs::create_directories(dir / "demo");
  fs::rename(dir / "P.SPR", dir / "demo" / "DORAVIN.SPR");
  fs::rename(dir / "P.PAL", dir / "demo" / "DORAVIN.PAL");
  // The files on disk have names in capitals; the command spells them in small and in mixed
  // letters.
  const Finished read = run(dir, tool("taluko-sprite") + " from-spr demo/doravin.spr demo/Doravin.Pal o.png");
  EXPECT_EQ(read.status, 0) << read.errors;
  picture(dir / "other.png", 24, 8);
  // Taken before the second run, to show afterwards that the existing file's contents were
  // replaced.
  const std::string before = slurp(dir / "demo" / "DORAVIN.SPR");
  const Finished written = run(dir, tool("taluko-sprite") + " to-spr other.png demo/doravin.spr demo/doravin.pal");
  EXPECT_EQ(written.status, 0) << written.errors;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir / "demo")) names.push_back(e.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  // Two names and no more: writing to doravin.spr must reuse DORAVIN.SPR instead of making a
  // second file beside it.
  EXPECT_EQ(names, (std::vector<std::string>{"DORAVIN.PAL", "DORAVIN.SPR"}));
  EXPECT_NE(slurp(dir / "demo" / "DORAVIN.SPR"), before) << "the picture the demo shows is the new one";
}

TEST_F(ToolFiles, TwoOutputsThatAreOneFileAreRefusedWithStatus2) {
  // The link's target is relative to the link's own folder, so link.pal and P.PAL are one file
  // under two names.
  fs::create_symlink("P.PAL", dir / "link.pal");
  struct Case {
    std::string command;
  };
  // One file is named twice in several ways: by the same spelling, with ./ in front, through a
  // link, and in other letter case. same.x does not exist yet, so the names themselves have to be
  // compared. make-picture's second name is one of the files it writes into its folder by itself.
  const Case cases[] = {
      {tool("taluko-sprite") + " to-spr small.png same.x same.x"},
      {tool("taluko-sprite") + " to-spr small.png same.x ./same.x"},
      {tool("taluko-sprite") + " to-spr small.png P.PAL link.pal"},
      {tool("taluko-sprite") + " to-spr small.png p.pal P.PAL"},
      {tool("taluko-headless") + " --keys xx --trace same.x --record same.x"},
      {tool("taluko-headless") + " --keys 'xx{shot same.x}' --trace ./same.x"},
      {tool("make-picture") + " folder --preview folder/QEL.PAL"},
      {tool("make-picture") + " folder --preview folder/qel.pal"},  // a name the demo takes for QEL.PAL
      {tool("make-picture") + " folder --preview ./folder/Doravin.Spr"},
      {tool("make-fonts") + " --text-font same.x --english same.x"},
      {tool("make-fonts") + " --english same.x --hangul ./same.x"},
      {tool("make-fonts") + " --text-font P.PAL --hangul link.pal"},
  };
  const std::string pal = slurp(dir / "P.PAL");
  for (const Case& c : cases) {
    const Finished r = run(dir, c.command);
    // The clash has to be found before anything is written: same.x is not made, P.PAL keeps its
    // bytes and, after the loop, the folder for make-picture is still empty.
    EXPECT_EQ(r.status, 2) << c.command << ": " << r.errors;
    EXPECT_FALSE(fs::exists(dir / "same.x")) << c.command;
    EXPECT_EQ(slurp(dir / "P.PAL"), pal) << c.command;
  }
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

TEST_F(ToolFiles, ADanglingLinkAsAnOutputStaysAndItsFileIsMade) {
  struct Case {
    std::string command;  // writing OUT
  };
  const Case cases[] = {
      {tool("taluko-text") + " --out OUT hello"},
      {tool("taluko-sprite") + " from-spr P.SPR P.PAL OUT"},
  };
  for (const Case& c : cases) {
    // made.png does not exist yet, so the link points at nothing until the tool writes through it.
    fs::create_symlink("made.png", dir / "dangling.png");
    std::string command = c.command;
    command.replace(command.find("OUT"), 3, "dangling.png");
    const Finished r = run(dir, command);
    EXPECT_EQ(r.status, 0) << command << ": " << r.errors;
    // A tool that wrote a new file and renamed it over the name given would replace the link, and
    // this check would fail.
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.png")) << command;
    // Bytes 1 to 3 of a PNG are the letters of its name, after a first byte that is no letter.
    EXPECT_EQ(slurp(dir / "made.png").substr(1, 3), "PNG") << command;
    // The link goes too, since the next case makes it again and an existing name would be an
    // error.
    fs::remove(dir / "dangling.png");
    fs::remove(dir / "made.png");
  }
}

TEST_F(ToolFiles, MakePictureNeedsItsFolderAndAFailureLeavesEveryOldFile) {
  EXPECT_EQ(run(dir, tool("make-picture")).status, 2) << "no folder: the bundled data is not a default";
  for (const char* name : {"DORAVIN.SPR", "DORAVIN.PAL", "QEL.PAL"}) put(dir / "folder" / name, "old");
  // The preview is given a directory as its file, which cannot be written, while the three data
  // files could be. They must keep their old bytes all the same.
  const Finished r = run(dir, tool("make-picture") + " folder --preview folder");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.errors.find("cannot write folder: Is a directory"), std::string::npos) << r.errors;
  for (const char* name : {"DORAVIN.SPR", "DORAVIN.PAL", "QEL.PAL"}) EXPECT_EQ(slurp(dir / "folder" / name), "old") << name;
  // Three entries are the three old files, so no half-written or temporary file stays among them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "folder"), fs::directory_iterator()), 3);
}

// Under a small `ulimit -v` every program ends with status 0 or 1 (saying
// "out of memory"), never by an abort, and leaves the old files; 127 is the
// shell's, for a program the system could not even load.
TEST_F(ToolFiles, OutOfMemoryIsStatus1AndLeavesTheOldFiles) {
  if (testsupport::kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than these limits";
  // Puts the fonts, palettes, picture and surface into the folder the commands run in, where
  // taluko-text is told to look by --data.
  testsupport::copyData(dir, {"QEL.PAL", "DORAVIN.PAL", "DORAVIN.SPR", "HANGUL.FNT", "ENGLISH.FNT", "3D.DAT"});
  // The commands are placed between double quotes further down, so they may hold single quotes but
  // no double ones.
  const std::string commands[] = {
      tool("taluko-sprite") + " to-spr --fit long.png O.SPR O.PAL",
      tool("taluko-sprite") + " from-spr P.SPR P.PAL o.png",
      tool("make-picture") + " folder",
      tool("make-fonts") + " --english o.fnt",
      tool("taluko-text") + " --data . --out o.png hello",
      tool("taluko-surface") + " vase -o o.dat",
      tool("taluko-headless") + " --keys 'xx45\\r{shot o.png}x0\\r' --record o.gif",
  };
  for (const char* name : {"O.SPR", "O.PAL", "o.png", "o.fnt", "o.dat", "o.gif"}) put(dir / name, "old");
  for (const std::string& command : commands) {
    for (int megabytes : {7, 12, 20}) {
      // ulimit counts in kilobytes, so 7 MB is 7168. It is set in an inner shell that then becomes
      // the tool, which leaves timeout outside the limit.
      const Finished r = run(dir, "sh -c \"ulimit -v " + std::to_string(megabytes * 1024) + "; exec " + command + "\"");
      EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 127) << megabytes << " MB: " << command << ": " << r.status;
      if (r.status == 1) {
        // Without its first letter the text matches both "Out of memory" and "out of memory".
        EXPECT_NE(r.errors.find("ut of memory"), std::string::npos) << megabytes << " MB: " << command << ": " << r.errors;
      }
      for (const char* name : {"O.SPR", "O.PAL", "o.png", "o.fnt", "o.dat", "o.gif"}) {
        // A run that succeeds under the limit has rightly replaced its output. After any other
        // status, 127 included, all six files must still be old.
        if (r.status != 0) {
          EXPECT_EQ(slurp(dir / name), "old") << megabytes << " MB: " << command << ": " << name;
        }
        // Set back for the next run, as a success may have changed it.
        put(dir / name, "old");
      }
    }
  }
}

// make-fonts' files are a set: one that cannot be written (said before the
// work) replaces none of the others.
TEST_F(ToolFiles, MakeFontsReplacesNoneOfItsFilesWhenOneCannotBeWritten) {
  put(dir / "a.fnt", "old");
  put(dir / "t.inc", "old");
  // The file that cannot be written is named last, after two that could be, so replacing them one
  // by one in that order would be noticed.
  const Finished r = run(dir, tool("make-fonts") + " --english a.fnt --text-font t.inc --hangul missing/h.fnt");
  EXPECT_EQ(r.status, 1);
  // This is all of standard error: one line, naming the output as it was given.
  EXPECT_EQ(r.errors, "make-fonts: cannot write missing/h.fnt: No such file or directory\n");
  EXPECT_EQ(slurp(dir / "a.fnt"), "old");
  EXPECT_EQ(slurp(dir / "t.inc"), "old");
}

}  // namespace
