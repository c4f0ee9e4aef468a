# Packages made with CPack from a build directory: `cpack -G DEB` on Linux, two .deb packages in
# Debian's layout (configure with -DCMAKE_INSTALL_PREFIX=/usr for its library directory);
# `cpack -G ZIP` from a Windows build, the whole installed tree. Both packages' synopsis is the
# project's description; their descriptions follow it.
set(CPACK_PACKAGE_NAME matchcount)
set(CPACK_PACKAGE_VENDOR "matchcount developers")
set(CPACK_PACKAGE_CONTACT "${MATCHCOUNT_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tools dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MATCHCOUNT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME matchcount)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION
    "matchcount reads two equally long lists of integers from standard input and
writes how many values they have in common, pairing equal values one to one.
matchcount-files does the same for two files of integers of any lengths.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libmatchcount-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libstdc++-12-dev | libstdc++-dev")
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "libmatchcount counts how many values two arrays of 32-bit integers have in
common, pairing equal values one to one, on every CPU. This package holds its
C++20 header, the static library, a CMake package and a pkg-config module.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
