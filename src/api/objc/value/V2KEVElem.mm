#include "api/objc/value/V2KEVElem.h"

#include <string>

#include "api/objc/KEVConvert.h"
#include "api/objc/holder/KEVElem.h"
#include "api/objc/holder/KEVMessage.h"
#include "api/objc/value/V2KEVCustomElem.h"
#include "api/objc/value/V2KEVFaceElem.h"
#include "api/objc/value/V2KEVFileElem.h"
#include "api/objc/value/V2KEVGroupTipsElem.h"
#include "api/objc/value/V2KEVImageElem.h"
#include "api/objc/value/V2KEVLocationElem.h"
#include "api/objc/value/V2KEVMergerElem.h"
#include "api/objc/value/V2KEVSoundElem.h"
#include "api/objc/value/V2KEVTextElem.h"
#include "api/objc/value/V2KEVVideoElem.h"
#include "core/engine/im_engine.h"

namespace {

void LogAppendElemError(int line, const char* text) {
  im::IMEngine::GetInstance()->WriteLog(im::kLogLevelError, "V2KEVMessage", "-[V2KEVElem appendElem:]", line, text);
}

}  // namespace

@implementation V2KEVElem

- (instancetype)init {
  KEVElem* holder = [[KEVElem alloc] init];
  self = [self initWithElement:holder];
  [holder release];
  return self;
}

- (instancetype)initWithElement:(KEVElem*)element {
  self = [super init];
  if (self == nil) return nil;
  _elem = [element retain];
  return self;
}

- (void)dealloc {
  [_elem release];
  [super dealloc];
}

- (KEVElem*)getElement {
  return _elem;
}

+ (V2KEVElem*)elemWithHolder:(KEVElem*)element {
  if (element == nil) return nil;
  Class view = [V2KEVElem class];
  switch ([element nativeElementType]) {
    case 1: view = [V2KEVTextElem class]; break;
    case 2: view = [V2KEVCustomElem class]; break;
    case 3: view = [V2KEVImageElem class]; break;
    case 4: view = [V2KEVSoundElem class]; break;
    case 5: view = [V2KEVVideoElem class]; break;
    case 6: view = [V2KEVFileElem class]; break;
    case 7: view = [V2KEVLocationElem class]; break;
    case 8: view = [V2KEVFaceElem class]; break;
    case 9: view = [V2KEVGroupTipsElem class]; break;
    case 10: view = [V2KEVMergerElem class]; break;
    default: break;
  }
  return [[[view alloc] initWithElement:element] autorelease];
}

- (V2KEVElem*)nextElem {
  KEVMessage* message = [_elem message];
  if (message == nil) return nil;
  return [V2KEVElem elemWithHolder:[message elementAtIndex:[_elem elementIndex] + 1]];
}

- (void)appendElem:(V2KEVElem*)elem {
  if (elem == nil) {
    LogAppendElemError(__LINE__, "elem is nil");
    return;
  }
  KEVMessage* message = [_elem message];
  if (message == nil) {
    LogAppendElemError(__LINE__, "elem must from message created by createXXXMessage method");
    return;
  }
  if (![elem isKindOfClass:[V2KEVTextElem class]] && ![elem isKindOfClass:[V2KEVCustomElem class]] &&
      ![elem isKindOfClass:[V2KEVFaceElem class]] && ![elem isKindOfClass:[V2KEVLocationElem class]]) {
    LogAppendElemError(__LINE__, "appendElem error, not support this elem type");
    return;
  }
  [message addElement:[elem getElement]];
}

@end
