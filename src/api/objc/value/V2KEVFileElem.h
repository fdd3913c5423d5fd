// V2KEVFileElem: the app's view of a file element (read-only). Forwards to
// its KEVFileElem holder; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_FILE_ELEM_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_FILE_ELEM_H_

#import <Foundation/Foundation.h>

#include "api/objc/value/V2KEVElem.h"

@interface V2KEVFileElem : V2KEVElem

@property(nonatomic, readonly) NSString* path;
@property(nonatomic, readonly) NSString* uuid;
@property(nonatomic, readonly) NSString* filename;
@property(nonatomic, readonly) int fileSize;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_FILE_ELEM_H_
