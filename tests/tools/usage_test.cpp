// Every program answers bad usage the same way: one line on standard error
// naming what was wrong and --help, and status 2. Every --help has one
// style and lists what its manual page lists; what cannot reach standard
// output ends with status 1 and the reason.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/runner.h"

namespace {

namespace fs = std::filesystem;

// Both run() and shell() fill this. From run() the text is standard error alone; from shell() it
// is whatever the command leaves on its standard output. The status stays -1 when no pipe could be
// opened or the shell did not exit normally, so it matches none of the expected statuses 0, 1 and
// 2.
struct Answer {
  int status = -1;
  std::string errors;
};

// Runs `program` with `argument`, standard output dropped.
Answer run(const fs::path& program, const std::string& argument) {
  // The order of redirections matters: 2>&1 first points standard error at the pipe, then standard
  // output alone goes to /dev/null. Swapped, both would be dropped. Input from /dev/null gives end
  // of file at once, so a program that reads it cannot hang the test. Neither path nor argument
  // may hold a single quote.
  const std::string command = "'" + program.string() + "' '" + argument + "' 2>&1 >/dev/null </dev/null";
  Answer answer;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return answer;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) answer.errors += buffer;
  const int raw = pclose(pipe);
  // pclose returns a wait status, not the exit code, so the code has to be unpacked from it.
  answer.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return answer;
}

// A listed program that is not there makes the shell answer 127, so the tests fail rather than
// pass over it.
std::vector<fs::path> programs() {
  const fs::path build = testsupport::buildDir();
  std::vector<fs::path> list = {build / "taluko-headless", build / "taluko-sprite", build / "taluko-surface",
                                build / "taluko-text"};
  // The window program is checked only where the build made it: seven programs with it, six
  // without.
  if (fs::exists(build / "taluko")) list.push_back(build / "taluko");
  for (const char* tool : {"make-fonts", "make-picture"}) list.push_back(build / "tools" / tool / tool);
  return list;
}

TEST(EveryProgram, AnswersAnUnknownOptionInOneLineWithStatusTwo) {
  for (const fs::path& program : programs()) {
    const std::string name = program.filename().string();
    const Answer answer = run(program, "--x");
    EXPECT_EQ(answer.status, 2) << name;
    // The whole text is compared, so a second line or a missing newline fails too. The name is the
    // bare file name, although the program is started by its full path.
    EXPECT_EQ(answer.errors, name + ": unknown option '--x' (try '" + name + " --help')\n");
  }
}

TEST(EveryProgram, RefusesAValueForAFlagInOneLine) {
  for (const fs::path& program : programs()) {
    const std::string name = program.filename().string();
    const Answer answer = run(program, "--help=x");
    EXPECT_EQ(answer.status, 2) << name;
    EXPECT_EQ(answer.errors, name + ": --help takes no value (try '" + name + " --help')\n");
  }
}

TEST(EveryProgram, AnswersVersionWithItsNameAndTheProjectsVersion) {
  for (const fs::path& program : programs()) {
    const std::string name = program.filename().string();
    const std::string command = "'" + program.string() + "' --version";
    FILE* pipe = popen(command.c_str(), "r");
    // A fatal check, because fgets below must not be given a null pipe.
    ASSERT_NE(pipe, nullptr);
    char buffer[256] = {};
    // A program that prints nothing gives an empty string, which then fails the comparison.
    const std::string said = fgets(buffer, sizeof buffer, pipe) != nullptr ? buffer : "";
    EXPECT_EQ(pclose(pipe), 0) << name;
    EXPECT_EQ(said, name + " " TALUKO_VERSION "\n");
  }
}

TEST(EveryProgram, AnswersHelpOnStandardOutputWithStatusZero) {
  for (const fs::path& program : programs()) {
    // run() drops standard output, so this proves only the status and a silent standard error. The
    // help text itself is read through helpOf() further down.
    const Answer answer = run(program, "--help");
    EXPECT_EQ(answer.status, 0) << program.filename();
    EXPECT_EQ(answer.errors, "") << program.filename();
  }
}

// Runs a shell command; its status and what it wrote on standard output
// (redirect the rest as needed).
Answer shell(const std::string& command) {
  Answer answer;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return answer;
  char buffer[4096];
  // fread returns a count and the bytes are appended by length, so output is kept whole even if it
  // holds a zero byte.
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) answer.errors.append(buffer, got);
  const int raw = pclose(pipe);
  answer.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return answer;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

