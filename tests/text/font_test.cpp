/*
 * Checks what the font loaders leave in the two glyph stores, and what they report when a font is
 * short, long, missing, a directory or unreadable. The font tests put files into the temporary
 * working directory, load them by name and read the stores back through hangulGlyphWord and
 * englishGlyphByte. Warnings go to standard error, which is captured around the load. The last
 * test loads no font and reads the composition tables that the fixture filled.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/error.h"
#include "text_fixture.h"

namespace {

using texttest::TextTest;

// The step of 7 is odd, so the values (3, 10, 17, 24 and so on) repeat only after 256 bytes and
// neighbours differ: a shifted or swapped byte shows up.
std::string patternBytes(size_t count) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return bytes;
}

TEST_F(TextTest, HangulRowsBecomeBigEndianWords) {
  // 360 glyphs of 16 rows of two bytes make 11520 bytes, which fill words 0 to 5759.
  std::string bytes = patternBytes(11520);
  bytes[0] = '\x80';
  bytes[1] = '\x01';
  machine.writeFile("HANGUL.FNT", bytes);
  text::loadHangulFont("HANGUL.FNT");
  EXPECT_EQ(text::hangulGlyphWord(0), -32767);  // 8001h: leftmost and rightmost pixels
  // Words 2560 and 3968 are the first rows of glyphs 160 and 248, where the vowels and the finals
  // begin. Word 1 comes from bytes 2 and 3, which are 17 and 24, giving 17 * 256 + 24 = 4376.
  for (int k : {1, 2559, 2560, 3968, 5759}) {
    const int expected = static_cast<uint8_t>(bytes[2 * k]) * 256 + static_cast<uint8_t>(bytes[2 * k + 1]);
    EXPECT_EQ(static_cast<uint16_t>(text::hangulGlyphWord(k)), expected) << "word " << k;
  }
  EXPECT_EQ(text::hangulGlyphWord(5760), 0);  // the spare word, past the 360 glyphs
}

TEST_F(TextTest, ByteAfterTheGlyphsLandsInTheSpareWordOnly) {
  std::string bytes(11520, '\0');
  // Byte 11520 becomes the high half of word 5760. The two bytes after it are dropped, so the low
  // half stays 0.
  bytes += "\x5A\x77\x66";
  machine.writeFile("HANGUL.FNT", bytes);
  text::loadHangulFont("HANGUL.FNT");
  EXPECT_EQ(text::hangulGlyphWord(5760), 0x5A00);
  for (int k = 0; k < 5760; ++k) ASSERT_EQ(text::hangulGlyphWord(k), 0) << "word " << k;
}

TEST_F(TextTest, ShortEnglishFontLeavesTheRestBlank) {
  const std::string bytes = patternBytes(100);
  machine.writeFile("ENGLISH.FNT", bytes);
  text::loadEnglishFont("ENGLISH.FNT");
  for (int i = 0; i < 100; ++i) ASSERT_EQ(text::englishGlyphByte(i), static_cast<uint8_t>(bytes[i])) << i;
  // Glyph 6 keeps rows 0..3 (bytes 96..99); everything after is blank.
  for (int i = 100; i < 4097; ++i) ASSERT_EQ(text::englishGlyphByte(i), 0) << i;
}

TEST_F(TextTest, EnglishFontFillsItsBytesUnchanged) {
  // The loop below reads 4097 bytes: 256 glyphs of 16 rows and one byte more. Byte 4096 of the
  // pattern is 3, not 0, so a last byte left blank would be noticed.
  const std::string bytes = patternBytes(5000);
  machine.writeFile("ENGLISH.FNT", bytes);
  text::loadEnglishFont("ENGLISH.FNT");
  for (int i = 0; i < 4097; ++i) ASSERT_EQ(text::englishGlyphByte(i), static_cast<uint8_t>(bytes[i])) << i;
}

TEST_F(TextTest, LoaderClosesTheFileOpenOnNumberOne) {
  machine.writeFile("OTHER.TXT", "1,2,3\r\n");
  machine.writeFile("ENGLISH.FNT", std::string(4096, '\x3C'));
  // The loader uses file number 1 itself, so a file left open there must neither make the load
  // fail nor still be open after it.
  platform::openFile("OTHER.TXT", 'I', 1);
  EXPECT_EQ(testsupport::errorOf([] { text::loadEnglishFont("ENGLISH.FNT"); }), "");
  EXPECT_EQ(text::englishGlyphByte(4095), 0x3C);
  // Left closed: number 1 is free again.
  EXPECT_EQ(testsupport::errorOf([] { platform::readFileNumber(1); }), platform::kBadFileNumber);
}

TEST_F(TextTest, MissingFontIsNotCreatedAndWarnsOnce) {
  // A fully inked font goes in first, so the zeros checked at the end show that a failed load
  // clears the old glyphs instead of keeping them.
  machine.writeFile("HANGUL.FNT", std::string(11520, '\xFF'));
  text::loadHangulFont("HANGUL.FNT");
  std::filesystem::remove("HANGUL.FNT");

  testing::internal::CaptureStderr();
  text::loadHangulFont("HANGUL.FNT");
  const std::string warning = testing::internal::GetCapturedStderr();

  EXPECT_FALSE(std::filesystem::exists("HANGUL.FNT"));
  // Neither spelling may appear: looking for a font must not leave an empty file behind.
  EXPECT_FALSE(std::filesystem::exists("hangul.fnt"));
  EXPECT_NE(warning.find("HANGUL.FNT"), std::string::npos) << warning;
  EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << warning;
  for (int k = 0; k < 5761; ++k) ASSERT_EQ(text::hangulGlyphWord(k), 0) << "word " << k;
  EXPECT_EQ(testsupport::errorOf([] { platform::readFileNumber(1); }), platform::kBadFileNumber);
}

// The fonts are found as the machine finds every file: a directory never
// hides a font, whatever the order the folder lists them in.
TEST_F(TextTest, FontFileNamesAreFoundWhateverTheirCaseAndNoDirectoryHidesThem) {
  machine.writeFile("english.fnt", std::string(4096, '\x11'));
  testing::internal::CaptureStderr();
  text::loadEnglishFont("ENGLISH.FNT");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(text::englishGlyphByte(0), 0x11);

  std::filesystem::remove("english.fnt");
  // 22h differs from the 11h loaded before, so a load that kept the old bytes would be noticed.
  // The exact name will belong to a directory, and the search has to go on to the file whose case
  // differs.
  machine.writeFile("English.fnt", std::string(4096, '\x22'));
  std::filesystem::create_directory("ENGLISh.fnt");
  std::filesystem::create_directory("ENGLISH.FNT");
  testing::internal::CaptureStderr();
  text::loadEnglishFont("ENGLISH.FNT");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(text::englishGlyphByte(0), 0x22);

  // A directory with the name as it is, and nothing else: it says so.
  std::filesystem::remove("English.fnt");
  testing::internal::CaptureStderr();
  text::loadEnglishFont("ENGLISH.FNT");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: font file ENGLISH.FNT is a directory; its glyphs stay blank\n");
}

// Whatever keeps a font from being read is said, and the run goes on.
TEST_F(TextTest, AFontThatCannotBeReadIsNamedWithItsReason) {
  // A link to itself cannot be resolved and brings the system's own reason, while the link to
  // /dev/null leads to something that exists but is a device.
  std::filesystem::create_symlink("LOOP.FNT", "LOOP.FNT");
  std::filesystem::create_symlink("/dev/null", "DEVICE.FNT");
  const struct {
    const char* name;
    const char* said;
  } cases[] = {
      {"LOOP.FNT", "cannot be read: Too many levels of symbolic links"},
      {"DEVICE.FNT", "is not a regular file"},
      {"NONE.FNT", "not found"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    text::loadEnglishFont(c.name);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "warning: font file " + std::string(c.name) + " " + c.said + "; its glyphs stay blank\n");
  }
}

// Table 0 turns field codes into glyph indices: entry 2 of row 0 and entry 3 of row 1 are both 1,
// as 8861h needs for its initial 2 and vowel 3. The values 19, 21 and 27 are the last indices in
// sets of 20, 22 and 28 glyphs. In row 2, code 18 gives 0 and code 19 gives 17, so codes and
// indices do not keep a fixed distance.
TEST_F(TextTest, CompositionTablesReadRowByRow) {
  struct Case {
    int table, row, entry, value;
  } cases[] = {
      {0, 0, 1, 0},  {0, 0, 2, 1},  {0, 0, 20, 19}, {0, 1, 2, 0},  {0, 1, 3, 1},  {0, 1, 29, 21},
      {0, 2, 18, 0}, {0, 2, 19, 17}, {0, 2, 29, 27}, {1, 0, 16, 0}, {1, 1, 1, 2},  {1, 1, 19, 3},
      {2, 0, 21, 1}, {2, 1, 15, 4}, {2, 2, 21, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::compositionEntry(c.table, c.row, c.entry), c.value)
        << "table " << c.table << " row " << c.row << " entry " << c.entry;
  }
}

}  // namespace
