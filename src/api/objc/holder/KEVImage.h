// KEVImage: one picture of an image element as V2KEVImage shows it: its
// kind (1 origin, 2 thumb, 4 large), upload ID, URL, size and dimensions.
// Filled by V2KEVImageElem from a KEVImageElem. One thread at a time.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_IMAGE_H_
#define NEROVA_API_OBJC_HOLDER_KEV_IMAGE_H_

#import <Foundation/Foundation.h>

@interface KEVImage : NSObject {
  NSInteger _type;
  NSString* _uuid;
  NSString* _url;
  int _size;
  int _width;
  int _height;
}

@property(nonatomic, assign) NSInteger type;
@property(nonatomic, retain) NSString* uuid;
@property(nonatomic, retain) NSString* url;
@property(nonatomic, assign) int size;
@property(nonatomic, assign) int width;
@property(nonatomic, assign) int height;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_IMAGE_H_