TEST(EveryProgram, EndsWithStatusOneAndTheReasonWhenStandardOutputCannotBeWritten) {
  const fs::path build = testsupport::buildDir(), data = testsupport::sourceDir() / "data";
  // The process id keeps test processes that run at the same time out of each other's folder.
  const fs::path scratch = fs::temp_directory_path() / ("usage-full-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  // The second half is shell text, already quoted where needed, because from-spr takes several
  // arguments. It goes into the command as it stands.
  std::vector<std::pair<fs::path, std::string>> runs;
  for (const fs::path& program : programs()) {
    runs.emplace_back(program, "--help");
    runs.emplace_back(program, "--version");
  }
  runs.emplace_back(build / "taluko-surface", "--list");
  runs.emplace_back(build / "taluko-surface", "vase");
  runs.emplace_back(build / "taluko-sprite", "from-spr " + quoted(data / "DORAVIN.SPR") + " " +
                                                 quoted(data / "DORAVIN.PAL") + " " + quoted(scratch / "out.png"));
  for (const auto& [program, arguments] : runs) {
    const std::string name = program.filename().string();
    // Every write to /dev/full fails with "no space left", which is where the reason in the
    // expected message comes from. Standard error still goes to the pipe, as in run().
    const Answer answer = shell(quoted(program) + " " + arguments + " 2>&1 >/dev/full </dev/null");
    EXPECT_EQ(answer.status, 1) << name << " " << arguments;
    EXPECT_EQ(answer.errors, name + ": cannot write standard output: No space left on device\n") << arguments;
  }
  fs::remove_all(scratch);
}

TEST(EveryProgram, RefusesEmptyValuesAndMalformedTextAsBadUsage) {
  // The program is a path below the build folder, the arguments are shell text with their own
  // quotes, and the last field is the middle of the expected line, between the program's name and
  // the --help hint.
  struct Case {
    std::string program, arguments, said;
  };
  const fs::path scratch = fs::temp_directory_path() / ("usage-empty-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  const std::string folder = quoted(scratch);
  // The byte offsets count from 0. C0 B0 is an overlong form of '0', ED A0 80 a surrogate and F4
  // 90 80 80 lies above U+10FFFF, so a decoder that checks only the lead and continuation bits
  // would let them through. The first literal is split after B0 because the hex escape would
  // otherwise swallow the digit 0 that follows.
  std::vector<Case> cases = {
      {"taluko-headless", "--trace ''", "--trace needs a value"},
      {"taluko-headless", "--record=", "--record needs a value"},
      {"taluko-headless", "--data ''", "--data needs a value"},
      {"taluko-headless", "--keys ''", "--keys needs a value"},
      {"taluko-headless", "--keys 'xx\xC0\xB0" "0\\r'", "the key script is not UTF-8 at byte 2"},
      {"taluko-headless", "--keys 'x\xED\xA0\x80'", "the key script is not UTF-8 at byte 1"},
      {"taluko-headless", "--keys '\xF4\x90\x80\x80'", "the key script is not UTF-8 at byte 0"},
      // The key script is read before the data folder is looked for.
      {"taluko-headless", "--data /nonexistent --keys '{Nokey}'", "unknown key {Nokey} in the key script"},
      {"tools/make-picture/make-picture", folder + " --preview ''", "--preview needs a value"},
      {"taluko-surface", "vase --output=", "--output needs a value"},
      {"taluko-text", "--out '' x", "--out needs a value"},
      {"taluko-text", "--out " + quoted(scratch / "t.png") + " 'ab\xC0\xB0'", "the text is not UTF-8 at byte 2"},
      {"taluko-sprite", "to-spr a.png b.spr b.pal --palette=", "--palette needs a value"},
      {"tools/make-fonts/make-fonts", "--english ''", "--english needs a value"},
  };
  if (fs::exists(testsupport::buildDir() / "taluko")) cases.push_back({"taluko", "--surface ''", "--surface needs a value"});
  for (const Case& c : cases) {
    const fs::path program = testsupport::buildDir() / c.program;
    const std::string name = program.filename().string();
    // Running inside the scratch folder makes relative names such as a.png, and any stray output,
    // land where the check after the loop sees them.
    const Answer answer = shell("cd " + folder + " && " + quoted(program) + " " + c.arguments + " 2>&1 >/dev/null </dev/null");
    EXPECT_EQ(answer.status, 2) << c.program << " " << c.arguments;
    EXPECT_EQ(answer.errors, name + ": " + c.said + " (try '" + name + " --help')\n") << c.arguments;
  }
  // Bad usage has to be noticed before an output is created: even the cases that name a good
  // output path must leave nothing behind.
  EXPECT_TRUE(fs::is_empty(scratch));
  fs::remove_all(scratch);
}

TEST(TalukoHeadless, TakesOneDeviceForTwoOutputs) {
  // Standard output is not redirected here, so the empty text expected below means silence on both
  // streams.
  const Answer answer = shell(quoted(testsupport::buildDir() / "taluko-headless") +
                              " --trace /dev/null --record /dev/null --keys 'xx0\\r' 2>&1 </dev/null");
  EXPECT_EQ(answer.status, 0) << answer.errors;
  EXPECT_EQ(answer.errors, "");
}

// --- One style for every --help, and the options of its manual page ---

std::string helpOf(const fs::path& program) { return shell(quoted(program) + " --help 2>&1").errors; }

// Blank lines inside the text stay as empty strings, which readHelp() needs to see where a
// paragraph ends. A final newline adds no extra line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The options a --help lists: the names in its option column.
constexpr size_t kOptionColumn = 22;

std::set<std::string> namesIn(const std::string& text) {
  // The character before a name may be neither a letter nor a hyphen, so "from-spr" does not yield
  // "-spr". From "  -o, --output=FILE" the second group takes "-o" and "--output".
  static const std::regex name("(^|[^-A-Za-z])(--?[a-z][a-z-]*)");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[2]);
  }
  return names;
}

