# The door the hosts keep: no file under src/host reaches, by any path and
# through any header, more of the machine than the display door and the few
# headers beside it:
#   platform/display.h      what a host reads from the machine and feeds into it
#   platform/host.h         the machine's calls into its host, the run
#   platform/screen_size.h  the screen's sizes (display.h brings it)
#   platform/error.h        ProgramEnd, the run-time error and its texts
#   platform/pc.h           the machine's settings
#   platform/cp437.h        the code page
# and of the rest of src/ only the hosts' own folder, src/fileio and src/cli:
# none of the program's modules (src/viewer, src/driver, ...), whose headers
# open the machine's drawing interface.
#
# The compiler says what a file includes (its dependency output, -M), so a
# relative path (#include "../../platform/internal.h") or a header that
# includes another counts as a direct #include does. A source the build
# compiles is asked with the build's own command (compile_commands.json);
# every other file (headers, the page's sources, which only emscripten
# builds) with the hosts' include path, headers it cannot find (a toolkit's,
# a generated one) taken as empty.
#
# Run as: cmake -DSOURCE=<tree> -DCOMPILER=<c++> [-DCOMMANDS=<compile_commands.json>]
#         -P door_check.cmake
# Fails, naming each file and the header it reaches, when a host goes
# behind the door; fails too when a file's includes cannot be listed.
cmake_minimum_required(VERSION 3.20)

set(door display.h host.h screen_size.h error.h pc.h cp437.h)
set(open_folders host fileio cli)

# Reached today, to be removed when the page takes the viewer's check as a
# function from its main (src/programs/web_main.cpp) instead of including
# the viewer: each "FILE: HEADER" here passes.
set(known_exceptions
  "src/host/web/web_host.cpp: viewer/viewer.h"
  "src/host/web/web_host.cpp: platform/array.h")

foreach(variable SOURCE COMPILER)
  if(NOT ${variable})
    message(FATAL_ERROR "door_check: give -D${variable}=...")
  endif()
endforeach()
file(REAL_PATH "${SOURCE}/src" src)
file(GLOB_RECURSE files LIST_DIRECTORIES false "${src}/host/*.h" "${src}/host/*.cpp" "${src}/host/*.inc")
if(NOT files)
  message(FATAL_ERROR "door_check: no host sources under ${src}/host")
endif()

# The build's command for each source it compiles (commands_FILE, run in
# directory_FILE), less what it writes: the object and a dependency file.
set(compiled)
if(COMMANDS)
  if(NOT EXISTS "${COMMANDS}")
    message(FATAL_ERROR "door_check: no ${COMMANDS} (configure with CMAKE_EXPORT_COMPILE_COMMANDS on)")
  endif()
  file(READ "${COMMANDS}" json)
  string(JSON count LENGTH "${json}")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON file GET "${json}" ${i} file)
    file(REAL_PATH "${file}" file)
    if(NOT file IN_LIST files OR file IN_LIST compiled)
      continue()
    endif()
    string(JSON command GET "${json}" ${i} command)
    string(JSON directory GET "${json}" ${i} directory)
    separate_arguments(arguments UNIX_COMMAND "${command}")
    set(kept)
    set(skip_next OFF)
    foreach(argument ${arguments})
      if(skip_next)
        set(skip_next OFF)
      elseif(argument MATCHES "^-(o|MF|MT|MQ)$")
        set(skip_next ON)
      elseif(NOT argument MATCHES "^-(c|MD|MMD)$")
        list(APPEND kept "${argument}")
      endif()
    endforeach()
    list(APPEND compiled "${file}")
    set("commands_${file}" ${kept})
    set("directory_${file}" "${directory}")
  endforeach()
endif()

# Where a header named in a rule lies below src/ ("platform/pc.h"), by its
# path as written or, failing that, as the file system resolves it; "" when
# outside src/.
function(place_of path directory out)
  cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY "${directory}" NORMALIZE OUTPUT_VARIABLE lexical)
  set(candidates "${lexical}")
  if(EXISTS "${lexical}")
    file(REAL_PATH "${lexical}" real)
    list(APPEND candidates "${real}")
  endif()
  foreach(candidate ${candidates})
    cmake_path(IS_PREFIX src "${candidate}" NORMALIZE inside)
    if(inside)
      file(RELATIVE_PATH shown "${src}" "${candidate}")
      set(${out} "${shown}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(leaks)
foreach(file ${files})
  file(RELATIVE_PATH name "${src}/.." "${file}")
  if(file IN_LIST compiled)
    set(command ${commands_${file}} -M)
    set(directory "${directory_${file}}")
  else()
    set(command "${COMPILER}" -std=c++20 "-I${src}" -M -MG -x c++ "${file}")
    get_filename_component(directory "${file}" DIRECTORY)
  endif()
  execute_process(COMMAND ${command} WORKING_DIRECTORY "${directory}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE rule ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "door_check: cannot list what ${name} includes:\n${errors}")
  endif()
  # "target: prerequisite ... \" lines, a blank in a name escaped.
  string(REPLACE "\\\n" " " rule "${rule}")
  string(REPLACE "\\ " "<blank>" rule "${rule}")
  string(REGEX REPLACE "^[^:]*:" "" rule "${rule}")
  string(REGEX REPLACE "[ \t\r\n]+" ";" prerequisites "${rule}")
  foreach(header ${prerequisites})
    string(REPLACE "<blank>" " " header "${header}")
    place_of("${header}" "${directory}" place)
    if(place STREQUAL "")
      continue()
    endif()
    string(REGEX MATCH "^[^/]*" folder "${place}")
    string(REGEX REPLACE "^[^/]*/" "" below "${place}")
    if(folder IN_LIST open_folders OR (folder STREQUAL "platform" AND below IN_LIST door))
      continue()
    endif()
    if(NOT "${name}: ${place}" IN_LIST known_exceptions)
      list(APPEND leaks "${name}: ${place}")
    endif()
  endforeach()
endforeach()

if(leaks)
  list(REMOVE_DUPLICATES leaks)
  list(JOIN leaks "\n  " text)
  list(JOIN door " " door_text)
  list(JOIN open_folders ", " open_text)
  message(FATAL_ERROR "a host reaches what the display door does not give it:\n  ${text}\n"
                      "(the door, of platform/: ${door_text}; and besides it src/ ${open_text}; see platform/display.h)")
endif()
