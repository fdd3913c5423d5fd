// The answer shape both topic fetchers share: code, message, the topics'
// results in topic-ID order and the topics' last messages.
#ifndef NEROVA_CORE_GROUP_TOPIC_TOPIC_FETCH_TYPES_H_
#define NEROVA_CORE_GROUP_TOPIC_TOPIC_FETCH_TYPES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine/util/module_util.h"
#include "core/foundation/time/time_util.h"
#include "core/group/codec/topic_info_codec.h"
#include "core/model/group_result/group_info_get_result.h"
#include "platform/base/callback.h"

using TopicResults = std::vector<im::GroupInfoGetResult>;
using TopicFetchCallback = base::OnceCallback<void(int32_t code, const std::string& message,
                                                   const TopicResults& results, const MessageList& last_messages)>;

// The results of a fetch in topic-ID order, each stamped with the server
// time of now as its last_update_time.
inline TopicResults TopicResultsOf(const TopicInfoCodec::ResultMap& results) {
  const uint64_t now = GetServerTimeMs();
  TopicResults list;
  list.reserve(results.size());
  for (const auto& [topic_id, result] : results) {
    list.push_back(result);
    list.back().group_info.last_update_time = now;
  }
  return list;
}

#endif  // NEROVA_CORE_GROUP_TOPIC_TOPIC_FETCH_TYPES_H_