std::set<int> numbersIn(const std::string& text) {
  // Digits that belong to a word, a negative number or a decimal are left out, and so is a number
  // with a full stop right after it. The lookahead also bars digits, or "12." would backtrack and
  // yield 1.
  static const std::regex number("(^|[^-0-9A-Za-z.])([0-9]+)(?![0-9.])");
  std::set<int> numbers;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it) {
    numbers.insert(std::stoi((*it)[2]));
  }
  return numbers;
}

// What readHelp() gathers. The faults are messages ready to print, and none means that the style
// holds.
struct Help {
  std::set<std::string> options;
  std::set<int> statuses;
  std::vector<std::string> faults;
};

// Reads a --help: "Usage: NAME" first, every option line "  OPTION" with its
// text at the option column and its further lines indented to it, and an
// "Exit status:" paragraph.
Help readHelp(const std::string& name, const std::string& text) {
  Help help;
  const std::vector<std::string> lines = linesOf(text);
  // rfind with position 0 is a "starts with" test. The space after the name keeps "Usage:
  // taluko-text" from passing for taluko.
  if (lines.empty() || lines[0].rfind("Usage: " + name + " ", 0) != 0) help.faults.push_back("no 'Usage: " + name + "' first");
  // Set by an option line and cleared by a blank one. Text before the first option may therefore
  // be laid out freely, while every line in an option block must keep to the column.
  bool inOptions = false;
  std::string exitStatus;
  for (const std::string& line : lines) {
    if (line.rfind("  -", 0) == 0) {
      inOptions = true;
      // Columns count from 0: index 21 must be a space and index 22 the first letter of the text.
      // "  --help" is 8 characters long, so 14 spaces follow it. An option that reaches index 21
      // is a fault.
      const bool placed = line.size() > kOptionColumn && line[kOptionColumn - 1] == ' ' && line[kOptionColumn] != ' ';
      if (!placed) help.faults.push_back("not at column " + std::to_string(kOptionColumn) + ": " + line);
      // Only the option column is searched, so an option mentioned in a description does not count
      // as listed.
      const std::set<std::string> names = namesIn(line.substr(0, kOptionColumn));
      help.options.insert(names.begin(), names.end());
    } else if (inOptions && !line.empty()) {
      const bool indented = line.size() > kOptionColumn && line.find_first_not_of(' ') == kOptionColumn;
      if (!indented) help.faults.push_back("not indented to the option column: " + line);
    } else {
      inOptions = false;
    }
    // Once the paragraph has begun, all later lines are collected too, with a newline marking each
    // blank line. The cut after the loop keeps what stands before the first such mark. The space
    // added to each line keeps numbers at line ends apart.
    if (line.rfind("Exit status: ", 0) == 0 || (!exitStatus.empty() && !line.empty())) exitStatus += line + " ";
    if (line.empty() && !exitStatus.empty()) exitStatus += "\n";
  }
  exitStatus = exitStatus.substr(0, exitStatus.find('\n'));
  if (exitStatus.empty()) help.faults.push_back("no 'Exit status:' paragraph");
  help.statuses = numbersIn(exitStatus);
  return help;
}

