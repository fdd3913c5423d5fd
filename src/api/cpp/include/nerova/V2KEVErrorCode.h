// V2KEVErrorCode: every error code that the library itself reports through
// OnError (or a result code) of the C++ interface, each with an English
// text: first the codes any operation may meet, then those of one feature.
// Codes the server sends are passed on unchanged (for example 70003, the
// server refused the user signature, or 10007, no permission in a group).
//
// A plain list of constants: include it where the app compares codes.
#ifndef NEROVA_V2KEV_ERROR_CODE_H_
#define NEROVA_V2KEV_ERROR_CODE_H_

#include "nerova/V2KEVExport.h"

#include <cstdint>

enum NEROVA_API V2KEVErrorCode : int32_t {
  V2KEV_ERR_SUCCESS = 0,
  // A server answer did not decode / a request did not encode.
  V2KEV_ERR_DECODE_RESPONSE = 6001,
  V2KEV_ERR_ENCODE_REQUEST = 6002,
  // Object-storage upload or download failed.
  V2KEV_ERR_UPLOAD = 6008,
  V2KEV_ERR_DOWNLOAD = 6009,
  // No numeric ID is known for the user ID.
  V2KEV_ERR_INVALID_USER = 6011,
  // Called before InitSDK (or after UnInitSDK).
  V2KEV_ERR_NOT_INITIALIZED = 6013,
  // Needs a logged-in user.
  V2KEV_ERR_NOT_LOGGED_IN = 6014,
  // No such conversation is stored.
  V2KEV_ERR_CONVERSATION_NOT_FOUND = 6004,
  // An operation that runs one request at a time is busy; the local
  // storage of another user was asked for while a user is logged in.
  V2KEV_ERR_BUSY = 6015,
  // An argument was refused; reported at once, on the calling thread.
  V2KEV_ERR_INVALID_PARAMETER = 6017,
  // The MD5 digest of a file to upload could not be made.
  V2KEV_ERR_FILE_DIGEST = 6022,
  // The login failed on the server's side: the user signature expired or
  // the ticket is no longer valid. Log in again with a fresh signature.
  V2KEV_ERR_LOGIN_REFUSED = 6206,
  // The account was logged in elsewhere and this login was kicked off.
  V2KEV_ERR_KICKED_OFF = 6208,
  // A local file or folder could not be used; a file is too large; a file
  // is not valid.
  V2KEV_ERR_LOCAL_FILE = 7004,
  V2KEV_ERR_FILE_TOO_LARGE = 7005,
  V2KEV_ERR_INVALID_FILE = 7006,
  // The command was sent too often; wait and try again.
  V2KEV_ERR_FREQUENCY_LIMIT = 7008,
  // The request was ended by a newer one, a login change or UnInitSDK.
  V2KEV_ERR_INTERRUPTED = 7009,
  // The local store could not be used: the user's database is not open
  // (before Login, after Logout) or a statement failed. Reads of stored
  // data before Login answer this, for example GetTotalUnreadMessageCount.
  V2KEV_ERR_DATABASE = 7010,
  // Not found in the local store (most reads answer an empty success).
  V2KEV_ERR_NOT_FOUND = 7011,
  // A part of the library the operation needs is gone or gave no result
  // (for example while the library shuts down).
  V2KEV_ERR_INTERNAL = 7012,
  // Blocked by a sensitive word.
  V2KEV_ERR_SENSITIVE_WORD = 7015,
  // Transport: a packet did not encode or decode; a bad ping answer; more
  // than 1000 requests wait for a connection.
  V2KEV_ERR_PACKET = 9501,
  V2KEV_ERR_PING = 9502,
  V2KEV_ERR_TOO_MANY_PENDING = 9507,
  // 9508 to 9517: socket errors (9508 network disconnected, 9510 connect or
  // request time-out, 9516 no server address).
  V2KEV_ERR_NETWORK_DISCONNECTED = 9508,
  V2KEV_ERR_NETWORK_TIMEOUT = 9510,
  V2KEV_ERR_NO_SERVER_ADDRESS = 9516,
  // 9519 to 9521 and 9523 to 9525: the request timed out (by how far it
  // got); 9522: the packet is larger than the limit.
  V2KEV_ERR_REQUEST_TIMEOUT = 9519,
  V2KEV_ERR_PACKET_TOO_LARGE = 9522,
  // Server codes: the login ticket expired (log in again), the server is
  // overloaded (try later).
  V2KEV_ERR_TICKET_EXPIRED = -10001,
  V2KEV_ERR_SERVER_OVERLOADED = -10114,
  // No numeric ID could be had for a user ID: user status (7002), profiles
  // and one-to-one history (70107).
  V2KEV_ERR_USER_STATUS_NO_USER = 7002,
  V2KEV_ERR_NO_SUCH_USER = 70107,
  // Users' profiles: the user logged out while they were fetched.
  V2KEV_ERR_PROFILE_LOGGED_OUT = 6222,
  // Read reports: not supported in an audio/video chat room.
  V2KEV_ERR_CHAT_ROOM_UNSUPPORTED = 7014,
  // Messages: a revoke answered for another message; merged messages nested
  // too deep; a modification that conflicts with a newer one; cancelling a
  // message that is not being sent; a send that was cancelled.
  V2KEV_ERR_REVOKE_OTHER_MESSAGE = 8002,
  V2KEV_ERR_MERGER_TOO_DEEP = 8005,
  V2KEV_ERR_MODIFY_CONFLICT = 8006,
  V2KEV_ERR_NOT_SENDING = 8020,
  V2KEV_ERR_SEND_CANCELLED = 8021,
  // Signaling: the invitation is unknown or already handled; only the
  // inviter may cancel it.
  V2KEV_ERR_INVITATION_INVALID = 8010,
  V2KEV_ERR_NOT_INVITER = 8011,
  // Groups: group attributes or counters changed too often (8511, 8516); an
  // operation only an audio/video chat room supports (8515).
  V2KEV_ERR_GROUP_ATTRIBUTE_FREQUENCY = 8511,
  V2KEV_ERR_ONLY_CHAT_ROOM = 8515,
  V2KEV_ERR_GROUP_COUNTER_FREQUENCY = 8516,
  // The receive option for all messages is not one the server takes.
  V2KEV_ERR_INVALID_RECEIVE_OPTION = 114011,
};

#endif  // NEROVA_V2KEV_ERROR_CODE_H_
