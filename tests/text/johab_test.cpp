/*
 * Checks utf8ToJohab against glibc's iconv for each precomposed Hangul syllable, and against fixed
 * bytes for a few other texts. The function returns the converted bytes and reports through its
 * second argument how many characters became a question mark.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <string>

#include "platform/cp437.h"
#include "text_fixture.h"

namespace {

using texttest::TextTest;

// glibc's own UTF-8 to JOHAB conversion of one text.
std::string iconvJohab(const std::string& utf8) {
  iconv_t cd = iconv_open("JOHAB", "UTF-8");
  // A failure comes back as a text in angle brackets, which matches no two-byte syllable, so the
  // comparison fails and shows the reason.
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no JOHAB converter>";
  // Twice the input plus 8 leaves room to spare: a syllable shrinks from three bytes to two.
  std::string in = utf8, out(utf8.size() * 2 + 8, '\0');
  char* inPtr = in.data();
  char* outPtr = out.data();
  size_t inLeft = in.size(), outLeft = out.size();
  const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) return "<iconv error " + std::to_string(errno) + ">";
  out.resize(out.size() - outLeft);
  return out;
}

TEST_F(TextTest, EverySyllableMatchesGlibcJohab) {
  int mismatches = 0;
  for (char32_t c = 0xAC00; c <= 0xD7A3; ++c) {
    std::string utf8;
    platform::appendUtf8(utf8, c);
    int replaced = 0;
    const std::string ours = text::utf8ToJohab(utf8, replaced);
    const std::string theirs = iconvJohab(utf8);
    if (ours != theirs || replaced != 0) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": " << testing::PrintToString(ours)
                    << " vs iconv " << testing::PrintToString(theirs);
      // Five failures are enough to show a pattern; a general mismatch would otherwise report all
      // 11,172 syllables.
      if (++mismatches == 5) break;
    }
  }
}

TEST_F(TextTest, OtherCharactersBecomeTheirSingleBytes) {
  // The literals are split before an A because a hex escape takes in every hex digit that follows
  // it, and A is one.
  struct Case {
    std::string utf8;
    std::string bytes;
    int replaced;
  } cases[] = {
      {"", "", 0},
      {"Hi, 3D!", "Hi, 3D!", 0},
      {"\xE2\x98\xBA\xE2\x8C\x82", "\x01\x7F", 0},  // smiley and house: code page 437 below 80h
      {"\xEA\xB0\x80" "A", "\x88\x61" "A", 0},       // 가A
      {"\xC3\xA9", "\x82", 0},                         // é is 82h, which drawText takes as a lead byte
      {"\xE4\xB8\x80\xFF", "??", 2},                   // a CJK ideograph and a malformed byte
  };
  for (const Case& c : cases) {
    // Starting at 7 shows that the count is set and not added to: even the empty text must bring
    // it to 0.
    int replaced = 7;
    EXPECT_EQ(text::utf8ToJohab(c.utf8, replaced), c.bytes) << testing::PrintToString(c.utf8);
    EXPECT_EQ(replaced, c.replaced) << testing::PrintToString(c.utf8);
  }
}

}  // namespace
