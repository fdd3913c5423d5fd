// SM4-ECB over one database page (type 3 of the page cipher): every 16-byte
// block on its own with the first 16 key bytes. Thread-safe, no state.
#ifndef NEROVA_CORE_STORAGE_SQLITE_SM4_PAGE_TRANSFORM_H_
#define NEROVA_CORE_STORAGE_SQLITE_SM4_PAGE_TRANSFORM_H_

#include <cstddef>
#include <cstdint>

// |size| is a multiple of 16; |in| and |out| may be the same buffer.
void Sm4PageTransform(int mode, const uint8_t* key16, const uint8_t* in, std::size_t size,
                      uint8_t* out);

#endif  // NEROVA_CORE_STORAGE_SQLITE_SM4_PAGE_TRANSFORM_H_
