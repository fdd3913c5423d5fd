// An NSString as test expectations compare and print it.
#ifndef NEROVA_TESTS_API_OBJC_PRINTABLE_TEXT_H_
#define NEROVA_TESTS_API_OBJC_PRINTABLE_TEXT_H_

#import <Foundation/Foundation.h>

#include <string>

// The UTF-8 text of |text|, or "(nil)" for nil.
inline std::string PrintableText(NSString* text) { return text != nil ? [text UTF8String] : "(nil)"; }

#endif  // NEROVA_TESTS_API_OBJC_PRINTABLE_TEXT_H_
