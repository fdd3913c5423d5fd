// TopicInfoCodec: the bodies of a community's topics (create, delete,
// change, read) and the decoders of their answers. Topics are groups of
// their own inside a community, so a read answer yields im::GroupInfo
// records of type "Community" with the login user's own data in each.
// Decoders return "error_code" and "error_message" and write their outputs
// only on success. Stateless; owned by the topic logic and the topic
// fetchers, used on the logic thread.
#ifndef NEROVA_CORE_GROUP_CODEC_TOPIC_INFO_CODEC_H_
#define NEROVA_CORE_GROUP_CODEC_TOPIC_INFO_CODEC_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"
#include "core/message/wire/message_encoder.h"
#include "core/model/group/group_info.h"
#include "core/model/group_change/group_info_modify_param.h"
#include "core/model/group_result/group_info_get_result.h"
#include "core/model/group_result/group_topic_operation_result.h"
#include "core/model/message/message.h"

class TopicInfoCodec {
 public:
  using Body = std::unique_ptr<im::basic::NQCopyOnWriteBuffer>;
  using ResultMap = std::map<std::string, im::GroupInfoGetResult>;
  using Messages = std::vector<std::shared_ptr<im::Message>>;

  TopicInfoCodec();
  TopicInfoCodec(const TopicInfoCodec&) = delete;
  TopicInfoCodec& operator=(const TopicInfoCodec&) = delete;
  ~TopicInfoCodec();

  // |topic|: its community ID, name, face URL, custom string and custom
  // fields, and its ID when the caller chose one.
  Body EncodeCreateTopicRequest(const im::GroupInfo& topic) const;
  Body EncodeDeleteTopicRequest(const std::string& community_id, const std::vector<std::string>& topic_ids) const;
  // The fields flagged in the modify word; the community ID comes from the
  // topic ID.
  Body EncodeSetTopicInfoRequest(const im::GroupInfoModifyParam& param) const;
  Body EncodeGetTopicInfoRequest(const std::string& community_id, const std::vector<std::string>& topic_ids) const;

  base::Value DecodeCreateTopicResponse(const im::basic::NQCopyOnWriteBuffer& body, std::string* topic_id) const;
  // One result per answered topic, each named with |community_id|.
  base::Value DecodeDeleteTopicResponse(const std::string& community_id, const im::basic::NQCopyOnWriteBuffer& body,
                                        std::vector<im::GroupTopicOperationResult>* results) const;
  // |first|, |second|: the answer's fields 2 and 3, on success.
  base::Value DecodeSetTopicInfoResponse(const im::basic::NQCopyOnWriteBuffer& body, std::string* first,
                                         std::string* second) const;
  // Fills |results| (a topic already there keeps its first record), appends
  // the topics' last messages to |messages| and the further topic IDs the
  // server names to |more_ids|.
  base::Value DecodeGetTopicInfoResponse(const im::basic::NQCopyOnWriteBuffer& body, ResultMap* results,
                                         Messages* messages, std::vector<std::string>* more_ids) const;

 private:
  MessageEncoder message_encoder_;
};

#endif  // NEROVA_CORE_GROUP_CODEC_TOPIC_INFO_CODEC_H_
