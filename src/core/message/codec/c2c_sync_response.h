// C2CSyncResponse: one decoded page of "im_open_msg.msg_sync": the result,
// whether the run is complete, the cookie for the next page and the peers
// of the page keyed by tiny ID (the first item of a tiny ID wins). A value
// made by C2CMessageSynchronizeCodec on the logic thread.
#ifndef NEROVA_CORE_MESSAGE_CODEC_C2C_SYNC_RESPONSE_H_
#define NEROVA_CORE_MESSAGE_CODEC_C2C_SYNC_RESPONSE_H_

#include <cstdint>
#include <map>
#include <string>

#include "core/message/codec/c2c_sync_peer_info.h"

struct C2CSyncResponse {
  // 0 success.
  uint32_t result_code = 0;
  std::string error_message;
  bool complete = false;
  std::string cookie;
  std::map<uint64_t, C2CSyncPeerInfo> peers;
};

#endif  // NEROVA_CORE_MESSAGE_CODEC_C2C_SYNC_RESPONSE_H_
