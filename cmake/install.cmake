# What `cmake --install` puts in place. On Windows: the programs with their README, licence and
# man pages, to unpack and run. Elsewhere: the programs and their man pages, and the library as a
# CMake package (matchcount::matchcount) and a pkg-config module.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

if(WIN32)
  install(TARGETS matchcount matchcount-files RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
  install(FILES man/matchcount.1 man/matchcount-files.1 DESTINATION man)
  return()
endif()

install(TARGETS matchcount matchcount-files RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Man pages are installed compressed, as Debian keeps them.
find_program(MATCHCOUNT_GZIP gzip)
foreach(page matchcount matchcount-files)
  if(MATCHCOUNT_GZIP)
    set(manual ${CMAKE_CURRENT_BINARY_DIR}/${page}.1.gz)
    add_custom_command(OUTPUT ${manual}
                       COMMAND ${MATCHCOUNT_GZIP} -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/man/${page}.1
                               > ${manual}
                       DEPENDS man/${page}.1 VERBATIM)
    add_custom_target(${page}_manual ALL DEPENDS ${manual})
  else()
    set(manual man/${page}.1)
  endif()
  install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES README.md LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/matchcount)
install(TARGETS libmatchcount EXPORT matchcountTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES include/matchcount/matchcount.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/matchcount)
install(EXPORT matchcountTargets NAMESPACE matchcount:: DESTINATION ${package_dir})
configure_package_config_file(cmake/matchcountConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/matchcountConfig.cmake
                              INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/matchcountConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/matchcountConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/matchcountConfigVersion.cmake
        DESTINATION ${package_dir})

# The pkg-config module finds the prefix from where it lies, so that it holds wherever the tree
# is installed or unpacked.
file(RELATIVE_PATH pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
if(MATCHCOUNT_HAVE_THREADS)
  set(MATCHCOUNT_PC_PRIVATE_LIBS "-pthread")
endif()
configure_file(cmake/matchcount.pc.in ${CMAKE_CURRENT_BINARY_DIR}/matchcount.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/matchcount.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
