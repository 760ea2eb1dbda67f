// The command line every program reads: --name VALUE and --name=VALUE alike,
// operands, "--", and the one line each kind of bad usage gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"

namespace {

// What a program with the options --flag, --value (short -v) and operands
// makes of `words`: one line per argument taken, or the usage error.
std::string readWords(const std::vector<std::string>& words) {
  // The word "prog" stands in for argv[0]: no case expects it in the result, so the reader must
  // start at the word after it.
  std::vector<std::string> storage = {"prog"};
  storage.insert(storage.end(), words.begin(), words.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of storage, so they are taken only once it has all its
  // words: a later insertion could move the strings and leave argv dangling.
  for (std::string& word : storage) argv.push_back(word.data());
  std::string taken;
  try {
    cli::Arguments args(static_cast<int>(argv.size()), argv.data());
    // After "--" the same word must fail flag and value and reach operand: "-- --flag -v" gives
    // "operand=--flag;operand=-v;".
    while (args.next()) {
      if (args.flag("--flag")) {
        taken += "flag;";
      } else if (const auto v = args.value("--value", "-v")) {
        taken += "value=" + *v + ";";
      } else if (const auto operand = args.operand()) {
        taken += "operand=" + *operand + ";";
      } else {
        args.unknown();
      }
    }
  } catch (const cli::UsageError& e) {
    // Appended, not assigned, so whatever was taken before the error stays in the result.
    taken += std::string("error: ") + e.what();
  }
  return taken;
}

TEST(Arguments, ReadEveryFormOfAnOption) {
  struct Case {
    std::vector<std::string> words;
    std::string taken;
  };
  // The value runs from the first "=", so "--value=a=b" gives "a=b"; a separate value is the next
  // word even if it looks like an option. An empty value counts as missing, and the error names
  // --value even for -v. Only the first "--" is dropped.
  const Case cases[] = {
      {{}, ""},
      {{"--flag"}, "flag;"},
      {{"--value", "2"}, "value=2;"},
      {{"--value=2"}, "value=2;"},
      {{"--value="}, "error: --value needs a value"},
      {{"--value", ""}, "error: --value needs a value"},
      {{"-v", ""}, "error: --value needs a value"},
      {{"--value=a=b"}, "value=a=b;"},
      {{"-v", "x"}, "value=x;"},
      {{"--value", "-1"}, "value=-1;"},
      {{"--value", "--flag"}, "value=--flag;"},
      {{"name", "--flag", "other"}, "operand=name;flag;operand=other;"},
      {{"-"}, "operand=-;"},
      {{"--", "--flag", "-v"}, "operand=--flag;operand=-v;"},
      {{"--flag", "--", "--"}, "flag;operand=--;"},
      {{"--value"}, "error: --value needs a value"},
      {{"--flag=1"}, "error: --flag takes no value"},
      {{"--flags"}, "error: unknown option '--flags'"},
      {{"--val=2"}, "error: unknown option '--val=2'"},
      {{"-x"}, "error: unknown option '-x'"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& word : c.words) joined += word + " ";
    EXPECT_EQ(readWords(c.words), c.taken) << joined;
  }
}

TEST(Run, GivesBadUsageOneLineWithOneHintAndStatusTwo) {
  struct Case {
    cli::UsageError error;
    std::string line;
  };
  const Case cases[] = {
      {cli::UsageError("unknown option '--x'"), "prog: unknown option '--x' (try 'prog --help')\n"},
      {cli::UsageError("no shape named blob", "prog --list names them"),
       "prog: no shape named blob (prog --list names them)\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    // The lambda has no return statement, so without "-> int" its type would be void and there
    // would be no status to pass on.
    const int status = cli::run("prog", [&]() -> int { throw c.error; });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    EXPECT_EQ(status, 2);
  }
  EXPECT_EQ(cli::run("prog", [] { return 7; }), 7);
}

TEST(WholeNumber, TakesOnlyAWholeNumber) {
  EXPECT_EQ(cli::wholeNumber("42"), 42);
  EXPECT_EQ(cli::wholeNumber("-1"), -1);
  EXPECT_EQ(cli::wholeNumber("ff", 16), 255);
  // The last text is all digits but lies past 2147483647: a number too large gives nullopt too,
  // not a wrapped value.
  for (const char* text : {"", "4x", " 4", "4.0", "+4", "99999999999"}) {
    EXPECT_EQ(cli::wholeNumber(text), std::nullopt) << text;
  }
}

TEST(DecimalNumber, TakesOnlyAPlainDecimal) {
  EXPECT_EQ(cli::decimalNumber("42"), 42.0);
  EXPECT_EQ(cli::decimalNumber("-3"), -3.0);
  // 12.5 and 0.25 are exact in binary, so comparing with == is sound here.
  EXPECT_EQ(cli::decimalNumber("12.5"), 12.5);
  EXPECT_EQ(cli::decimalNumber("0.25"), 0.25);
  // The C library's strtod would take several of these, such as "1e2", "0x10" and "inf"; here a
  // point also needs digits on both sides.
  for (const char* text : {"", "-", ".", "5.", ".5", " 5", "5 ", "+5", "0x10", "1e2", "inf", "nan", "--5", "5.5.5",
                           "5,5"}) {
    EXPECT_EQ(cli::decimalNumber(text), std::nullopt) << text;
  }
}

}  // namespace
