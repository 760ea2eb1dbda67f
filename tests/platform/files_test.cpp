// The numbered files and memory images: the text readers' item and field
// rules, read in pieces over files of any size; names, modes and their
// errors; files that are not regular; writes reaching the disk.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "platform/error.h"
#include "platform/files.h"
#include "support/machine.h"

namespace {

using platform::closeFile;
using platform::fileLength;
using platform::openFile;
using platform::readField;
using platform::readFileNumber;
using platform::readNumbers;
using testsupport::errorOf;

class FilesTest : public ::testing::Test {
 protected:
  FilesTest() { machine.useTempDir(); }
  testsupport::Machine machine;
};

std::vector<std::string> entriesOfWorkingDir() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// ---- number items --------------------------------------------------------

struct NumbersCase {
  std::string text;
  std::vector<int16_t> expected;
};

// Every item is read the same from a text in memory and from a file.
const std::vector<NumbersCase>& numberCases() {
  static const std::vector<NumbersCase> cases = {
      {"1,2,3", {1, 2, 3}},
      {"  4 5\r\n6\n7\r8", {4, 5, 6, 7, 8}},
      {"1 , 2", {1, 2}},
      {"1,,2", {1, 0, 2}},
      {",5", {0, 5}},
      {"2.5 3.5 -2.5 0.5 1.5 -0.5", {2, 4, -2, 0, 2, 0}},
      {"2.51 -3.49 .5 7.", {3, -3, 0, 7}},
      {"1E2 1.5D1 -3e-1 +7 2e+1", {100, 15, 0, 7, 20}},
      {"12abc x -", {12, 0, 0}},
      {"1E 5e", {1, 5}},
      {"32767 -32768 32767.4 -32768.5 1E-400", {32767, -32768, 32767, -32768, 0}},
      {"5\x1A" "6", {5}},
      {"0000000005 -0 +12,-7 1-2 3.0 007\t8", {5, 0, 12, -7, 1, 3, 7, 8}},
      {"9 \t ,\t8\r\r\n7 \r\n\n6\n\r5,\r\n4", {9, 8, 7, 6, 5, 4}},
      {"+5-5 -+5 +-5 5. 5.e1", {5, 0, 0, 5, 50}},
  };
  return cases;
}

TEST(ReadNumbers, ItemsSeparatorsAndRounding) {
  for (const auto& c : numberCases()) {
    EXPECT_EQ(readNumbers(c.text, c.expected.size()), c.expected) << c.text;
  }
}

struct NumbersErrorCase {
  std::string text;
  size_t count;
  std::string message;
};

const std::vector<NumbersErrorCase>& numberErrorCases() {
  static const std::vector<NumbersErrorCase> cases = {
      {"32767.5", 1, platform::kOverflow},
      {"-32769", 1, platform::kOverflow},
      {"123456789", 1, platform::kOverflow},
      {"-0000032769", 1, platform::kOverflow},
      {"1E400", 1, platform::kOverflow},
      {std::string(400, '9'), 1, platform::kOverflow},
      {"", 1, platform::kInputPastEnd},
      {"  \r\n \t", 1, platform::kInputPastEnd},
      {"1,2", 3, platform::kInputPastEnd},
      {"1,", 2, platform::kInputPastEnd},
      {"5\x1A" "6", 2, platform::kInputPastEnd},
      {"7 , 8 ,", 3, platform::kInputPastEnd},
      {"-32769.0", 1, platform::kOverflow},
      {"999999999", 1, platform::kOverflow},
      {"1,-1234567890", 2, platform::kOverflow},
      {"\x1A" "5", 1, platform::kInputPastEnd},
  };
  return cases;
}

TEST(ReadNumbers, OverflowAndPastEnd) {
  for (const auto& c : numberErrorCases()) {
    EXPECT_EQ(errorOf([&] { readNumbers(c.text, c.count); }), c.message) << c.text;
  }
}

TEST_F(FilesTest, ReadFileNumberFollowsTheSameItemRules) {
  for (const auto& c : numberCases()) {
    machine.writeFile("3D.DAT", c.text);
    openFile("3D.DAT", 'I', 1);
    std::vector<int16_t> read;
    for (size_t i = 0; i < c.expected.size(); ++i) read.push_back(readFileNumber(1));
    EXPECT_EQ(read, c.expected) << c.text;
    closeFile(1);
  }
  for (const auto& c : numberErrorCases()) {
    machine.writeFile("3D.DAT", c.text);
    openFile("3D.DAT", 'I', 1);
    EXPECT_EQ(errorOf([&] {
                for (size_t i = 0; i < c.count; ++i) readFileNumber(1);
              }),
              c.message)
        << c.text;
    closeFile(1);
  }
}

// Many items at once are the items one at a time; an error keeps the ones
// before it and leaves the rest of the target alone.
TEST_F(FilesTest, ReadFileNumbersReadsAsManyCallsWould) {
  for (const auto& c : numberCases()) {
    machine.writeFile("3D.DAT", c.text);
    openFile("3D.DAT", 'I', 1);
    std::vector<int16_t> read(c.expected.size());
    platform::readFileNumbers(1, read);
    EXPECT_EQ(read, c.expected) << c.text;
    closeFile(1);
  }
  machine.writeFile("3D.DAT", "1,2 3\r\n40000,5");
  openFile("3D.DAT", 'I', 1);
  std::vector<int16_t> read(6, -1);
  EXPECT_EQ(errorOf([&] { platform::readFileNumbers(1, read); }), platform::kOverflow);
  EXPECT_EQ(read, (std::vector<int16_t>{1, 2, 3, -1, -1, -1}));
  std::vector<int16_t> rest(2, -1);
  EXPECT_EQ(errorOf([&] { platform::readFileNumbers(1, rest); }), platform::kInputPastEnd);
  EXPECT_EQ(rest, (std::vector<int16_t>{5, -1}));
  EXPECT_EQ(errorOf([&] { platform::readFileNumbers(2, rest); }), platform::kBadFileNumber);
}

// An item that overflows is still read past, with its separator: the next
// read, number or field, starts after it.
TEST_F(FilesTest, ReadFileNumberMovesPastItsSeparatorAlsoOnOverflow) {
  machine.writeFile("3D.DAT", "40000 ,  7\r\n  next, -1E9\r\nlast\r\n");
  openFile("3D.DAT", 'I', 1);
  EXPECT_EQ(errorOf([] { readFileNumber(1); }), platform::kOverflow);
  EXPECT_EQ(readFileNumber(1), 7);
  EXPECT_EQ(readField(1), "next");
  EXPECT_EQ(errorOf([] { readFileNumber(1); }), platform::kOverflow);
  EXPECT_EQ(readField(1), "last");
  EXPECT_EQ(errorOf([] { readField(1); }), platform::kInputPastEnd);
}

// Items that end, or whose separator ends, at or about the edge of the
// window of 128 KiB, and at the 1Ah that ends the text: read as one text.
TEST_F(FilesTest, ReadFileNumberAcrossTheWindowsEdge) {
  constexpr size_t kWindow = 128 * 1024;
  struct Tail {
    std::string text;
    size_t items;
  };
  const Tail tails[] = {{"12\r\n34", 2}, {"12 ,34", 2}, {"12\r34", 2}, {"123\n4", 2}, {"-9  \r\n5", 2}, {"1\x1A" "2", 1}};
  for (const Tail& tail : tails) {
    for (size_t before = 1; before <= 8; ++before) {
      // "1," items, blanks, then the tail from `before` bytes before the edge.
      const size_t items = (kWindow - 64) / 2;
      std::string text;
      for (size_t i = 0; i < items; ++i) text += "1,";
      text += std::string(kWindow - before - text.size(), ' ') + tail.text;
      machine.writeFile("EDGE.DAT", text);
      const std::vector<int16_t> expected = readNumbers(text, items + tail.items);
      openFile("EDGE.DAT", 'I', 1);
      std::vector<int16_t> read;
      for (size_t i = 0; i < expected.size(); ++i) read.push_back(readFileNumber(1));
      EXPECT_EQ(read, expected) << tail.text << ", " << before << " bytes before the edge";
      EXPECT_EQ(errorOf([] { readFileNumber(1); }), platform::kInputPastEnd) << tail.text << ", " << before;
      closeFile(1);
    }
  }
}

// ---- text fields ---------------------------------------------------------

struct FieldCase {
  std::string bytes;
  std::vector<std::string> fields;  // then "Input past end of file"
};

TEST_F(FilesTest, ReadFieldRules) {
  const std::string row(641, 'g');
  const FieldCase cases[] = {
      {std::string("\0QEL sprite data\x1B\r\n\0 2\r\n\0 1\r\n\0des\r\n", 35),
       {"QEL sprite data\x1B", " 2", " 1", "des"}},
      {"   abc  def\r\nx", {"abc  def", "x"}},
      {"a,b\nc\r\rd", {"a", "b", "c", "", "d"}},
      {"\"a, b\r\nc\" tail,next", {"a, b\r\nc", "next"}},
      {std::string("  \0  x", 6), {"  x"}},
      {std::string("a\0b\0", 4), {"ab"}},
      {std::string("\0\r\n", 3), {""}},
      {"ab\x1A" "cd", {"ab"}},
      {"x\r\n   ", {"x"}},
      {"\0" + row + "\r\n", {row}},
      {"", {}},
  };
  for (const auto& c : cases) {
    machine.writeFile("FIELDS.TXT", c.bytes);
    openFile("FIELDS.TXT", 'I', 1);
    for (const auto& expected : c.fields) EXPECT_EQ(readField(1), expected) << c.bytes;
    EXPECT_EQ(errorOf([] { readField(1); }), platform::kInputPastEnd) << c.bytes;
    closeFile(1);
  }
}

// The text readers go through a window of the file: what they read does not
// depend on where its pieces begin and end.
TEST_F(FilesTest, TextReadersReadLongFilesAsOneText) {
  std::mt19937 random(14);
  const char* separators[] = {",", " ", "\r\n", "\n", "  ,", "\t", ", "};
  std::string numbers;
  size_t count = 0;
  while (numbers.size() < 600 * 1024) {
    numbers += std::to_string(static_cast<int>(random() % 65536) - 32768);
    numbers += separators[random() % std::size(separators)];
    ++count;
  }
  // A long run of blanks and line ends before an item is skipped as a whole.
  numbers += std::string(300 * 1024, ' ') + "\r\n" + std::string(200 * 1024, '\n') + "-7";
  ++count;
  machine.writeFile("3D.DAT", numbers);
  const std::vector<int16_t> expected = readNumbers(numbers, count);
  openFile("3D.DAT", 'I', 1);
  std::vector<int16_t> read;
  for (size_t i = 0; i < count; ++i) read.push_back(readFileNumber(1));
  EXPECT_EQ(read, expected);
  EXPECT_EQ(errorOf([] { readFileNumber(1); }), platform::kInputPastEnd);
  closeFile(1);

  std::string fields;
  std::vector<std::string> rows;
  for (int i = 0; i < 400; ++i) {
    rows.push_back(std::string(1 + random() % 3000, static_cast<char>('c' + i % 16)));
    fields += std::string(1, '\0') + rows.back() + "\r\n";
  }
  machine.writeFile("SPRITE.TXT", fields);
  openFile("SPRITE.TXT", 'I', 1);
  for (const std::string& row : rows) ASSERT_EQ(readField(1), row);
  EXPECT_EQ(errorOf([] { readField(1); }), platform::kInputPastEnd);
}

// Memory stays small whatever the file: an item or field longer than 64 KiB
// is cut there, and the rest is read as the next one.
TEST_F(FilesTest, ItemsLongerThan64KiBAreCut) {
  constexpr size_t kLongest = 64 * 1024;
  machine.writeFile("LONG.TXT", std::string(kLongest + 10, 'x') + "\r\ny");
  openFile("LONG.TXT", 'I', 1);
  EXPECT_EQ(readField(1), std::string(kLongest, 'x'));
  EXPECT_EQ(readField(1), std::string(10, 'x'));
  EXPECT_EQ(readField(1), "y");
  closeFile(1);

  machine.writeFile("LONG.DAT", std::string(kLongest, '0') + "12 3");
  openFile("LONG.DAT", 'I', 1);
  EXPECT_EQ(readFileNumber(1), 0);
  EXPECT_EQ(readFileNumber(1), 12);
  EXPECT_EQ(readFileNumber(1), 3);
}

// A FIFO that nobody reads, written to, is a file that cannot be created
// ("Bad file name"), found out at once instead of waiting for a reader.
TEST_F(FilesTest, AFifoNobodyReadsIsNotWaitedOnForWriting) {
  ASSERT_EQ(mkfifo("FIFO.DAT", 0600), 0);
  EXPECT_EQ(errorOf([&] { openFile("FIFO.DAT", 'O', 1); }), platform::kBadFileName);
  const std::array<int16_t, 4> array{};
  EXPECT_EQ(errorOf([&] { platform::saveMemoryImage("FIFO.DAT", array, 0, 8); }), platform::kBadFileName);
}

// A FIFO, a device or a socket in place of a data file, or a link to one, is
// not found; none of them is waited on.
TEST_F(FilesTest, OnlyRegularFilesAreRead) {
  ASSERT_EQ(mkfifo("FIFO.DAT", 0600), 0);
  std::filesystem::create_symlink("FIFO.DAT", "TOFIFO.DAT");
  std::filesystem::create_symlink("/dev/zero", "ZERO.DAT");
  std::filesystem::create_symlink("MISSING.DAT", "DANGLING.DAT");
  for (const char* name : {"FIFO.DAT", "TOFIFO.DAT", "ZERO.DAT", "DANGLING.DAT"}) {
    EXPECT_EQ(errorOf([&] { openFile(name, 'I', 1); }), platform::kFileNotFound) << name;
    EXPECT_EQ(errorOf([&] { openFile(name, 'B', 1); }), platform::kFileNotFound) << name;
    std::array<int16_t, 4> array{};
    EXPECT_EQ(errorOf([&] { platform::loadMemoryImage(name, array, 0); }), platform::kFileNotFound) << name;
  }
  EXPECT_EQ(platform::freeFileNumber(), 1);
  // A link to a regular file reads as the file.
  machine.writeFile("REAL.DAT", "5");
  std::filesystem::create_symlink("REAL.DAT", "LINK.DAT");
  openFile("LINK.DAT", 'I', 1);
  EXPECT_EQ(readFileNumber(1), 5);
}

TEST_F(FilesTest, AFileLongerThan2GiBHasTheLargest32BitLength) {
  machine.writeFile("HUGE.DAT", "1,2");
  std::filesystem::resize_file("HUGE.DAT", int64_t{3} << 30);  // sparse
  openFile("HUGE.DAT", 'I', 1);
  EXPECT_EQ(fileLength(1), 2147483647);
  EXPECT_EQ(readFileNumber(1), 1);
  std::array<uint8_t, 4> block{9, 9, 9, 9};
  platform::readFileBlock(1, 2147483647, block);
  EXPECT_EQ(block, (std::array<uint8_t, 4>{}));
}

// ---- opening, names, modes -----------------------------------------------

TEST_F(FilesTest, NamesMatchIgnoringCaseAndNewNamesKeepTheirCase) {
  machine.writeFile("Hello.Txt", "old");
  EXPECT_TRUE(platform::fileExists("HELLO.TXT"));
  EXPECT_FALSE(platform::fileExists("HELLO.TX"));
  EXPECT_FALSE(platform::fileExists("a/b"));

  openFile("hello.TXT", 'O', 2);
  platform::writeLine(2, "new");
  closeFile(2);
  openFile("New.Dat", 'O', 3);
  closeFile(3);

  EXPECT_EQ(entriesOfWorkingDir(), (std::vector<std::string>{"Hello.Txt", "New.Dat"}));
  EXPECT_EQ(machine.readFile("Hello.Txt"), "new\r\n");
}

// The name as it is wins; otherwise the first entry in byte order that matches
// ignoring case; a directory never matches, not even as the name as it is.
TEST_F(FilesTest, AnExactNameWinsThenTheFirstInByteOrderAndNeverADirectory) {
  machine.writeFile("data.txt", "1");
  machine.writeFile("DATA.TXT", "2");
  machine.writeFile("Data.txt", "3");
  std::filesystem::create_directory("dir.dat");
  machine.writeFile("DIR.DAT", "4");
  const std::pair<const char*, int16_t> cases[] = {
      {"data.txt", 1}, {"DATA.TXT", 2}, {"Data.txt", 3}, {"dAtA.txt", 2}, {"dir.dat", 4}, {"Dir.Dat", 4},
  };
  for (const auto& [name, value] : cases) {
    SCOPED_TRACE(name);
    openFile(name, 'I', 1);
    EXPECT_EQ(readFileNumber(1), value);
    closeFile(1);
  }
}

// Each open reads the file as it is then: rewritten shorter in place, put
// back by a rename, or replaced by a directory with another case of the name
// beside it. A shorter file after a longer one ends where it ends, with
// nothing left over from the text read before.
TEST_F(FilesTest, AReopenedFileReadsAsItIsNow) {
  std::string longText;
  for (int i = 0; i < 500; ++i) longText += std::to_string(i) + ",";
  machine.writeFile("SURFACE.DAT", longText);
  openFile("SURFACE.DAT", 'I', 1);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(readFileNumber(1), i);
  closeFile(1);

  machine.writeFile("SURFACE.DAT", "7");
  openFile("SURFACE.DAT", 'I', 1);
  EXPECT_EQ(readFileNumber(1), 7);
  EXPECT_EQ(errorOf([] { readFileNumber(1); }), platform::kInputPastEnd);
  closeFile(1);

  machine.writeFile("NEXT.DAT", "8,9");
  std::filesystem::rename("NEXT.DAT", "SURFACE.DAT");
  openFile("SURFACE.DAT", 'I', 1);
  EXPECT_EQ(readFileNumber(1), 8);
  EXPECT_EQ(fileLength(1), 3);
  closeFile(1);

  std::filesystem::remove("SURFACE.DAT");
  std::filesystem::create_directory("SURFACE.DAT");
  machine.writeFile("surface.dat", "6");
  openFile("SURFACE.DAT", 'I', 1);
  EXPECT_EQ(readFileNumber(1), 6);
  closeFile(1);
  std::filesystem::remove("surface.dat");
  EXPECT_EQ(errorOf([] { openFile("SURFACE.DAT", 'I', 1); }), platform::kFileNotFound);
}

TEST_F(FilesTest, BinaryModeCreatesOnlyOnWrite) {
  openFile("MISSING.BIN", 'B', 1);
  EXPECT_EQ(fileLength(1), 0);
  std::array<uint8_t, 3> block{9, 9, 9};
  platform::readFileBlock(1, 1, block);
  EXPECT_EQ(block, (std::array<uint8_t, 3>{0, 0, 0}));
  closeFile(1);
  EXPECT_FALSE(std::filesystem::exists("MISSING.BIN"));

  openFile("MISSING.BIN", 'B', 1);
  platform::writeLine(1, "ab");
  EXPECT_EQ(fileLength(1), 4);
  closeFile(1);
  EXPECT_EQ(machine.readFile("MISSING.BIN"), "ab\r\n");
}

// A binary file reads as what is on disk followed by what is still waiting
// to be written, for the text readers and readFileBlock alike.
TEST_F(FilesTest, BinaryFilesReadWhatWasWrittenToThem) {
  machine.writeFile("DATA.BIN", "1,");
  openFile("DATA.BIN", 'B', 1);
  EXPECT_EQ(readFileNumber(1), 1);
  EXPECT_EQ(errorOf([] { readFileNumber(1); }), platform::kInputPastEnd);
  platform::writeLine(1, "2");
  EXPECT_EQ(readFileNumber(1), 2);
  std::array<uint8_t, 5> block{};
  platform::readFileBlock(1, 1, block);
  EXPECT_EQ(std::string(block.begin(), block.end()), std::string("1,2\r\n"));
  platform::flushFile(1);
  platform::writeLine(1, "3");
  platform::readFileBlock(1, 4, block);
  EXPECT_EQ(std::string(block.begin(), block.end()), std::string("\r\n3\r\n"));
  EXPECT_EQ(readFileNumber(1), 3);
  closeFile(1);

  // Created by its first write, then read back.
  openFile("NEW.BIN", 'B', 1);
  platform::writeLine(1, "x");
  platform::flushFile(1);
  platform::writeLine(1, "y");
  EXPECT_EQ(readField(1), "x");
  EXPECT_EQ(readField(1), "y");
}

TEST_F(FilesTest, ReadFileBlockFillsPastTheEndWithZeros) {
  machine.writeFile("FONT.FNT", "ABCDE");
  openFile("font.fnt", 'B', 1);
  EXPECT_EQ(fileLength(1), 5);
  struct {
    int32_t position;
    std::array<uint8_t, 4> expected;
  } cases[] = {
      {1, {'A', 'B', 'C', 'D'}},
      {4, {'D', 'E', 0, 0}},
      {6, {0, 0, 0, 0}},
      {100000, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    std::array<uint8_t, 4> block{7, 7, 7, 7};
    platform::readFileBlock(1, c.position, block);
    EXPECT_EQ(block, c.expected) << c.position;
  }
}

TEST_F(FilesTest, WritesReachTheDiskOnFlushAndClose) {
  openFile("OUT.TXT", 'O', 1);
  platform::writeLine(1, std::string("\0 2", 3));
  platform::writeLine(1, "");
  EXPECT_EQ(fileLength(1), 7);
  platform::flushFile(1);
  EXPECT_EQ(machine.readFile("OUT.TXT"), std::string("\0 2\r\n\r\n", 7));
  platform::writeLine(1, "x");
  platform::closeAllFiles();
  EXPECT_EQ(machine.readFile("OUT.TXT"), std::string("\0 2\r\n\r\nx\r\n", 10));

  machine.writeFile("OUT.TXT", "long old contents");
  openFile("OUT.TXT", 'O', 1);
  closeFile(1);
  EXPECT_EQ(machine.readFile("OUT.TXT"), "");
}

TEST_F(FilesTest, OpenAndCloseAreTraced) {
  machine.writeFile("3D.DAT", "1");
  openFile("3d.dat", 'I', 1);
  closeFile(1);
  closeFile(1);
  EXPECT_EQ(machine.trace.str(), "0 open 3d.dat I 1\n0 close 1\n");
}

TEST_F(FilesTest, FileNumbersAndTheirErrors) {
  machine.writeFile("A.TXT", "1");
  openFile("A.TXT", 'I', 1);
  openFile("A.TXT", 'I', 2);
  EXPECT_EQ(platform::freeFileNumber(), 3);
  closeFile(1);
  EXPECT_EQ(platform::freeFileNumber(), 1);
  openFile("B.TXT", 'O', 3);

  const struct {
    const char* what;
    std::function<void()> f;
    std::string message;
  } cases[] = {
      {"open an open number", [] { openFile("A.TXT", 'I', 2); }, platform::kFileAlreadyOpen},
      {"number 0", [] { openFile("A.TXT", 'I', 0); }, platform::kBadFileNumber},
      {"number 256", [] { openFile("A.TXT", 'I', 256); }, platform::kBadFileNumber},
      {"path in name", [] { openFile("sub/A.TXT", 'I', 4); }, platform::kBadFileName},
      {"backslash in name", [] { openFile("C:\\A.TXT", 'I', 4); }, platform::kBadFileName},
      {"empty name", [] { openFile("", 'O', 4); }, platform::kBadFileName},
      {"missing input", [] { openFile("NONE.TXT", 'I', 4); }, platform::kFileNotFound},
      {"unknown mode", [] { openFile("A.TXT", 'R', 4); }, platform::kBadFileMode},
      {"read a closed number", [] { readFileNumber(1); }, platform::kBadFileNumber},
      {"field of a closed number", [] { readField(9); }, platform::kBadFileNumber},
      {"length of a closed number", [] { fileLength(9); }, platform::kBadFileNumber},
      {"write a closed number", [] { platform::writeLine(9, "x"); }, platform::kBadFileNumber},
      {"read an output file", [] { readFileNumber(3); }, platform::kBadFileMode},
      {"write an input file", [] { platform::writeLine(2, "x"); }, platform::kBadFileMode},
  };
  for (const auto& c : cases) EXPECT_EQ(errorOf(c.f), c.message) << c.what;
  EXPECT_FALSE(std::filesystem::exists("NONE.TXT"));
}

TEST_F(FilesTest, AFullDiskIsReportedWhenTheDataIsWritten) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::filesystem::create_symlink("/dev/full", "FULL.TXT");
  openFile("FULL.TXT", 'O', 1);
  platform::writeLine(1, "data");
  EXPECT_EQ(errorOf([] { platform::flushFile(1); }), platform::kDiskFull);
  EXPECT_EQ(errorOf([] { closeFile(1); }), platform::kDiskFull);
  EXPECT_EQ(errorOf([] { closeFile(1); }), "");
  const std::array<int16_t, 1> array{1};
  EXPECT_EQ(errorOf([&] { platform::saveMemoryImage("FULL.TXT", array, 0, 2); }), platform::kDiskFull);
}

// ---- memory images -------------------------------------------------------

TEST_F(FilesTest, MemoryImageRoundTrip) {
  const std::array<int16_t, 4> saved{0x0201, 0x0403, -1, 0x0605};
  platform::saveMemoryImage("PIC.SPR", saved, 1, 5);
  EXPECT_EQ(machine.readFile("PIC.SPR"), std::string("\xFD\x00\x00\x02\x00\x05\x00\x03\x04\xFF\xFF\x05", 12));

  std::array<int16_t, 4> loaded{0, 0, 0x7700, 0};
  platform::loadMemoryImage("pic.spr", loaded, 0);
  EXPECT_EQ(loaded, (std::array<int16_t, 4>{0x0403, -1, 0x7705, 0}));

  std::array<int16_t, 3> whole{};
  platform::saveMemoryImage("EMPTY.SPR", saved, 4, 0);
  platform::loadMemoryImage("EMPTY.SPR", whole, 3);
  EXPECT_EQ(whole, (std::array<int16_t, 3>{}));
}

TEST_F(FilesTest, MemoryImageErrorsLeaveTheArrayAlone) {
  machine.writeFile("SHORT.SPR", std::string("\xFD\x00\x00\x00\x00\x02", 6));
  machine.writeFile("TRUNC.SPR", std::string("\xFD\x00\x00\x00\x00\x04\x00\x01\x02\x03", 10));
  machine.writeFile("FOUR.SPR", std::string("\xFD\x00\x00\x00\x00\x04\x00\x01\x02\x03\x04", 11));
  machine.writeFile("ODD.SPR", std::string("\x00\x00\x00\x00\x00\x03\x00\x01\x02\x03", 10));
  std::array<int16_t, 2> array{5, 6};
  const struct {
    const char* name;
    size_t start;
    std::string message;
  } cases[] = {
      {"SHORT.SPR", 0, platform::kBadFileMode},
      {"TRUNC.SPR", 0, platform::kBadFileMode},
      {"FOUR.SPR", 1, platform::kSubscriptOutOfRange},
      {"FOUR.SPR", 3, platform::kSubscriptOutOfRange},
      {"ODD.SPR", 1, platform::kSubscriptOutOfRange},
      {"NONE.SPR", 0, platform::kFileNotFound},
      {"a/b.SPR", 0, platform::kBadFileName},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf([&] { platform::loadMemoryImage(c.name, array, c.start); }), c.message) << c.name;
    EXPECT_EQ(array, (std::array<int16_t, 2>{5, 6})) << c.name;
  }
  platform::loadMemoryImage("FOUR.SPR", array, 0);
  EXPECT_EQ(array, (std::array<int16_t, 2>{0x0201, 0x0403}));

