// KEVConvert (Properties): the description text of the public value
// classes: "<Class>:<name:value, ...>" over the properties the object's own
// class declares, in declaration order, read by key-value coding. This
// runtime keeps no property list, so the names come from the class's own
// instance variables ("_name" gives "name", those the object has a getter
// for); a wrapper whose properties forward to a holder names them itself.
// Stateless; any thread.
#ifndef NEROVA_API_OBJC_CONVERT_KEV_CONVERT_PROPERTIES_H_
#define NEROVA_API_OBJC_CONVERT_KEV_CONVERT_PROPERTIES_H_

#import <Foundation/Foundation.h>

#include <initializer_list>

#include "api/objc/KEVConvert.h"

@interface KEVConvert (Properties)

+ (NSString*)convertToPropertiesString:(id)object;
// The same text over the given property names, in their order.
+ (NSString*)convertToPropertiesString:(id)object names:(NSArray*)names;

@end

// The description of a wrapper class: convertToPropertiesString:names: over
// the properties its own class declares, given in their declaration order
// (the wrappers forward them to holders, so they have no ivars to list).
NSString* KEVDescribe(id object, std::initializer_list<const char*> names);

#endif  // NEROVA_API_OBJC_CONVERT_KEV_CONVERT_PROPERTIES_H_
