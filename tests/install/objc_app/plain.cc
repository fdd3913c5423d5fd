// A plain C++ source of the Objective-C app, compiled with the flags the
// package gives every source and warnings as errors: none of the
// Objective-C toolchain's flags may reach it.
#include <nerova/V2KEVManager.h>

#include <immintrin.h>

#include <cstdint>
#include <random>
#include <string>

std::string PlainVersion() { return V2KEVManager::GetInstance()->GetVersion().CString(); }

// CRC-32C of the first number of a Mersenne twister seeded with 55.
uint32_t PlainChecksum() {
  std::mt19937 random(55);
  return _mm_crc32_u32(0, static_cast<uint32_t>(random()));
}
