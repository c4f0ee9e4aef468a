# The reader's scan compiled once for each x86 instruction set it has code for, each file with
# its own flags; the program picks one at run time. Other processors use the portable loop.
function(matchcount_add_vector_scans target)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
    target_sources(${target} PRIVATE src/scan_sse2.cpp src/scan_avx2.cpp)
    set_source_files_properties(src/scan_sse2.cpp PROPERTIES COMPILE_OPTIONS "-msse2")
    set_source_files_properties(src/scan_avx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2")
    set_source_files_properties(src/platform/cpu.cpp src/scan.cpp
                                PROPERTIES COMPILE_DEFINITIONS MATCHCOUNT_X86_SCANS=1)
  endif()
endfunction()
