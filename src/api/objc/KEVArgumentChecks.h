// The class checks of the manager's arguments. The app may pass any object
// where a string, data, an array or a value class is expected; each check
// looks at the class before anything is sent to the object, so a wrong class
// is refused (6017, or nil from a creation) instead of raising. Any thread.
#ifndef NEROVA_API_OBJC_KEV_ARGUMENT_CHECKS_H_
#define NEROVA_API_OBJC_KEV_ARGUMENT_CHECKS_H_

#import <Foundation/Foundation.h>
#include <objc/runtime.h>

// The code of a refused argument, answered through the failure block.
constexpr int kKEVInvalidParam = 6017;

// |object| is an instance (not a class object) of |cls| or a subclass. A
// class object is refused first: it would answer isKindOfClass: for NSObject.
inline bool KEVIsKind(id object, Class cls) {
  if (object == nil || class_isMetaClass(object_getClass(object))) return false;
  return [object respondsToSelector:@selector(isKindOfClass:)] && [object isKindOfClass:cls];
}

inline bool KEVIsString(id object) { return KEVIsKind(object, [NSString class]); }
inline bool KEVIsNonEmptyString(id object) { return KEVIsString(object) && [(NSString*)object length] != 0; }
inline bool KEVIsData(id object) { return KEVIsKind(object, [NSData class]); }
inline bool KEVIsArray(id object) { return KEVIsKind(object, [NSArray class]); }

inline bool KEVIsNonEmptyArray(id object) { return KEVIsArray(object) && [(NSArray*)object count] != 0; }

// nil, or an instance of |cls|.
inline bool KEVIsNilOrKind(id object, Class cls) { return object == nil || KEVIsKind(object, cls); }

// An array whose every element is of |cls| (an empty array passes).
inline bool KEVIsArrayOf(id object, Class cls) {
  if (!KEVIsArray(object)) return false;
  for (id element in (NSArray*)object) {
    if (!KEVIsKind(element, cls)) return false;
  }
  return true;
}

// nil, or an array of conversation IDs: every element a non-empty string
// (an empty array passes).
inline bool KEVIsConversationIDList(id list) {
  if (list == nil) return true;
  if (!KEVIsArray(list)) return false;
  for (id element in (NSArray*)list) {
    if (!KEVIsNonEmptyString(element)) return false;
  }
  return true;
}

#endif  // NEROVA_API_OBJC_KEV_ARGUMENT_CHECKS_H_
