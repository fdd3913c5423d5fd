// KEVStringBorrow: lets the library point a V2KEVString at bytes that a
// value's engine record keeps, instead of copying them. Used by the
// conversions that fill a value from the record the value then holds, so the
// bytes outlive every string that borrows them.
//
// REQUIRES of a caller: the bytes end in a NUL, never change, and live at
// least as long as the value that holds the string (the value keeps their
// record). The string copies them as soon as it is copied, moved or written.
//
// Thread safety: as the string itself. Static only.
#ifndef NEROVA_API_CPP_VALUES_KEV_STRING_BORROW_H_
#define NEROVA_API_CPP_VALUES_KEV_STRING_BORROW_H_

#include <cstddef>
#include <string>

#include "nerova/V2KEVString.h"

class KEVStringBorrow {
 public:
  KEVStringBorrow() = delete;

  // |string| reads |size| bytes at |data| (followed by a NUL); no bytes
  // leave it empty.
  // Inline: a received message's conversion borrows a dozen strings.
  static void Borrow(V2KEVString* string, const char* data, size_t size) {
    if (string->data_ != nullptr) string->Reset();
    if (data == nullptr || size == 0) return;
    // The string never writes or frees these bytes.
    string->data_ = const_cast<char*>(data);
    string->size_ = size;
    string->borrowed_ = 1;
  }
  // |string| reads the bytes of |bytes|, which must not change any more.
  static void Borrow(V2KEVString* string, const std::string& bytes) { Borrow(string, bytes.data(), bytes.size()); }
  static bool IsBorrowed(const V2KEVString& string) { return string.borrowed_ != 0; }
  // Copies |from| into |to|, or lets |to| borrow the same bytes when |from|
  // borrows them: for a copy of a value that holds |from|'s record too.
  static void CopySharing(V2KEVString* to, const V2KEVString& from);
};

#endif  // NEROVA_API_CPP_VALUES_KEV_STRING_BORROW_H_
