/*
 * Defines memberwise copies and moves for a synchronised peer, and a one-line text of its
 * counters.
 */
#include "core/message/codec/c2c_sync_peer_info.h"

#include "core/foundation/log/format_string.h"

C2CSyncPeerInfo::C2CSyncPeerInfo() = default;
C2CSyncPeerInfo::C2CSyncPeerInfo(const C2CSyncPeerInfo&) = default;
C2CSyncPeerInfo::C2CSyncPeerInfo(C2CSyncPeerInfo&&) noexcept = default;
C2CSyncPeerInfo& C2CSyncPeerInfo::operator=(const C2CSyncPeerInfo&) = default;
C2CSyncPeerInfo& C2CSyncPeerInfo::operator=(C2CSyncPeerInfo&&) noexcept = default;
C2CSyncPeerInfo::~C2CSyncPeerInfo() = default;

// The codec leaves user_id empty, so the text identifies no peer until that is filled in.
std::string C2CSyncPeerInfo::ToString() const {
  return FormatString("user_id:%s|message_read_timestamp:%u|unread_message_count:%u|abstract_message_count:%u",
                      user_id.c_str(), message_read_timestamp, unread_message_count, abstract_message_count);
}