  EXPECT_EQ(errorOf([&] { platform::saveMemoryImage("BIG.SPR", array, 1, 3); }), platform::kSubscriptOutOfRange);
  EXPECT_EQ(errorOf([&] { platform::saveMemoryImage("BIG.SPR", array, 3, 0); }), platform::kSubscriptOutOfRange);
  EXPECT_FALSE(std::filesystem::exists("BIG.SPR"));
}

// ---- the machine's disk ----------------------------------------------------

// Restores the disk of a machine given none when a test ends.
struct DiskTest : FilesTest {
  ~DiskTest() override { platform::useDisk(platform::Disk()); }
};

// A disk given as a folder stays on it, whatever the process's folder; its
// messages name it.
TEST_F(DiskTest, AFolderGivenIsWhereEveryFileIsFoundAndWritten) {
  std::filesystem::create_directory("data");
  machine.writeFile("data/qel.pal", "1,2,3\r\n");
  machine.writeFile("QEL.PAL", "7,8,9\r\n");  // in the process's folder: not the disk's
  platform::Disk disk;
  std::string error;
  ASSERT_TRUE(disk.open("data", error)) << error;
  const std::string folder = std::filesystem::canonical("data").string();
  EXPECT_EQ(disk.folderName(), folder);
  platform::useDisk(std::move(disk));
  openFile("QEL.PAL", 'I', 1);
  EXPECT_EQ(readFileNumber(1), 1);
  closeFile(1);
  openFile("OUT.TXT", 'O', 2);
  platform::writeLine(2, "x");
  closeFile(2);
  EXPECT_EQ(machine.readFile("data/OUT.TXT"), "x\r\n");
  EXPECT_EQ(platform::placeOnDisk("QEL.PAL"), "QEL.PAL (in " + folder + ")");
  try {
    openFile("NONE.DAT", 'I', 3);
    ADD_FAILURE() << "opened a file that is not there";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.detail(), "NONE.DAT (in " + folder + ")");
  }
  platform::Disk missing;
  EXPECT_FALSE(missing.open("nowhere", error));
  EXPECT_EQ(error, "No such file or directory");
}

