// BriefGroupInfo: what the modules need of a group: the value the
// group-information provider answers with, filled by the group module from a
// fetched group record and the user's own membership in it. A plain value
// record that owns its strings; copied freely on the logic thread.
#ifndef NEROVA_CORE_ENGINE_RECORD_BRIEF_GROUP_INFO_H_
#define NEROVA_CORE_ENGINE_RECORD_BRIEF_GROUP_INFO_H_

#include <cstdint>
#include <string>

class BriefGroupInfo {
 public:
  BriefGroupInfo();
  BriefGroupInfo(const BriefGroupInfo&);
  BriefGroupInfo& operator=(const BriefGroupInfo&);
  virtual ~BriefGroupInfo();

  std::string group_id;
  std::string group_name;
  std::string group_type;
  std::string face_url;
  // The user's own name card in the group.
  std::string name_card;
  uint64_t next_message_sequence = 0;
  // The user's read sequence.
  uint64_t message_read_sequence = 0;
  // How many of the user's sequences are not counted as unread.
  uint64_t ignored_unread_sequence_count = 0;
  uint64_t message_revoke_timestamp = 0;
  // The user's receive option in the group.
  uint32_t message_receive_option = 0;
  // The group is a community with topics.
  bool is_support_topic = false;
};

#endif  // NEROVA_CORE_ENGINE_RECORD_BRIEF_GROUP_INFO_H_
