# The door's check sees a planted leak: a copy of the tree's src/platform
# headers beside a src/host/kit holding the files of door/, where leak.h
# includes "../../platform/internal.h" and leak.cpp reaches it through
# leak.h. The check must fail, naming both files and the header, and let
# clean.cpp (the door, by a relative path too) pass.
#
# Run as: cmake -DSOURCE=<source folder> -DWORK=<scratch folder> -DCOMPILER=<c++>
#         -P door_planted.cmake
cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE "${WORK}")
file(GLOB platform_headers "${SOURCE}/src/platform/*.h")
file(COPY ${platform_headers} DESTINATION "${WORK}/src/platform")
file(GLOB planted "${CMAKE_CURRENT_LIST_DIR}/door/*")
file(COPY ${planted} DESTINATION "${WORK}/src/host/kit")

execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE=${WORK} -DCOMPILER=${COMPILER}
                        -P "${CMAKE_CURRENT_LIST_DIR}/door_check.cmake"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
set(faults)
if(status EQUAL 0)
  list(APPEND faults "the check passed")
endif()
foreach(expected "src/host/kit/leak.h: platform/internal.h" "src/host/kit/leak.cpp: platform/internal.h")
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    list(APPEND faults "it did not name \"${expected}\"")
  endif()
endforeach()
string(FIND "${output}" "clean.cpp" at)
if(NOT at EQUAL -1)
  list(APPEND faults "it named clean.cpp")
endif()
file(REMOVE_RECURSE "${WORK}")
if(faults)
  list(JOIN faults "; " text)
  message(FATAL_ERROR "the door's check missed the planted leak: ${text}. It said:\n${output}")
endif()
