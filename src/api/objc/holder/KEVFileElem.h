// KEVFileElem: the holder of a file element (type 6).
// Threads and ownership as KEVElem.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_FILE_ELEM_H_
#define NEROVA_API_OBJC_HOLDER_KEV_FILE_ELEM_H_

#import <Foundation/Foundation.h>

#include "api/objc/holder/KEVElem.h"

@interface KEVFileElem : KEVElem {
  NSString* _path;
  NSString* _uuid;
  NSString* _url;
  NSString* _filename;
  int _fileSize;
  int _businessId;
}

@property(nonatomic, retain) NSString* path;
@property(nonatomic, retain) NSString* uuid;
@property(nonatomic, retain) NSString* url;
@property(nonatomic, retain) NSString* filename;
@property(nonatomic, assign) int fileSize;  // bytes
@property(nonatomic, assign) int businessId;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_FILE_ELEM_H_
