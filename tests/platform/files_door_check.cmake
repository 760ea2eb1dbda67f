# The program's modules reach files only through the machine's disk
# (platform/files.h): no module includes a header that reaches the file system
# itself. Run as: cmake -DSOURCE=<source folder> -P files_door_check.cmake;
# fails, naming each file and header, when one does.
cmake_minimum_required(VERSION 3.16)
set(modules driver viewer text presentation palette delay mouse sprite)
set(banned filesystem fstream cstdio stdio.h fcntl.h unistd.h dirent.h sys/stat.h sys/types.h)
set(leaks)
foreach(module ${modules})
  file(GLOB files LIST_DIRECTORIES false "${SOURCE}/src/${module}/*.h" "${SOURCE}/src/${module}/*.cpp")
  if(NOT files)
    message(FATAL_ERROR "files_door_check: no sources under ${SOURCE}/src/${module}")
  endif()
  foreach(file ${files})
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*<")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>.*" "\\1" header "${line}")
      if(header IN_LIST banned)
        file(RELATIVE_PATH shown "${SOURCE}" "${file}")
        list(APPEND leaks "${shown}: <${header}>")
      endif()
    endforeach()
  endforeach()
endforeach()
if(leaks)
  list(JOIN leaks "\n  " text)
  message(FATAL_ERROR "a module of the program reaches the file system by itself:\n  ${text}\n"
                      "(its files come from the machine's disk: platform/files.h)")
endif()
