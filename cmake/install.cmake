# What `cmake --install` puts in place: the programs and their man pages, and the library as a
# CMake package (matchcount::matchcount) and a pkg-config module. On Windows the programs lie at
# the top of the tree, beside the README, licence and notices in CR LF, to unpack and run.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The man pages, carrying the project's version.
foreach(page matchcount matchcount-files)
  file(READ man/${page}.1 manual)
  string(REGEX REPLACE "\"matchcount [0-9.]+\"" "\"matchcount ${PROJECT_VERSION}\"" manual
                       "${manual}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1 "${manual}")
endforeach()

if(WIN32)
  install(TARGETS matchcount matchcount-files RUNTIME DESTINATION . COMPONENT tools)
  foreach(text README.md LICENSE CHANGELOG.md packaging/windows-notices.txt)
    get_filename_component(name ${text} NAME)
    file(READ ${text} content)
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/crlf/${name} "${content}")
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/crlf/${name} DESTINATION . COMPONENT tools)
  endforeach()
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/matchcount.1
                ${CMAKE_CURRENT_BINARY_DIR}/man/matchcount-files.1 DESTINATION man COMPONENT tools)
else()
  install(TARGETS matchcount matchcount-files RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT tools)
  # Man pages are installed compressed, as Debian keeps them.
  find_program(MATCHCOUNT_GZIP gzip)
  foreach(page matchcount matchcount-files)
    set(manual ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1)
    if(MATCHCOUNT_GZIP)
      add_custom_command(OUTPUT ${manual}.gz
                         COMMAND ${MATCHCOUNT_GZIP} -9n -c ${manual} > ${manual}.gz
                         DEPENDS ${manual} VERBATIM)
      add_custom_target(${page}_manual ALL DEPENDS ${manual}.gz)
      set(manual ${manual}.gz)
    endif()
    install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
  endforeach()
  include(cmake/debian_docs.cmake)
endif()

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/matchcount)
install(TARGETS libmatchcount EXPORT matchcountTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT dev
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES include/matchcount/matchcount.hpp
              ${CMAKE_CURRENT_BINARY_DIR}/include/matchcount/version.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/matchcount COMPONENT dev)
install(EXPORT matchcountTargets NAMESPACE matchcount:: DESTINATION ${package_dir} COMPONENT dev)
configure_package_config_file(cmake/matchcountConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/matchcountConfig.cmake
                              INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/matchcountConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/matchcountConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/matchcountConfigVersion.cmake
        DESTINATION ${package_dir} COMPONENT dev)

# The pkg-config module finds the prefix from where it lies, so that it holds wherever the tree
# is installed or unpacked.
file(RELATIVE_PATH pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
if(MATCHCOUNT_HAVE_THREADS)
  set(MATCHCOUNT_PC_PRIVATE_LIBS "-pthread")
endif()
configure_file(cmake/matchcount.pc.in ${CMAKE_CURRENT_BINARY_DIR}/matchcount.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/matchcount.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
