// V2KEVManager (MessageTranslation): translating texts on the server.
//
// translateText:... answers through one completion block: the code, the
// text and a dictionary from each source text to its translation (empty,
// never nil, on a failure). A refused argument answers 6017 at once on the
// calling thread; the engine's answer comes on the main queue. Any thread.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_MESSAGE_TRANSLATION_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_MESSAGE_TRANSLATION_H_

#import <Foundation/Foundation.h>

#include "api/objc/V2KEVManager.h"

typedef void (^V2KEVTranslateTextCompletion)(int code, NSString* desc, NSDictionary* result);

@interface V2KEVManager (MessageTranslation)

// sourceLanguage nil or empty: the server detects it.
- (void)translateText:(NSArray*)sourceTextList
       sourceLanguage:(NSString*)source
       targetLanguage:(NSString*)target
           completion:(V2KEVTranslateTextCompletion)callback;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_MESSAGE_TRANSLATION_H_
