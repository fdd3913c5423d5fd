// MessageRowCodec: one message as a row of the message table and back. The
// row is a base::Value dictionary keyed by column name (the statement
// builders emit its columns in key order); the key condition is the
// dictionary that finds the row of one im::MessageKey.
//
//   row: client_time, content, element_descriptions, element_types, flag,
//        is_read, is_self, rand, read_receipt (C2C only), sender, seq, sid,
//        status, time (server time, or client time without one), type
//   key condition: client_time (low 32 bits), rand, seq, sid, time (only
//        with a server time), type
//
// A row is read either from that dictionary or straight from a statement's
// result row (SqliteRow, its columns found once per statement), with the
// same rules. Reading remaps the statuses that only the table knows: 7 reads
// as 2, 8 as 6, and a message still "sending" from before the current login
// as "send failed". Stateless; any thread.
#ifndef NEROVA_CORE_MESSAGE_STORE_MESSAGE_ROW_CODEC_H_
#define NEROVA_CORE_MESSAGE_STORE_MESSAGE_ROW_CODEC_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/value/value.h"
#include "core/model/message/message.h"
#include "core/model/message/message_key.h"

class MessageStorageCodec;
class SqliteRow;

class MessageRowCodec {
 public:
  // The row dictionary of |message| with |content| as its blob.
  static base::Value MessageToRow(const im::Message& message, std::vector<uint8_t> content);
  // The values of that dictionary as a LIST in its key order, made without
  // the dictionary (the form a batched insert binds, once per row).
  static base::Value MessageToRowValues(const im::Message& message, std::vector<uint8_t> content);
  // The row's columns in key order; C2C rows alone carry read_receipt.
  static const std::vector<std::string>& RowColumns(int32_t message_type);
  // The key condition of |key|.
  static base::Value KeyCondition(const im::MessageKey& key);
  // The row's time: server time, or client time when there is none.
  static uint64_t RowTime(const im::Message& message);

  // Fills |message| from |row|; absent columns leave its members as they
  // are. |login_time| is the server time of the current login;
  // |self_user_id| becomes the receiver of a received C2C message.
  static void ConvertRowToMessage(const base::Value& row, const MessageStorageCodec& codec, uint64_t login_time,
                                  const std::string& self_user_id, im::Message* message);
  static im::MessageKey ConvertRowToMessageKey(const base::Value& row, const std::string& self_user_id);

  // The columns a message is read from, and where each sits in a result
  // row (-1: the result has no such column, which reads as absent).
  enum Column { kType, kSid, kSender, kIsSelf, kTime, kClientTime, kSeq, kRand, kIsRead, kFlag, kReadReceipt,
                kStatus, kContent, kColumnCount };
  using ColumnPositions = std::array<int, kColumnCount>;
  static ColumnPositions FindColumns(const SqliteRow& row);
  // ConvertRowToMessage for a result row whose columns |columns| found.
  static void ConvertRowToMessage(const SqliteRow& row, const ColumnPositions& columns,
                                  const MessageStorageCodec& codec, uint64_t login_time,
                                  const std::string& self_user_id, im::Message* message);

  // The element type filter of a list of element kinds: bit ((kind - 1) mod
  // 32) of each kind taken as 8 bits (kind 0 gives bit 31); 0 filters
  // nothing. The stored mask has no bits for faces, group tips and kinds
  // above 10, so a filter on those alone matches nothing.
  static uint32_t ElementTypeMask(const std::vector<uint32_t>& types);

  // The read-receipt word of a group row. Counts up to 65535 keep the
  // 16-bit pair the table has always held (unread << 16 | read); larger
  // counts take the wide form: bit 62 set, unread in bits 31 to 61, read in
  // bits 0 to 30 (each capped at 2^31 - 1), which older readers never see
  // for counts they could hold.
  static uint64_t PackGroupReceipt(uint32_t read_count, uint32_t unread_count);
  static void UnpackGroupReceipt(uint64_t word, int32_t* read_count, int32_t* unread_count);
};

#endif  // NEROVA_CORE_MESSAGE_STORE_MESSAGE_ROW_CODEC_H_
