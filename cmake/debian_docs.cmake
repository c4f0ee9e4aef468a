# Each package's /usr/share/doc/<package>: a copyright file in Debian's machine-readable format
# and a changelog in Debian's, compressed, dated by SOURCE_DATE_EPOCH where it is set, so that
# two builds of one commit make the same packages; the tools' package adds the README and the
# project's own changelog.
set(MATCHCOUNT_MAINTAINER "matchcount developers <maintainers@users.noreply.c-seed-3c1d6e25.example>"
    CACHE STRING "The packages' Maintainer: a name and an address")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT epoch)
    set(epoch 0)
  endif()
endif()
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
string(TIMESTAMP MATCHCOUNT_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(READ LICENSE licence)
string(REGEX REPLACE "^MIT License\n\nCopyright \\(c\\) [^\n]*\n\n" "" licence "${licence}")
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REGEX REPLACE "\n([^\n])" "\n \\1" licence " ${licence}")
string(STRIP "${licence}" MATCHCOUNT_LICENCE_TEXT)
foreach(package matchcount libmatchcount-dev)
  if(package STREQUAL matchcount)
    set(component tools)
  else()
    set(component dev)
  endif()
  set(doc ${CMAKE_CURRENT_BINARY_DIR}/doc/${package})
  configure_file(packaging/copyright.in ${doc}/copyright @ONLY)
  configure_file(packaging/changelog.Debian.in ${doc}/changelog @ONLY)
  add_custom_command(OUTPUT ${doc}/changelog.gz
                     COMMAND gzip -9n -c ${doc}/changelog > ${doc}/changelog.gz
                     DEPENDS ${doc}/changelog VERBATIM)
  add_custom_target(${package}_changelog ALL DEPENDS ${doc}/changelog.gz)
  install(FILES ${doc}/copyright ${doc}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/matchcount COMPONENT tools)
