// Reading and writing the process's descriptors, the same way on every system: a file of this
// name for each (io_posix.cpp, io_windows.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace matchcount::platform {

// Opens the file at path for reading: returns its descriptor, or the negated errno.
int open_input(const char* path);
// Closes a descriptor that open_input() gave.
void close_input(int fd);

// Reads up to size bytes into `into`: returns how many, 0 at the end of the input, or the
// negated errno of a failed read. Interrupted reads are retried. On Windows, whose programs read
// standard input in text mode, a Ctrl-Z byte ends the input, wherever it lies (a carriage return
// before a line feed, which text mode drops, reads as the whitespace it is).
long read_some(int fd, char* into, std::size_t size);

// The length of the text in bytes that fd gave: up to a Ctrl-Z on Windows, where that ends the
// input, and all of them elsewhere.
std::size_t text_length(const char* bytes, std::size_t size);

// Where a descriptor's reading stands in the regular file it reads, and how long that file is.
struct FilePosition {
  std::uint64_t offset;
  std::uint64_t size;
};

// The position of fd in the regular file it reads, where bytes can be read at any offset; nothing
// for a pipe, a terminal or any other kind of input.
std::optional<FilePosition> regular_file(int fd);

// Reads up to size bytes at offset into `into`: returns how many, 0 at the end of the file, or
// the negated errno of a failed read. Safe from several threads at once; a Ctrl-Z is not looked
// for, as text_length() does that.
long read_at(int fd, char* into, std::size_t size, std::uint64_t offset);

// Whether fd is a pipe or a socket, whose bytes arrive over time, and the system can tell how many
// wait to be read.
bool is_stream(int fd);

// How many bytes can be read from fd now without waiting; 0 if none, or if it cannot tell.
std::size_t bytes_waiting(int fd);

// Asks for a larger pipe buffer, so that a writer can get further ahead of the reader; a refusal
// changes nothing.
void widen_pipe(int fd);

// Writes all of text: returns 0, or the errno of the write that failed.
int write_all(int fd, std::string_view text);

// Makes a write to a reader that has gone away fail like any other, instead of ending the
// process with a signal.
void ignore_broken_pipe();

}  // namespace matchcount::platform
