// Every number of one input, read to its end by the road that suits it.
#pragma once

#include "count/list_values.hpp"
#include "parse/failure.hpp"

namespace matchcount {

// Reads every number from fd into values, on at most `cpus` threads: a long regular file in parts
// at known offsets, a pipe or socket in windows of what has arrived, anything else and a short
// file token by token. Stops at the first token that is not a number, in input order.
Status read_whole_list(int fd, ListValues& values, unsigned cpus);

}  // namespace matchcount
