// Drives copy-on-write buffers with operations read from the input and
// checks them against a plain string model: copies never see each other's
// changes, and sizes and known bytes always match.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;

constexpr int kHandles = 4;

// SetSize may grow a buffer without giving the new bytes a defined value. The model fills them
// with zeros, but known stops short of them, so they are never compared.
struct Model {
  std::string bytes;  // the content
  size_t known = 0;   // leading bytes whose value is defined
};

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool done() const { return pos_ >= size_; }
  // Past the end this yields 0, so an operation cut off by the end of input still runs.
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // Two bytes make a 12-bit number, reduced to 0..2999: 0xFF and 0xFF give 4095, then 1095.
  size_t Small() { return (size_t{Byte()} << 4 | Byte() >> 4) % 3000; }
  std::string Bytes() {
    size_t n = Byte() % 64;
    n = n < size_ - pos_ ? n : size_ - pos_;
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

void Check(const NQCopyOnWriteBuffer& b, const Model& m) {
  if (b.size() != m.bytes.size() || b.empty() != m.bytes.empty()) std::abort();
  if (b.capacity() < b.size()) std::abort();
  if (m.known > 0 && std::memcmp(b.cdata(), m.bytes.data(), m.known) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  NQCopyOnWriteBuffer handles[kHandles];
  Model models[kHandles];
  while (!in.done()) {
    const uint8_t op = in.Byte();
    // The low two bits of op pick i, the next two j, and the high four the operation: 0x16 moves
    // handle 2 into handle 1. High values 9 to 15 wrap round to cases 0 to 6.
    const int i = op % kHandles;
    const int j = (op >> 2) % kHandles;
    NQCopyOnWriteBuffer& b = handles[i];
    Model& m = models[i];
    switch ((op >> 4) % 9) {
      case 0:
        handles[j] = handles[i];
        models[j] = models[i];
        break;
      case 1:
        if (i != j) {
          handles[j] = std::move(handles[i]);
          models[j] = models[i];
          // The moved-from handle must read as empty, which the check after the switch enforces.
          models[i] = Model();
        }
        break;
      case 2: {
        std::string s = in.Bytes();
        b.SetData(s.data(), s.size());
        m.bytes = s;
        m.known = s.size();
        break;
      }
      case 3: {
        std::string s = in.Bytes();
        b.AppendData(s.data(), s.size());
        // After an undefined gap the new bytes lie beyond the known prefix, so known stays put.
        if (m.known == m.bytes.size()) m.known += s.size();
        m.bytes += s;
        break;
      }
      case 4: {
        // Append a part of the buffer to itself (bounded: this doubles).
        if (b.size() > 4096) break;
        size_t from = b.empty() ? 0 : in.Byte() % b.size();
        size_t n = b.size() - from;
        std::string part = m.bytes.substr(from, n);
        // from + n is the full size, so this holds only when the whole buffer is known.
        bool part_known = from + n <= m.known;
        // The source lies inside the buffer being appended to, so growth must not lose it before
        // it is copied.
        b.AppendData(b.cdata() == nullptr ? nullptr : b.cdata() + from, n);
        if (m.known == m.bytes.size() && part_known) m.known += n;
        m.bytes += part;
        break;
      }
      case 5: {
        size_t n = in.Small();
        b.SetSize(n);
        // Shrinking cuts the known prefix; growing from 5 to 10 leaves it at 5.
        m.known = m.known < n ? m.known : n;
        m.bytes.resize(n);
        break;
      }
      case 6:
        // The model is left alone: reserving room must change neither size nor content.
        b.EnsureCapacity(in.Small());
        break;
      case 7:
        b.Clear();
        m = Model();
        break;
      case 8: {
        // Write through data() on a private buffer, as a producer would.
        if (!b.empty()) {
          b.SetSize(b.size());  // makes it private
          uint8_t v = in.Byte();
          b.data()[0] = v;
          m.bytes[0] = static_cast<char>(v);
          if (m.known == 0) m.known = 1;
        }
        break;
      }
    }
    // All handles are checked, not just the one changed, because a write leaking into a shared
    // copy shows up in another handle.
    for (int k = 0; k < kHandles; ++k) Check(handles[k], models[k]);
  }
  return 0;
}
