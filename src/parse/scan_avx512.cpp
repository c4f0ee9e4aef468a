// The scan compiled for AVX-512: a block in one 64-byte vector, classified into masks directly.
#include "parse/avx512_bytes.hpp"
#include "parse/four_at_once.hpp"
#include "parse/scan_kernel.hpp"

namespace matchcount {
namespace {

// The numbers are converted four at a time as with AVX2.
struct Avx512 : Avx512Bytes<Avx512>, FourAtOnce<Avx512> {};

}  // namespace

// Called through the registry of scans.
// cppcheck-suppress unusedFunction
std::size_t scan_avx512(const char*& pos, const char* end, std::uint64_t& lines,
                        std::int32_t* values, std::size_t room) {
  return BlockScan<Avx512>::scan(pos, end, lines, values, room);
}

}  // namespace matchcount
