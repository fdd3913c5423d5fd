// GroupRevokeRecord: a group whose conversation has not seen the group's
// latest revoke yet, as the synchronisation after login hands it to the
// message module to fetch the revoked messages. A plain value.
#ifndef NEROVA_CORE_ENGINE_MODULE_GROUP_REVOKE_RECORD_H_
#define NEROVA_CORE_ENGINE_MODULE_GROUP_REVOKE_RECORD_H_

#include <cstdint>
#include <string>

struct GroupRevokeRecord {
  std::string group_id;
  // The conversation's revoke timestamp.
  uint64_t conversation_revoke_timestamp = 0;
  // The group's message_revoke_timestamp.
  uint64_t group_revoke_timestamp = 0;
};

#endif  // NEROVA_CORE_ENGINE_MODULE_GROUP_REVOKE_RECORD_H_