// A section of a manual page, from ".SH TITLE" to the next ".SH", with its
// escaped minus signs as minus signs.
std::string manualSection(const std::string& page, const std::string& title) {
  const size_t start = page.find(".SH " + title + "\n");
  if (start == std::string::npos) return "";
  // The last section has no following heading and runs to the end of the page.
  const size_t end = page.find("\n.SH ", start + 1);
  std::string section = page.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // The position need not advance: the search resumes at the new "-", which cannot start another
  // match. "\-\-help" becomes "--help".
  for (size_t at = 0; (at = section.find("\\-", at)) != std::string::npos;) section.replace(at, 2, "-");
  return section;
}

// The options a manual page's OPTIONS section names in its .TP headings.
std::set<std::string> manualOptions(const std::string& page) {
  const std::vector<std::string> lines = linesOf(manualSection(page, "OPTIONS"));
  std::set<std::string> options;
  // Written as i + 1 < size because size - 1 would wrap to a huge number when the section is
  // missing and there are no lines.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != ".TP") continue;
    const std::set<std::string> names = namesIn(lines[i + 1]);
    options.insert(names.begin(), names.end());
  }
  return options;
}

TEST(EveryProgram, WritesItsHelpInOneStyleWithItsExitStatuses) {
  for (const fs::path& program : programs()) {
    const std::string name = program.filename().string();
    const Help help = readHelp(name, helpOf(program));
    // These failures are not fatal, so one run reports every fault of every program.
    for (const std::string& fault : help.faults) ADD_FAILURE() << name << " --help: " << fault;
    EXPECT_TRUE(help.options.count("--help") && help.options.count("--version")) << name;
    EXPECT_TRUE(help.statuses.count(0) && help.statuses.count(1) && help.statuses.count(2)) << name;
  }
}

TEST(EveryProgram, ListsInItsHelpTheOptionsAndExitStatusesOfItsManualPage) {
  const fs::path dist = testsupport::sourceDir() / "dist";
  int pages = 0;
  for (const fs::path& program : programs()) {
    const std::string name = program.filename().string();
    fs::path page = dist / (name + ".1");
    // Section 1 is tried first, then section 6. A program with neither page is skipped.
    if (!fs::exists(page)) page = dist / (name + ".6");
    if (!fs::exists(page)) continue;
    ++pages;
    const std::string text = testsupport::slurp(page);
    const Help help = readHelp(name, helpOf(program));
    EXPECT_EQ(help.options, manualOptions(text)) << name << " --help against " << page.filename();
    // The 15 characters skipped are the heading ".SH EXIT STATUS". A page without that section
    // makes substr throw, which fails the test.
    EXPECT_EQ(help.statuses, numbersIn(manualSection(text, "EXIT STATUS").substr(15))) << name;
  }
  // Without this floor, a moved or renamed dist folder would skip every program and the test would
  // pass having compared nothing.
  EXPECT_GE(pages, 4);
}

// --- The keys: the README's table, and what the window and the page say ---

// The keys a heading names, "Left, Right" or "Any key, or a tap", in one
// spelling: lower case, the minus sign and the dash as in the README.
std::set<std::string> keysIn(std::string heading) {
  // Each source spells these signs its own way: roff escapes in the manual page, entities in the
  // page, UTF-8 in the README. All become a plain hyphen or a UTF-8 en dash so that the sets can
  // be compared.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"\\(en", "\xE2\x80\x93"}, {"\\-", "-"}, {"\xE2\x88\x92", "-"}, {"&minus;", "-"}, {"&ndash;", "\xE2\x80\x93"}}) {
    for (size_t at = 0; (at = heading.find(from, at)) != std::string::npos;) heading.replace(at, from.size(), to);
  }
  std::set<std::string> keys;
  std::istringstream in(heading);
  for (std::string key; std::getline(in, key, ',');) {
    // For a blank piece find_first_not_of returns npos, so the whole piece is erased and then
    // dropped below. "Any key, or a tap" ends as "any key" and "a tap".
    key.erase(0, key.find_first_not_of(' '));
    if (key.rfind("or ", 0) == 0) key.erase(0, 3);
    // The cast is needed because tolower is undefined for negative values, which the bytes of a
    // dash can be where char is signed.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!key.empty()) keys.insert(key);
  }
  return keys;
}

