#include "api/objc/V2KEVManager+MessageTranslation.h"

#include <map>
#include <string>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVBlock.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVMainQueue.h"
#include "api/objc/KEVRetained.h"
#include "api/objc/KEVScopedPool.h"
#include "core/engine/im_engine.h"

namespace {

void RefuseNow(V2KEVTranslateTextCompletion callback, NSString* text) {
  if (callback != nullptr) callback(kKEVInvalidParam, text, [NSDictionary dictionary]);
}

}  // namespace

@implementation V2KEVManager (MessageTranslation)

- (void)translateText:(NSArray*)sourceTextList
       sourceLanguage:(NSString*)source
       targetLanguage:(NSString*)target
           completion:(V2KEVTranslateTextCompletion)callback {
  if (!KEVIsArray(sourceTextList) || [sourceTextList count] == 0) {
    return RefuseNow(callback, @"sourceTextList is empty");
  }
  if (!KEVIsNonEmptyString(target)) return RefuseNow(callback, @"target language is empty");
  for (id text in sourceTextList) {
    if (!KEVIsString(text)) return RefuseNow(callback, @"sourceTextList is invalid");
  }
  // A source language of another class counts as none: the server detects
  // the language.
  std::string source_language = KEVIsString(source) ? [KEVConvert convertToNativeString:source] : std::string();
  KEVBlock<V2KEVTranslateTextCompletion> on_done(callback);
  im::IMEngine::GetInstance()->TranslateText(
      [KEVConvert ConvertToNativeStringVector:sourceTextList], source_language,
      [KEVConvert convertToNativeString:target],
      [on_done](int32_t code, const std::string& desc, const std::map<std::string, std::string>& translated) {
        KEVScopedPool pool;
        KEVRetained<NSDictionary*> result([KEVConvert convertToOCDictionary:translated]);
        KEVRetained<NSString*> text([KEVConvert convertToOCString:desc]);
        KEVBlock<V2KEVTranslateTextCompletion> block(on_done);
        KEVDispatchMain(^{
          if (block.get() != nullptr) block.get()(code, text.get(), result.get());
        });
      });
}

@end
