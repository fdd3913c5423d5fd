// C2CUnreadInfo: the unread state of one C2C peer, passed between the
// post-login synchronisation, the C2C synchroniser and the conversation
// module. A plain value record; copied freely on the logic thread.
#ifndef NEROVA_CORE_ENGINE_RECORD_C2C_UNREAD_INFO_H_
#define NEROVA_CORE_ENGINE_RECORD_C2C_UNREAD_INFO_H_

#include <cstdint>
#include <string>

class C2CUnreadInfo {
 public:
  C2CUnreadInfo();
  C2CUnreadInfo(const C2CUnreadInfo&);
  C2CUnreadInfo& operator=(const C2CUnreadInfo&);
  virtual ~C2CUnreadInfo();

  // "user_id:%s|message_read_timestamp:%llu|unread_message_count:%llu" (the
  // tiny ID is not printed).
  std::string ToString() const;

  std::string user_id;
  uint64_t tiny_id = 0;
  // Time up to which the user has read the peer's messages.
  uint64_t message_read_timestamp = 0;
  uint64_t unread_message_count = 0;
};

#endif  // NEROVA_CORE_ENGINE_RECORD_C2C_UNREAD_INFO_H_