// An entry stands for its name in any case, over the folder's own file; the
// program's writes change the entry and never the folder; a file open reads
// on as it was opened.
TEST_F(DiskTest, AnEntryInMemoryStandsForItsNameAndTakesItsWrites) {
  machine.writeFile("3D.DAT", "1,2\r\n");
  platform::Disk disk;
  disk.put("3d.dat", "5,6\r\n");
  platform::useDisk(std::move(disk));
  EXPECT_TRUE(platform::fileExists("3D.DAT"));
  openFile("3D.DAT", 'I', 1);
  platform::machineDisk().put("3D.DAT", "9,9\r\n");
  EXPECT_EQ(readFileNumber(1), 5);
  closeFile(1);
  openFile("3D.dat", 'I', 1);
  EXPECT_EQ(readFileNumber(1), 9);
  closeFile(1);

  openFile("3D.DAT", 'O', 2);
  platform::writeLine(2, "4");
  closeFile(2);
  EXPECT_EQ(*platform::machineDisk().entry("3D.DAT"), "4\r\n");
  openFile("3D.DAT", 'B', 3);
  platform::writeLine(3, "more");
  platform::flushFile(3);
  EXPECT_EQ(fileLength(3), 9);
  std::array<uint8_t, 4> read{};
  platform::readFileBlock(3, 4, read);
  EXPECT_EQ(std::string(read.begin(), read.end()), "more");
  closeFile(3);
  const std::array<int16_t, 2> image = {0x3231, 0x3433};
  platform::saveMemoryImage("3D.DAT", image, 0, 4);
  EXPECT_EQ(platform::machineDisk().entry("3D.DAT")->substr(7), "1234");
  EXPECT_EQ(machine.readFile("3D.DAT"), "1,2\r\n");  // the folder's own, untouched
}

}  // namespace
