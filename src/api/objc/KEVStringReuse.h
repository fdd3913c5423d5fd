// KEVStringReuse: while one is open on a thread, KEVNewSharedOCString gives
// back the string it made a moment ago for the same text instead of making
// another. The messages of one received event mostly repeat their sender's
// ID and nick name and their receiver, and making an NSString (an object,
// a copy of the bytes, a check of the encoding) costs more here than the
// rest of converting such a field. Strings are immutable, so sharing one is
// not seen by the app except as equal strings being the same object.
//
// A few recent texts (the one used least recently gives way to a new one),
// each string held until the scope ends. Scopes nest; the inner one serves
// until it ends. Stack only,
// one thread.
#ifndef NEROVA_API_OBJC_KEV_STRING_REUSE_H_
#define NEROVA_API_OBJC_KEV_STRING_REUSE_H_

#import <Foundation/Foundation.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class KEVStringReuse {
 public:
  KEVStringReuse();
  ~KEVStringReuse();
  KEVStringReuse(const KEVStringReuse&) = delete;
  KEVStringReuse& operator=(const KEVStringReuse&) = delete;

  // The scope open on this thread, or null.
  static KEVStringReuse* Current();

  // The string for |text| (not empty), owned by the caller (+1): the one
  // kept for the same text, or a new one, which is then kept.
  NSString* NewString(const std::string& text);

 private:
  struct Entry {
    std::string text;
    NSString* string = nil;
    std::uint64_t used = 0;  // |clock_| when last asked for
  };
  static constexpr std::size_t kSlots = 8;
  // Texts longer than this are message contents or IDs, which do not
  // repeat: they are made afresh and not kept.
  static constexpr std::size_t kLongestKept = 128;

  std::array<Entry, kSlots> entries_;
  std::uint64_t clock_ = 0;
  KEVStringReuse* outer_;
};

// As KEVNewOCString (+1, nil for an empty text), reusing the string of the
// scope open on this thread, if any. For the fields that repeat from one
// message to the next (user IDs, names, group IDs), not for contents.
NSString* KEVNewSharedOCString(const std::string& text);

#endif  // NEROVA_API_OBJC_KEV_STRING_REUSE_H_
