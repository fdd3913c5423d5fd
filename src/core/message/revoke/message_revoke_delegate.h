// MessageRevokeDelegate: how MessageRevoke hands the messages revoked by a
// revoke notify or found by the group revoke synchronisation, each with
// its revoker's profile and reason, to its owner, which reports them to
// the app. Implemented by MessageCenter; called on the logic thread.
#ifndef NEROVA_CORE_MESSAGE_REVOKE_MESSAGE_REVOKE_DELEGATE_H_
#define NEROVA_CORE_MESSAGE_REVOKE_MESSAGE_REVOKE_DELEGATE_H_

#include <map>

#include "core/engine/observer/message_revoker_info.h"
#include "core/model/message/message_key.h"

class MessageRevokeDelegate {
 public:
  virtual ~MessageRevokeDelegate() = default;
  virtual void OnReceiveRevokedMessages(const std::map<im::MessageKey, MessageRevokerInfo>& revoked) = 0;
};

#endif  // NEROVA_CORE_MESSAGE_REVOKE_MESSAGE_REVOKE_DELEGATE_H_
