// The two ways a stored row becomes a message: from a row dictionary
// (MessageRowCodec over AdvanceSelect) and from the statement's row as it is
// stepped (MessageRowReader over Database::Read). Every kind of row the table
// holds must read the same both ways.
#include "core/message/store/message_row_reader.h"

#include <sstream>

#include "core/message/store/message_row_codec.h"
#include "message/message_storage_test_support.h"

namespace message_test {
namespace {

// Puts a message's fields into one line, so that comparing two lines compares all of these fields
// at once and a failure shows which one differs. The checks at the end of the test search for
// pieces of this line, so its labels and their order must change together with them.
std::string Describe(const im::Message& m) {
  std::ostringstream out;
  out << "type " << m.message_type << " self " << m.is_message_sender << " sender " << m.sender_user_id
      << " receiver " << m.receiver_user_id << " group " << m.group_id << " time " << m.server_time << "/"
      << m.client_time << " seq " << m.sequence << " rand " << m.random << " status " << m.message_status
      << " read " << m.is_self_read << " flags " << m.excluded_from_last_message << m.excluded_from_unread_count
      << m.need_read_receipt << m.has_sent_receipt << m.support_message_extension
      << m.excluded_from_content_moderation << " receipt " << m.receipt_peer_read << " " << m.receipt_read_count
      << "/" << m.receipt_unread_count << " storable " << static_cast<int>(m.storable) << " local "
      << m.local_custom_number << ":" << m.local_custom_string << " elements " << m.message_elements.size() << " "
      << TextOf(m);
  return out.str();
}

class MessageRowReaderTest : public MessageStorageTestBase {
 protected:
  // Runs one statement directly on the database and waits for it, for rows that are to hold column
  // values of the test's own choosing.
  void Exec(const std::string& sql) {
    Result r;
    db_->AdvanceExecuteOne(sql, base::Value(base::Value::Type::LIST), Done(&r), true);
    Wait(&r);
    ASSERT_EQ(r.code, 0) << sql;
  }
};

TEST_F(MessageRowReaderTest, StatementRowsReadAsDictionaryRowsDo) {
  auto received = C2C("bob", 2000, 1, 11, true, "received");
  received->local_custom_number = 7;
  received->local_custom_string = "mine";
  auto sent = C2C("bob", 2001, 2, 12, false, "sent");
  sent->receipt_peer_read = true;
  sent->need_read_receipt = true;
  auto group = Group("g1", 5, 2002, 13, "alice", "group");
  group->excluded_from_unread_count = true;
  // Two rows with the same stored status, 1, one second either side of the login time: only the
  // first can be a send that the previous session left unfinished, and the two must read
  // differently.
  auto sending_before_login = C2C("bob", kLoginTime - 1, 3, 14, false, "stuck");
  sending_before_login->message_status = 1;
  auto sending_now = C2C("bob", kLoginTime + 1, 4, 15, false, "going");
  sending_now->message_status = 1;
  // The order here and in the statements below fixes the row indexes used at the end: 0 to 4 are
  // these messages, 5 to 7 the inserted rows.
  for (im::Message* m : {received.get(), sent.get(), group.get(), sending_before_login.get(), sending_now.get()}) {
    Store(m);
  }
  // Rows only the table knows: a last message (7) and a revoked one (8),
  // the wide group receipt word, and contents that are gone or damaged.
  for (const char* sql : {
           "insert into message (type, sid, sender, is_self, time, client_time, seq, rand, status, flag, content) "
           "values (1, 'carol', 'carol', 0, 3000, 3000, 9, 19, 7, 63, null)",
           "insert into message (type, sid, sender, is_self, time, client_time, seq, rand, status, content) "
           "values (2, 'g2', 'dave', 0, 3001, 0, 10, 20, 8, x'')",
           "insert into message (type, sid, sender, is_self, time, client_time, seq, rand, status, read_receipt, "
           "content) values (2, 'g3', 'erin', 0, 3002, 3002, 11, 21, 2, 4611686024869838853, x'0a05')",
       }) {
    Exec(sql);
  }

  // Sorted by id, so that the two lists can be compared position by position.
  const std::string all = "select * from message order by id;";
  std::vector<std::string> from_dictionaries;
  MessageStorageCodec codec;
  const base::Value rows = Raw(all);
  for (const base::Value& row : rows.GetList()) {
    im::Message m;
    // The login time and the user are the same ones the statement reader gets below; both
    // influence how a row reads, so a difference there would not be the readers' doing.
    MessageRowCodec::ConvertRowToMessage(row, codec, kLoginTime, "alice", &m);
    from_dictionaries.push_back(Describe(m));
  }
  // Five stored messages and three inserted rows. Without this, two equally short lists would
  // still compare as equal.
  ASSERT_EQ(from_dictionaries.size(), 8u);

  Result r;
  std::unique_ptr<MessageRowReader> reader;
  // The database takes the reader, feeds it the rows as it steps through them and hands it back
  // through the callback, which moves it into the local variable. The messages are collected in
  // the reader itself.
  db_->Read(all, base::Value(base::Value::Type::LIST), std::make_unique<MessageRowReader>("alice", kLoginTime),
            base::BindOnce(
                [](Result* r, std::unique_ptr<MessageRowReader>* out, int code, const std::string&,
                   std::unique_ptr<MessageRowReader> reader) {
                  r->done = true;
                  r->code = code;
                  *out = std::move(reader);
                },
                &r, &reader),
            true);
  // The callback writes to locals of this test, so nothing may be read from them until it has run.
  Wait(&r);
  ASSERT_EQ(r.code, 0);
  ASSERT_NE(reader, nullptr);
  std::vector<std::string> from_statement;
  for (const auto& m : reader->TakeMessages()) from_statement.push_back(Describe(*m));
  EXPECT_EQ(from_statement, from_dictionaries);

  // The rules themselves, on a few rows: the statuses only the table knows,
  // a send the previous session left, and the wide receipt word.
  EXPECT_NE(from_statement[3].find("status 3"), std::string::npos) << from_statement[3];
  // A send from before the login is given up: status 1 reads as 3, and its server time as 0.
  EXPECT_NE(from_statement[3].find("time 0/"), std::string::npos) << from_statement[3];
  // The send from after the login is still under way and keeps its status 1.
  EXPECT_NE(from_statement[4].find("status 1"), std::string::npos) << from_statement[4];
  // The stored status 7 reads as 2, and the flag value 63, six bits all set, turns on each of the
  // six flags. The null content does not keep the row from being read.
  EXPECT_NE(from_statement[5].find("status 2 read 0 flags 111111"), std::string::npos) << from_statement[5];
  // The stored status 8 reads as 6.
  EXPECT_NE(from_statement[6].find("status 6"), std::string::npos) << from_statement[6];
  // The row was stored with client time 0, which is filled in from its time, 3001.
  EXPECT_NE(from_statement[6].find("time 3001/3001"), std::string::npos) << from_statement[6];
  // The word is 2^62 + 3 * 2^31 + 5: the low 31 bits give 5 read and the next 31 give 3 unread.
  // The content announces five bytes that do not follow, so the message comes out without elements
  // and not as an error.
  EXPECT_NE(from_statement[7].find("receipt 0 5/3 storable 1 local 0: elements 0"), std::string::npos) << from_statement[7];
}

}  // namespace
}  // namespace message_test
