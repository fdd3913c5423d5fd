#include "api/objc/convert/KEVConvert+Properties.h"

#include <objc/runtime.h>

#include <cstdlib>

@implementation KEVConvert (Properties)

+ (NSString*)convertToPropertiesString:(id)object {
  if (object == nil) return nil;
  unsigned int count = 0;
  Ivar* ivars = class_copyIvarList(object_getClass(object), &count);
  NSMutableArray* names = [NSMutableArray arrayWithCapacity:count];
  for (unsigned int i = 0; i < count; ++i) {
    NSString* name = [NSString stringWithUTF8String:ivar_getName(ivars[i])];
    if ([name hasPrefix:@"_"]) name = [name substringFromIndex:1];
    if ([object respondsToSelector:NSSelectorFromString(name)]) [names addObject:name];
  }
  free(ivars);
  return [self convertToPropertiesString:object names:names];
}

+ (NSString*)convertToPropertiesString:(id)object names:(NSArray*)names {
  if (object == nil) return nil;
  NSMutableString* text = [NSMutableString string];
  for (NSString* name in names) {
    if ([text length] != 0) [text appendString:@", "];
    id value = [object respondsToSelector:NSSelectorFromString(name)] ? [object valueForKey:name] : nil;
    if (value != nil) {
      [text appendFormat:@"%@:%@", name, value];
    } else {
      [text appendFormat:@"%@:(null)", name];
    }
  }
  return [NSString stringWithFormat:@"%@:<%@>", NSStringFromClass([object class]), text];
}

@end

NSString* KEVDescribe(id object, std::initializer_list<const char*> names) {
  NSMutableArray* list = [NSMutableArray arrayWithCapacity:names.size()];
  for (const char* name : names) [list addObject:[NSString stringWithUTF8String:name]];
  return [KEVConvert convertToPropertiesString:object names:list];
}
