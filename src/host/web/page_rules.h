// The rules of the web page that are the C++ side's, free of the browser so
// that they are tested natively; page_api.cpp hands them to the page's
// script.
//
// linkAngle reads a link's ?angle=TEXT: the angle the host types at the
// prompt for it, as a user would, or why the link's angle is none. An angle
// is a whole number of degrees, an optional minus and one to four digits
// ("45", "-5", "0360"); 0 is none, for it would end the demo. Nothing here
// fails.
#pragma once

#include <string>
#include <string_view>

namespace host {

struct LinkAngle {
  int angle = 0;      // 0 when there is none
  std::string fault;  // why not: "is no whole number of degrees", ...; "" for an angle
};

LinkAngle linkAngle(std::string_view text);

}  // namespace host
