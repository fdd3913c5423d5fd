// FriendApplicationCodec: the bodies of "Sns.PendencyGet_PB" (one page of
// the friend-application list), "Sns.PendencyReport_PB" (the list read up
// to a time) and "Sns.PendencyDelete_PB". Decoders answer "error_code" and
// "error_message": 6001 for a body that does not parse, fields 1001/1002
// for a server error, else 0 "OK" with the items read.
//
// Stateless; any thread.
#ifndef NEROVA_CORE_RELATIONSHIP_APPLICATION_FRIEND_APPLICATION_CODEC_H_
#define NEROVA_CORE_RELATIONSHIP_APPLICATION_FRIEND_APPLICATION_CODEC_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/value/value.h"
#include "core/model/friend_request/friend_application.h"
#include "core/model/friend_request/friend_operation_result.h"

class FriendApplicationCodec {
 public:
  static constexpr char kGetCommand[] = "Sns.PendencyGet_PB";
  static constexpr char kReportCommand[] = "Sns.PendencyReport_PB";
  static constexpr char kDeleteCommand[] = "Sns.PendencyDelete_PB";
  static constexpr uint64_t kPageSize = 100;

  struct Page {
    uint64_t first = 0;   // 0: the last page
    uint64_t unread = 0;
    uint64_t second = 0;
  };

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeGetApplicationListRequest(uint64_t self_tiny_id,
                                                                                          uint64_t first,
                                                                                          uint64_t second);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeSetApplicationListReadRequest(uint64_t self_tiny_id,
                                                                                              uint64_t read_time);
  // Tiny IDs in the map's order (ascending user ID); the type word only for
  // types 1 to 3.
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeDeleteApplicationRequest(
      uint64_t self_tiny_id, const std::map<std::string, uint64_t>& tiny_ids, int32_t type);

  // Appends the page's applications to |applications|.
  static base::Value DecodeGetApplicationListResponse(const im::basic::NQCopyOnWriteBuffer& body, Page* page,
                                                      std::vector<im::FriendApplication>* applications);
  static base::Value DecodeSetApplicationListReadResponse(const im::basic::NQCopyOnWriteBuffer& body);
  static base::Value DecodeDeleteApplicationResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                     std::vector<im::FriendOperationResult>* results);
};

#endif  // NEROVA_CORE_RELATIONSHIP_APPLICATION_FRIEND_APPLICATION_CODEC_H_
