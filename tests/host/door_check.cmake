# The door the hosts keep: every file under src/host includes, of the
# platform, only the display door and the few headers beside it:
#   platform/display.h  what a host reads from the machine and feeds into it
#   platform/host.h     the machine's calls into its host, the run
#   platform/error.h    ProgramEnd, the run-time error and its texts
#   platform/pc.h       the machine's settings
#   platform/cp437.h    the code page
# Run as: cmake -DSOURCE=<source folder> -P door_check.cmake; fails, naming
# each file and header, when a host includes any other platform header.
cmake_minimum_required(VERSION 3.16)
set(door display.h host.h error.h pc.h cp437.h)
file(GLOB_RECURSE files LIST_DIRECTORIES false "${SOURCE}/src/host/*.h" "${SOURCE}/src/host/*.cpp"
     "${SOURCE}/src/host/*.inc")
if(NOT files)
  message(FATAL_ERROR "door_check: no host sources under ${SOURCE}/src/host")
endif()
set(leaks)
foreach(file ${files})
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]platform/")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]platform/([^\">]*)[\">].*" "\\1" header "${line}")
    if(NOT header IN_LIST door)
      file(RELATIVE_PATH shown "${SOURCE}" "${file}")
      list(APPEND leaks "${shown}: platform/${header}")
    endif()
  endforeach()
endforeach()
if(leaks)
  list(JOIN leaks "\n  " text)
  message(FATAL_ERROR "a host includes what the display door does not give it:\n  ${text}\n"
                      "(the door: ${door}; see platform/display.h)")
endif()
