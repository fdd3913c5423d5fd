// ReceiptCommands: the scriptable client's commands for read receipts
// (added to a TestClient beside MessageCommands). Each names messages by
// ID and takes their keys from this client's store, as an app takes them
// from the messages it shows.
//
//   receipts <ID> [<ID> ...]  result receipts code=<n> [message=<text>]
//                             (receipts sent for these received messages)
//   receipt_counts <ID> [<ID> ...]
//                             receipt_count id=<ID> read=<n> unread=<n>
//                             (one per message) result receipt_counts code=<n>
//   read_members <ID> [filter=<0|1>] [next=<n>] [count=<n>]
//                             result read_members code=<n> read=<a,b>
//                             unread=<c> next=<n> finished=<0|1>
//   stored_receipt <ID>       stored_receipt id=<ID> peer_read=<0|1>
//                             read=<n> unread=<n> sent=<0|1>, or
//                             result stored_receipt code=-1 (not stored)
//
// Results print from the engine's logic thread when it answers. Owned by
// main with the client.
#ifndef NEROVA_TESTING_CLIENT_RECEIPT_COMMANDS_H_
#define NEROVA_TESTING_CLIENT_RECEIPT_COMMANDS_H_

#include "testing/client/event_printer.h"
#include "testing/client/test_client.h"
#include "testing/support/line_command.h"

namespace im {
class IMEngine;
}  // namespace im

namespace nerova::testing {

class ReceiptCommands {
 public:
  ReceiptCommands(EventPrinter* printer, im::IMEngine* engine) : printer_(printer), engine_(engine) {}
  ReceiptCommands(const ReceiptCommands&) = delete;
  ReceiptCommands& operator=(const ReceiptCommands&) = delete;

  void Register(TestClient* client);

 private:
  void Receipts(const LineCommand& command);
  void ReceiptCounts(const LineCommand& command);
  void ReadMembers(const LineCommand& command);
  void StoredReceipt(const LineCommand& command);

  EventPrinter* const printer_;
  im::IMEngine* const engine_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_RECEIPT_COMMANDS_H_
