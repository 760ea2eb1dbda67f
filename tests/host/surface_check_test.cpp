// The check of a surface file before it stands in for 3D.DAT.
#include "host/surface_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::surfaceProblem;

// `count` numbers, one a line, as the surface tools write them.
std::string numbers(size_t count, const std::string& each = "120") {
  // With the default each line is 5 bytes, so 1440 lines make 7200. An `each` with separators in
  // it puts more than one number on a line.
  std::string text;
  for (size_t i = 0; i < count; ++i) text += each + "\r\n";
  return text;
}

TEST(SurfaceProblem, NamesWhyAFileCannotBeTheSurface) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string problem;
  };
  // In the Ctrl-Z case "\x1A" and "32768" are separate literals, as the digits would otherwise be
  // read as part of the escape. The picture's length of 16 is given because its NUL bytes would
  // end the string early. The NUL case has 720 + 720 numbers, enough by count, so only the NUL is
  // wrong. Exactly 1048576 bytes pass and one more does not.
  const Case cases[] = {
      {"a whole surface", numbers(1440), ""},
      {"more numbers than read", numbers(2000), ""},
      {"commas and blanks", numbers(1440, "7,\t-3 ,"), ""},
      {"words read as 0, as the machine reads them", numbers(1440, "x"), ""},
      {"what follows Ctrl-Z is never read", numbers(1440) + "\x1A" + "32768", ""},
      {"one short", numbers(1439), "too few numbers: 1439 of 1440"},
      {"empty", "", "too few numbers: 0 of 1440"},
      {"cut by Ctrl-Z", numbers(10) + "\x1A" + numbers(1440), "too few numbers: 10 of 1440"},
      {"a picture", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) + numbers(1440), "not text"},
      {"a NUL byte", numbers(720) + std::string(1, '\0') + numbers(720), "not text"},
      {"too large a number", numbers(100) + "32768\r\n" + numbers(1440), "a number outside -32768..32767"},
      {"the largest allowed", numbers(1440) + std::string(1024 * 1024 - numbers(1440).size(), ' '), ""},
      {"one byte over 1 MB", numbers(1440) + std::string(1024 * 1024 + 1 - numbers(1440).size(), ' '),
       "larger than 1 MB"},
  };
  for (const Case& c : cases) EXPECT_EQ(surfaceProblem(c.bytes), c.problem) << c.name;
}

}  // namespace
