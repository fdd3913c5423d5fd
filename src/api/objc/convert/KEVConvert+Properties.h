// KEVConvert (Properties): the description text of the public value
// classes: "<Class>:<name:value, ...>" over the properties the object's own
// class declares, in declaration order, read by key-value coding. Stateless;
// any thread.
#ifndef NEROVA_API_OBJC_CONVERT_KEV_CONVERT_PROPERTIES_H_
#define NEROVA_API_OBJC_CONVERT_KEV_CONVERT_PROPERTIES_H_

#import <Foundation/Foundation.h>

#include "api/objc/KEVConvert.h"

@interface KEVConvert (Properties)

+ (NSString*)convertToPropertiesString:(id)object;

@end

#endif  // NEROVA_API_OBJC_CONVERT_KEV_CONVERT_PROPERTIES_H_
