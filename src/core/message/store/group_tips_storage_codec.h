// GroupTipsStorageCodec: the storage form of a group tips element (entry
// field 12 of a stored element): type, operator and targets as profiles and
// member records, information and member changes, group ID and type, the
// operator's platform and the member count.
//
// Stateless; any thread. Used by MessageContentCodec only.
#ifndef NEROVA_CORE_MESSAGE_STORE_GROUP_TIPS_STORAGE_CODEC_H_
#define NEROVA_CORE_MESSAGE_STORE_GROUP_TIPS_STORAGE_CODEC_H_

#include <memory>

#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/model/group_element/group_tips_element.h"

class GroupTipsStorageCodec {
 public:
  // The most entries one repeated list of a stored element reads back.
  static constexpr uint32_t kMaxListEntries = 10000;

  // Completes |tips| from its member records first (target user IDs and
  // profiles when those lists are empty, the operator's profile when its
  // user ID is empty), then writes it into |writer|.
  static void Encode(PbFieldWriter* writer, im::GroupTipsElement* tips);
  static std::unique_ptr<im::GroupTipsElement> Decode(PbFieldReader* reader);
};

#endif  // NEROVA_CORE_MESSAGE_STORE_GROUP_TIPS_STORAGE_CODEC_H_
