// A reference-counted block of bytes that an asynchronous socket operation
// reads into or writes from. The caller keeps a reference while the operation
// is pending, and the socket keeps one too, so the bytes stay alive until the
// completion runs even when the caller drops its own reference. References
// may be taken and dropped on any thread; the bytes themselves belong to
// whoever is using the buffer at the moment (one socket operation at a time).
#ifndef NEROVA_PLATFORM_NET_IO_BUFFER_H_
#define NEROVA_PLATFORM_NET_IO_BUFFER_H_

#include <cstddef>
#include <memory>
#include <span>

#include "platform/base/ref_counted.h"
#include "platform/base/scoped_refptr.h"

namespace net {

class IOBuffer : public base::RefCountedThreadSafe<IOBuffer> {
 public:
  // A buffer without bytes (data() is null, size() 0).
  IOBuffer();
  // A buffer of |size| zeroed bytes; a negative size is taken as 0.
  explicit IOBuffer(int size);
  IOBuffer(const IOBuffer&) = delete;
  IOBuffer& operator=(const IOBuffer&) = delete;

  char* data() const { return data_; }
  uint8_t* bytes() const { return reinterpret_cast<uint8_t*>(data_); }
  // The bytes available from data(). For the draining and growable buffers
  // this is the part that data() points at, not the whole allocation.
  int size() const { return size_; }
  std::span<char> span() const { return {data_, static_cast<std::size_t>(size_)}; }

 protected:
  friend class base::RefCountedThreadSafe<IOBuffer>;

  // Points at bytes owned by a subclass; they must outlive the buffer's use.
  IOBuffer(char* data, int size) : data_(data), size_(size) {}
  virtual ~IOBuffer();

  // Lets a subclass move the window that data() shows.
  void SetWindow(char* data, int size) {
    data_ = data;
    size_ = size;
  }

 private:
  std::unique_ptr<char[]> owned_;
  char* data_ = nullptr;
  int size_ = 0;
};

}  // namespace net

#endif  // NEROVA_PLATFORM_NET_IO_BUFFER_H_
