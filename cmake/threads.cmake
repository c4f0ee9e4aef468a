# Whether the standard library has threads: MinGW-w64's compilers with the win32 thread model
# have no std::thread, and the program then runs on one thread. Sets MATCHCOUNT_HAVE_THREADS and
# tells every source through MATCHCOUNT_THREADS.
find_package(Threads)
include(CheckCXXSourceCompiles)
if(Threads_FOUND)
  set(CMAKE_REQUIRED_LIBRARIES Threads::Threads)
endif()
check_cxx_source_compiles("
  #include <condition_variable>
  #include <mutex>
  #include <thread>
  int main() { std::mutex m; std::condition_variable c; std::thread([] {}).join(); }"
  MATCHCOUNT_HAVE_THREADS)
unset(CMAKE_REQUIRED_LIBRARIES)
if(MATCHCOUNT_HAVE_THREADS)
  add_compile_definitions(MATCHCOUNT_THREADS=1)
else()
  add_compile_definitions(MATCHCOUNT_THREADS=0)
endif()
