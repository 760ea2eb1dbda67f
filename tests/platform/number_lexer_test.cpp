// The number lexer's fast path against the plain statement of the grammar,
// over random texts of digits, signs, dots, exponents, blanks, separators and
// junk: the same numbers (to the bit) and the same errors. Then the same
// texts as files: the file reader's in-window common item (one item a call
// and many) against readNumbers.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/integer.h"
#include "platform/number_lexer.h"
#include "support/machine.h"

namespace {

using testsupport::errorOf;

// A random text of the pieces numbers are made of, and of what breaks them.
// Seeded: every run sees the same texts.
class TextMaker {
 public:
  explicit TextMaker(uint32_t seed) : random_(seed) {}

  std::string text(size_t pieces) {
    std::string out;
    for (size_t i = 0; i < pieces; ++i) out += piece();
    return out;
  }

 private:
  std::string piece() {
    static const std::vector<std::string> others = {"+", "-", ".", "E", "e", "D", "d", " ", "\t", ",",
                                                    "\r", "\n", "\r\n", "x", "\x1A", std::string(1, '\0'),
                                                    "E+", "d-", "e400", "E-400", "0000"};
    const uint32_t pick = below(10);
    if (pick < 5) return digits(1 + below(pick == 0 ? 24 : 5));
    if (pick < 6) return std::string(below(2) ? "-" : "+") + digits(1 + below(10));
    return others[below(static_cast<uint32_t>(others.size()))];
  }

  std::string digits(uint32_t count) {
    std::string out;
    for (uint32_t i = 0; i < count; ++i) out += static_cast<char>('0' + below(10));
    return out;
  }

  uint32_t below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random_); }

  std::mt19937 random_;
};

// A value or the error it raised, comparable to the bit.
struct Outcome {
  uint64_t bits = 0;
  bool accepted = true;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  if (!outcome.error.empty()) {
    *out << "error \"" << outcome.error << '"';
  } else if (!outcome.accepted) {
    *out << "no number";
  } else {
    *out << std::bit_cast<double>(outcome.bits) << " (bits " << std::hex << outcome.bits << std::dec << ')';
  }
}

template <typename Read>
Outcome outcomeOf(Read read) {
  Outcome outcome;
  double value = 0.0;
  outcome.error = errorOf([&] { outcome.accepted = read(value); });
  outcome.bits = std::bit_cast<uint64_t>(value);
  return outcome;
}

TEST(NumberLexerProperty, FastPathReadsAsTheGrammarOverRandomTexts) {
  testsupport::Machine machine;
  TextMaker maker(20261221);
  size_t shortIntegers = 0, errors = 0;
  for (int i = 0; i < 200'000; ++i) {
    const std::string text = maker.text(1 + static_cast<size_t>(i % 6));
    const auto prefix = [&](auto read) {
      return outcomeOf([&](double& value) {
        value = read(text);
        return true;
      });
    };
    const Outcome prefixRead = prefix(platform::internal::numericPrefix);
    ASSERT_EQ(prefixRead, prefix(platform::internal::numericPrefixByGrammar)) << '"' << text << '"';
    errors += !prefixRead.error.empty();
    const auto whole = [&](auto read) { return outcomeOf([&](double& value) { return read(text, value); }); };
    ASSERT_EQ(whole(platform::internal::wholeNumber), whole(platform::internal::wholeNumberByGrammar))
        << '"' << text << '"';
    bool negative = false;
    int32_t magnitude = 0;
    const char* const end = text.data() + text.size();
    if (platform::internal::lexShortInteger(text.data(), end, negative, magnitude) == end) ++shortIntegers;
  }
  // The texts reach both ways often, and the errors.
  EXPECT_GT(errors, 100u);
  EXPECT_GT(shortIntegers, 20'000u);
  EXPECT_LT(shortIntegers, 180'000u);
}

// The grammar's own cases: what it takes and what it leaves.
TEST(NumberLexer, TakesTheLongestNumberAtTheStart) {
  struct Case {
    std::string_view text;
    bool number;
    size_t length;
  };
  const Case cases[] = {
      {"12", true, 2},    {"-1.5e3x", true, 6}, {"+.5", true, 3},   {"5.", true, 2},  {"1e", true, 1},
      {"1E+", true, 1},   {"2d-7,", true, 4},   {".", false, 0},    {"-", false, 0},  {"+.e5", false, 0},
      {"", false, 0},     {"x1", false, 0},     {"00012 ", true, 5}, {"1.2.3", true, 3},
  };
  for (const Case& c : cases) {
    platform::internal::DecimalNumber number;
    EXPECT_EQ(platform::internal::lexDecimal(c.text, number), c.number) << c.text;
    if (c.number) {
      EXPECT_EQ(number.length, c.length) << c.text;
    }
  }
}

// Items read from a file (in its window, the common item at once) and from
// the same text in memory give the same numbers and end with the same error.
TEST(NumberLexerProperty, FileReaderReadsAsReadNumbersOverRandomTexts) {
  testsupport::Machine machine;
  machine.useTempDir();
  TextMaker maker(7);
  for (int i = 0; i < 400; ++i) {
    const std::string text = maker.text(20 + static_cast<size_t>(i));
    machine.writeFile("RANDOM.DAT", text);
    platform::openFile("RANDOM.DAT", 'I', 1);
    std::vector<int16_t> read;
    std::string error;
    while (error.empty()) {
      error = errorOf([&] { read.push_back(platform::readFileNumber(1)); });
    }
    platform::closeFile(1);
    // The same items in one call.
    std::vector<int16_t> batch(read.size());
    platform::openFile("RANDOM.DAT", 'I', 1);
    platform::readFileNumbers(1, batch);
    platform::closeFile(1);
    ASSERT_EQ(batch, read) << '"' << text << '"';
    ASSERT_EQ(platform::readNumbers(text, read.size()), read) << '"' << text << '"';
    ASSERT_EQ(errorOf([&] { platform::readNumbers(text, read.size() + 1); }), error) << '"' << text << '"';
  }
}

// An item longer than the readers take in one piece (64 KiB) is cut there
// and the rest read as the next item, alike in a file and in memory.
TEST(NumberLexerProperty, AnItemPastTheLongestIsCutAlikeInAFileAndInMemory) {
  testsupport::Machine machine;
  machine.useTempDir();
  for (const std::string& item : {std::string(70 * 1024, 'w'), std::string(70 * 1024, '0') + "12", "-" + std::string(65 * 1024, '0')}) {
    const std::string text = "5," + item + ",9";
    machine.writeFile("LONG.DAT", text);
    platform::openFile("LONG.DAT", 'I', 1);
    std::vector<int16_t> read;
    std::string error;
    while (error.empty()) {
      error = errorOf([&] { read.push_back(platform::readFileNumber(1)); });
    }
    platform::closeFile(1);
    EXPECT_EQ(read.size(), 4u);
    ASSERT_EQ(platform::readNumbers(text, read.size()), read);
    ASSERT_EQ(errorOf([&] { platform::readNumbers(text, read.size() + 1); }), error);
  }
}

}  // namespace
