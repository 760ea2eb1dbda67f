# What `cmake --install` puts under the prefix, and the .deb that
# `cpack -G DEB` makes of it in the build folder (docs/packaging.md).
# Included from the top CMakeLists.txt, after every target.

set(TALUKO_PACKAGE_MAINTAINER "Taluko developers <taluko@example.org>"
    CACHE STRING "The .deb's maintainer and the changelog's signer: a name and a mail address")

# The programs for users, each named taluko-...; the data-making tools
# (make-fonts, make-picture) stay in the build.
set(installed_programs ${TALUKO_INSTALLED_RUNNER} taluko-text taluko-sprite taluko-surface)
if(TALUKO_WINDOW)
  list(APPEND installed_programs taluko)
endif()
install(TARGETS ${installed_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

list(TRANSFORM TALUKO_DATA_FILES PREPEND ${CMAKE_SOURCE_DIR}/data/ OUTPUT_VARIABLE data_sources)
install(FILES ${data_sources} DESTINATION ${CMAKE_INSTALL_DATADIR}/taluko)
install(DIRECTORY data/surfaces DESTINATION ${CMAKE_INSTALL_DATADIR}/taluko)
# The menu's entry and what software centres show (AppStream), under one
# reverse-DNS id.
install(FILES dist/org.example.taluko.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(dist/org.example.taluko.metainfo.xml.in ${CMAKE_BINARY_DIR}/dist/org.example.taluko.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/dist/org.example.taluko.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128 256)
  install(FILES dist/icons/${size}x${size}/taluko.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The manual pages and the changelog, compressed as Debian wants them
# (gzip -9n: no name, no time stamp, so the same bytes on every build).
find_program(TALUKO_GZIP gzip REQUIRED)
set(TALUKO_MAN_PAGES taluko.6 taluko-headless.6 taluko-text.1 taluko-sprite.1 taluko-surface.1)
configure_file(dist/changelog ${CMAKE_BINARY_DIR}/dist/changelog @ONLY)
set(compressed "")
foreach(file ${TALUKO_MAN_PAGES} changelog)
  if(file STREQUAL "changelog")
    set(source ${CMAKE_BINARY_DIR}/dist/changelog)
  else()
    set(source ${CMAKE_SOURCE_DIR}/dist/${file})
  endif()
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/dist/gz/${file}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${CMAKE_BINARY_DIR}/dist/gz/${file}
                     COMMAND ${TALUKO_GZIP} -9nf ${CMAKE_BINARY_DIR}/dist/gz/${file}
                     DEPENDS ${source} VERBATIM)
  list(APPEND compressed ${CMAKE_BINARY_DIR}/dist/gz/${file}.gz)
endforeach()
add_custom_target(taluko_compressed_docs ALL DEPENDS ${compressed})
foreach(page ${TALUKO_MAN_PAGES})
  string(REGEX MATCH "[0-9]$" section ${page})
  install(FILES ${CMAKE_BINARY_DIR}/dist/gz/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/dist/gz/changelog.gz dist/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack -G DEB (in the build folder) makes a .deb of all the above.
set(CPACK_PACKAGE_NAME taluko)
set(CPACK_PACKAGE_CONTACT "${TALUKO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
file(READ ${CMAKE_SOURCE_DIR}/dist/description.txt CPACK_PACKAGE_DESCRIPTION)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
