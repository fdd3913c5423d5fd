// GroupInfoCodec: the bodies that ask for group information (full
// information of joined groups, public information of other groups, pages
// of the joined-group list) and the decoders of their answers into
// im::GroupInfo records. Decoders return "error_code" and "error_message"
// and write their outputs only on success; maps keep the first record of a
// group ID. Stateless; owned by the group logic that sends the bodies, used
// on the logic thread.
#ifndef NEROVA_CORE_GROUP_CODEC_GROUP_INFO_CODEC_H_
#define NEROVA_CORE_GROUP_CODEC_GROUP_INFO_CODEC_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"
#include "core/model/group/group_info.h"
#include "core/model/group_change/group_info_modify_param.h"
#include "core/model/group_result/group_info_get_result.h"

class GroupInfoCodec {
 public:
  using Body = std::unique_ptr<im::basic::NQCopyOnWriteBuffer>;
  using ResultMap = std::map<std::string, im::GroupInfoGetResult>;

  Body EncodeGetGroupInfoRequest(const std::vector<std::string>& group_ids,
                                 const std::vector<std::string>& custom_keys) const;
  Body EncodeGetGroupPublicInfoRequest(const std::vector<std::string>& group_ids,
                                       const std::vector<std::string>& custom_keys) const;
  // |community_list|: the page is of the joined communities.
  Body EncodeGetJoinedGroupListRequest(bool community_list, uint64_t offset, uint32_t count) const;

  Body EncodeSetGroupInfoRequest(const im::GroupInfoModifyParam& param) const;
  Body EncodeSetGroupOwnerRequest(const std::string& group_id, uint64_t owner_tiny_id) const;
  // |answer|: the answer's field 2, on success.
  base::Value DecodeSetGroupInfoResponse(const im::basic::NQCopyOnWriteBuffer& body, std::string* answer) const;
  base::Value DecodeSetGroupOwnerResponse(const im::basic::NQCopyOnWriteBuffer& body, std::string* answer) const;

  // |again|: group IDs the answer asks to be requested again.
  base::Value DecodeGetGroupInfoResponse(const im::basic::NQCopyOnWriteBuffer& body, ResultMap* results,
                                         std::vector<std::string>* again) const;
  base::Value DecodeGetGroupPublicInfoResponse(const im::basic::NQCopyOnWriteBuffer& body, ResultMap* results) const;
  base::Value DecodeGetJoinedGroupListResponse(const im::basic::NQCopyOnWriteBuffer& body, bool* finished,
                                               uint64_t* next_offset,
                                               std::map<std::string, im::GroupInfo>* groups) const;

  // Wire approval options 0, 1, 2 are 1, 2, 3; others 0. Receive options
  // the same way.
  static int32_t ApproveOptionFromServer(uint32_t value);
  static int32_t ReceiveOptionFromServer(uint32_t value);
  // 1, 2, 3 go out as 0, 1, 2; anything else as all ones.
  static uint32_t ApproveOptionToServer(int32_t value);
};

#endif  // NEROVA_CORE_GROUP_CODEC_GROUP_INFO_CODEC_H_
