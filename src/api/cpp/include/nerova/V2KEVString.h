// V2KEVString: the text type of the exported C++ interface. It holds any
// bytes (NULs included) behind a private pointer and length, so the app and
// the library need not share a standard-library layout.
//
// Thread safety: a plain value; one thread uses an object at a time.
// Ownership: a string the app builds, copies or moves owns its storage;
// copies never share it. A string moved from is empty. The fields of a value
// the library reports may read the bytes of the engine record that value
// keeps; copying, moving or writing such a string gives it its own bytes.
#ifndef NEROVA_V2KEV_STRING_H_
#define NEROVA_V2KEV_STRING_H_

#include "nerova/V2KEVExport.h"

#include <cstddef>

class NEROVA_API V2KEVString {
 public:
  V2KEVString() : data_(nullptr), size_(0), borrowed_(0) {}
  // Copies the bytes up to the first NUL; null gives an empty string.
  V2KEVString(const char* text);  // NOLINT: implicit by design of the interface
  // Copies exactly |length| bytes, NULs included; null gives an empty string.
  V2KEVString(const char* data, unsigned long length);
  V2KEVString(const V2KEVString& other);
  V2KEVString(V2KEVString&& other) noexcept;
  virtual ~V2KEVString();

  V2KEVString& operator=(const V2KEVString& other);
  V2KEVString& operator=(V2KEVString&& other) noexcept;
  V2KEVString& operator=(const char* text);

  bool operator==(const V2KEVString& other) const;
  bool operator!=(const V2KEVString& other) const;
  // Byte-wise as unsigned bytes; a prefix sorts before the longer string.
  bool operator<(const V2KEVString& other) const;

  // No bounds check: the caller keeps |index| below Size(); index Size()
  // names the terminating NUL (of an empty string too), which must not be
  // changed.
  char& operator[](int index);

  size_t Size() const;
  size_t Length() const;
  bool Empty() const;
  // The bytes followed by a NUL; valid until the string changes or dies.
  const char* CString() const;

 private:
  friend class KEVStringBorrow;

  // Drops the bytes (freed when owned): the string is empty.
  void Reset();
  // Makes the string own a copy of |size| bytes from |data|.
  void Assign(const char* data, size_t size);

  // The bytes followed by a NUL, or null when empty. Owned unless
  // |borrowed_|: then they belong to the record of the value that holds this
  // string, which outlives it.
  char* data_;
  size_t size_ : 63;
  size_t borrowed_ : 1;
};

#endif  // NEROVA_V2KEV_STRING_H_
