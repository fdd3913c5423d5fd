// FriendBlacklistCodec: the bodies of the blacklist commands. Field 1 of
// every request is the login user's own tiny ID.
//   "Sns.BlackListGet_PB"  request 2 first continuation value, 3 page size
//                          (1000), 4 second continuation value; answer
//                          1 repeated {1 tiny ID}, 2 first value (0 on the
//                          last page), 3 second value
//   "Sns.BlackListAdd_PB", "Sns.BlackListDelete_PB"  request 2 repeated
//                          tiny ID; answer 1 repeated {1 tiny ID, 2 code,
//                          3 text}
// Answers carry 1001 code and 1002 text. Stateless; any thread.
#ifndef NEROVA_CORE_RELATIONSHIP_BLACKLIST_FRIEND_BLACKLIST_CODEC_H_
#define NEROVA_CORE_RELATIONSHIP_BLACKLIST_FRIEND_BLACKLIST_CODEC_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/friend_request/friend_operation_result.h"
#include "core/relationship/wire/profile_item_wire.h"

class FriendBlacklistCodec {
 public:
  static constexpr char kGetCommand[] = "Sns.BlackListGet_PB";
  static constexpr char kAddCommand[] = "Sns.BlackListAdd_PB";
  static constexpr char kDeleteCommand[] = "Sns.BlackListDelete_PB";
  static constexpr uint64_t kPageSize = 1000;

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeGetBlackListRequest(uint64_t self_tiny_id,
                                                                                   uint64_t first, uint64_t second);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeBlackListRequest(uint64_t self_tiny_id,
                                                                                const std::vector<uint64_t>& tiny_ids);
  // Appends the page's tiny IDs; |first| and |second| take fields 2 and 3.
  static relationship_wire::Status DecodeGetBlackListResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                              std::vector<uint64_t>* tiny_ids, uint64_t* first,
                                                              uint64_t* second);
  static relationship_wire::Status DecodeAddBlackListResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                              std::vector<im::FriendOperationResult>* results);
};

#endif  // NEROVA_CORE_RELATIONSHIP_BLACKLIST_FRIEND_BLACKLIST_CODEC_H_
