// The scan compiled for AVX-512 with VBMI and VBMI2: a block's numbers converted eight at once,
// their bytes gathered from the block's register.
#include "parse/avx512_bytes.hpp"
#include "parse/eight_at_once.hpp"
#include "parse/scan_kernel.hpp"

namespace matchcount {
namespace {

struct Avx512Vbmi : Avx512Bytes<Avx512Vbmi>, EightAtOnce<Avx512Vbmi> {};

}  // namespace

// Called through the registry of scans.
// cppcheck-suppress unusedFunction
std::size_t scan_avx512_vbmi(const char*& pos, const char* end, std::uint64_t& lines,
                             std::int32_t* values, std::size_t room) {
  return BlockScan<Avx512Vbmi>::scan(pos, end, lines, values, room);
}

}  // namespace matchcount
