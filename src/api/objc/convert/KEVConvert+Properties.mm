#include "api/objc/convert/KEVConvert+Properties.h"

#include <objc/runtime.h>

#include <cstdlib>

@implementation KEVConvert (Properties)

+ (NSString*)convertToPropertiesString:(id)object {
  if (object == nil) return nil;
  Class cls = object_getClass(object);
  unsigned int count = 0;
  objc_property_t* properties = class_copyPropertyList(cls, &count);
  NSMutableString* text = [NSMutableString string];
  for (unsigned int i = 0; i < count; ++i) {
    NSString* name = [NSString stringWithUTF8String:property_getName(properties[i])];
    if (i != 0) [text appendString:@", "];
    id value = [object respondsToSelector:NSSelectorFromString(name)] ? [object valueForKey:name] : nil;
    if (value != nil) {
      [text appendFormat:@"%@:%@", name, value];
    } else {
      [text appendFormat:@"%@:(null)", name];
    }
  }
  free(properties);
  return [NSString stringWithFormat:@"%@:<%@>", NSStringFromClass(cls), text];
}

@end
