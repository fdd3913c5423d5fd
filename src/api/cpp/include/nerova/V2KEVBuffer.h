// V2KEVBuffer: opaque bytes crossing the exported C++ interface (custom
// message data, face data, custom fields).
//
// Thread safety: a plain value; one thread uses an object at a time.
// Ownership: the buffer owns its block; copies get their own block. An empty
// buffer built by a constructor has a null Data() and Size() 0.
#ifndef NEROVA_V2KEV_BUFFER_H_
#define NEROVA_V2KEV_BUFFER_H_

#include "nerova/V2KEVExport.h"

#include <cstddef>

class NEROVA_API V2KEVBuffer {
 public:
  V2KEVBuffer() : data_(nullptr), size_(0) {}
  // Copies |size| bytes when |data| is not null and |size| > 0; else empty.
  V2KEVBuffer(const unsigned char* data, unsigned long size);
  V2KEVBuffer(const V2KEVBuffer& other);
  virtual ~V2KEVBuffer();
  V2KEVBuffer& operator=(const V2KEVBuffer& other);

  const unsigned char* Data() const;
  size_t Size() const;

 private:
  unsigned char* data_;
  size_t size_;
};

#endif  // NEROVA_V2KEV_BUFFER_H_
