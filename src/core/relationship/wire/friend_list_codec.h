// FriendListCodec: the bodies of "Sns.FriendGet_PB", one page of the
// friend list.
//   request: 1 own tiny ID; 2 start index; 3 first list marker; 4 second
//            list marker (all 0 for the first page)
//   answer:  1001 code, 1002 text; 1 repeated {1 tiny ID, 2 repeated item};
//            2 first marker; 3 second marker; 5 non-zero when complete;
//            6 start index of the next page
// Stateless; any thread.
#ifndef NEROVA_CORE_RELATIONSHIP_WIRE_FRIEND_LIST_CODEC_H_
#define NEROVA_CORE_RELATIONSHIP_WIRE_FRIEND_LIST_CODEC_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/friend/friend_info.h"
#include "core/relationship/wire/profile_item_wire.h"

class FriendListCodec {
 public:
  static constexpr char kGetFriendListCommand[] = "Sns.FriendGet_PB";

  struct Page {
    uint64_t first_marker = 0;
    uint64_t second_marker = 0;
    bool complete = false;
    uint64_t next_start_index = 0;
    // Relation type 3, tiny ID and items applied; no user ID yet.
    std::vector<im::FriendInfo> friends;
  };

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeGetFriendListRequest(uint64_t self_tiny_id,
                                                                                    uint64_t start_index,
                                                                                    uint64_t first_marker,
                                                                                    uint64_t second_marker);
  // 0 "OK" with |page| filled; 6001 "decode response failed"; or field
  // 1001's code with field 1002's text.
  static relationship_wire::Status DecodeGetFriendListResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                               Page* page);
};

#endif  // NEROVA_CORE_RELATIONSHIP_WIRE_FRIEND_LIST_CODEC_H_
