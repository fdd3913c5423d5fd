// V2KEVMessageManagerImpl: local and cloud message search.
#include <string>
#include <utility>
#include <vector>

#include "api/cpp/callback/operation_answer.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/convert/message_query_convert.h"
#include "api/cpp/manager/v2kev_message_manager_impl.h"
#include "core/engine/im_engine.h"

// Converts the parameters, searches, and returns the total with the converted items. The false
// flag asks the converter for the local form of the search, where the cloud version passes true. A
// failed conversion is refused before the engine is reached.
void V2KEVMessageManagerImpl::SearchLocalMessages(const V2KEVMessageSearchParam& searchParam,
                                                  V2KEVValueCallback<V2KEVMessageSearchResult>* callback) {
  im::MessageSearchParam param;
  if (!ConvertToIMMessageSearchParam(searchParam, false, &param)) {
    return v2kev::RejectNow(callback, "invalid conversationID");
  }
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->SearchLocalMessage(param, [ref](int32_t code, const std::string& message, uint32_t total,
                                                               const std::vector<im::MessageSearchResultItem>& items) {
    if (code != 0) return v2kev::PostError(kFile, ref, code, message);
    v2kev::PostValue(kFile, ref, ConvertToV2KEVMessageSearchResult(total, items));
  });
}

// Same path as the local search, but the engine's answer also carries a cursor.
void V2KEVMessageManagerImpl::SearchCloudMessages(const V2KEVMessageSearchParam& searchParam,
                                                  V2KEVValueCallback<V2KEVMessageSearchResult>* callback) {
  im::MessageSearchParam param;
  if (!ConvertToIMMessageSearchParam(searchParam, true, &param)) {
    return v2kev::RejectNow(callback, "invalid conversationID");
  }
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->SearchCloudMessage(
      param, [ref](int32_t code, const std::string& message, uint32_t total, const std::string& cursor,
                   const std::vector<im::MessageSearchResultItem>& items) {
        // On failure only the code and text are reported; total, items and cursor are not passed
        // on.
        if (code != 0) return v2kev::PostError(kFile, ref, code, message);
        V2KEVMessageSearchResult result = ConvertToV2KEVMessageSearchResult(total, items);
        // The shared converter takes only the total and the items, so the cursor has to be added
        // afterwards. Without this line the caller would lose the position from which to continue
        // the search.
        result.searchCursor = ConvertToV2KEVString(cursor);
        v2kev::PostValue(kFile, ref, std::move(result));
      });
}