// A "the demo" row goes into both window and page. A row that names the window goes into window
// and windowOwn.
struct KeyTable {
  std::set<std::string> window, page, windowOwn;  // windowOwn: the window's, not the demo's
};

// The README's table under "### Keys": | keys | what they do | where |, where
// is "the demo" (both hosts), "window", "page" or both.
KeyTable readmeKeys() {
  const std::vector<std::string> lines = linesOf(testsupport::slurp(testsupport::sourceDir() / "README.md"));
  KeyTable table;
  size_t at = 0;
  while (at < lines.size() && lines[at] != "### Keys") ++at;
  for (; at < lines.size(); ++at) {
    const std::string& line = lines[at];
    if (line.rfind("| ", 0) != 0) {
      // Lines between the heading and the table are passed over. Once window keys have been found,
      // the first line that is not a row ends the table.
      if (!table.window.empty()) break;
      continue;
    }
    // The first separator ends the keys and the last one starts the "where" cell, so the middle
    // may hold more of them. If both are the same, the row has fewer than three cells and is
    // skipped.
    const size_t second = line.find(" | "), third = line.rfind(" | ");
    if (second == third) continue;
    const std::set<std::string> keys = keysIn(line.substr(2, second - 2));
    const std::string where = line.substr(third + 3);
    const bool demo = where.find("the demo") != std::string::npos;
    if (demo || where.find("window") != std::string::npos) table.window.insert(keys.begin(), keys.end());
    if (demo || where.find("page") != std::string::npos) table.page.insert(keys.begin(), keys.end());
    if (where.find("window") != std::string::npos) table.windowOwn.insert(keys.begin(), keys.end());
  }
  table.window.erase("key");  // the header row
  table.page.erase("key");
  return table;
}

TEST(TheKeys, AreTheReadmesTableInTheManualPageThePageAndTheWindowsHelp) {
  const KeyTable table = readmeKeys();
  // F9 stands as proof that the table was found and read. Without it, an empty table would match
  // an empty KEYS section.
  ASSERT_TRUE(table.window.count("f9") && table.page.count("f9")) << "no ### Keys table in README.md";

  // taluko(6): the headings of its KEYS section.
  const std::vector<std::string> manual =
      linesOf(manualSection(testsupport::slurp(testsupport::sourceDir() / "dist" / "taluko.6"), "KEYS"));
  std::set<std::string> manualKeys;
  for (size_t i = 0; i + 1 < manual.size(); ++i) {
    if (manual[i] == ".TP" && manual[i + 1].rfind(".B ", 0) == 0) {
      const std::set<std::string> keys = keysIn(manual[i + 1].substr(3));
      manualKeys.insert(keys.begin(), keys.end());
    }
  }
  EXPECT_EQ(manualKeys, table.window) << "taluko.6's KEYS against README.md's table";

  // The page's Keys list: its <dt> entries.
  std::set<std::string> pageKeys;
  const fs::path web = testsupport::sourceDir() / "src" / "host" / "web";
  static const std::regex term("<dt>([^<]*)</dt>");
  for (const char* file : {"shell.html"}) {
    const std::string text = testsupport::slurp(web / file);
    // An unreadable page stops the test here, instead of showing up as a list of missing keys.
    ASSERT_FALSE(text.empty()) << web / file;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), term); it != std::sregex_iterator(); ++it) {
      const std::set<std::string> keys = keysIn((*it)[1]);
      pageKeys.insert(keys.begin(), keys.end());
    }
  }
  EXPECT_EQ(pageKeys, table.page) << "the page's Keys list against README.md's table";

  // The window's --help names each key of its own.
  const fs::path window = testsupport::buildDir() / "taluko";
  // Without the window program the test ends here, with the manual page and the web page already
  // compared.
  if (!fs::exists(window)) return;
  std::string help = helpOf(window);
  help = help.substr(help.find("\nKeys: "));
  // The text starts with the single newline before "Keys: ", so the first double newline is the
  // end of that paragraph.
  help = help.substr(0, help.find("\n\n"));
  for (char& c : help) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const std::string& key : table.windowOwn) {
    // The key must stand alone: "f1" is not found in "f10", nor "c" in "ctrl+c". Its plus signs
    // are escaped to be taken literally; any other special character in a key would act as a
    // pattern.
    EXPECT_TRUE(std::regex_search(help, std::regex("(^|[^a-z+])" + std::regex_replace(key, std::regex("\\+"), "\\+") +
                                                   "($|[^a-z0-9+])")))
        << "taluko --help's Keys do not name " << key;
  }
}

}  // namespace
