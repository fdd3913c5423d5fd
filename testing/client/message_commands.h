// MessageCommands: the message commands of the scriptable client (added to
// a TestClient). Messages are printed in MessagePrinter's form.
//
//   send c2c|group <to> <kind> [online=1] [receipt=1] [group_type=<type>] [elements=<n>] [kind options]
//        kinds and their options:
//          text      text=<word> [size=<n>: n bytes, the word repeated]
//          custom    data=<word> desc=<word> ext=<word>
//          face      index=<n> data=<word>
//          location  desc=<word> lat=<x> lon=<x>
//          image     path=<file>
//          sound     path=<file> duration=<s>
//          video     path=<file> snapshot=<file> duration=<s>
//          file      path=<file> name=<word>
//          merger    count=<n> size=<text bytes> title=<word> [per=<texts per message>]
//          none      (a message without elements)
//                            sending id=<ID>      (at once: the key to cancel)
//                            result send code=<n> [message=<text>] <message>
//   resend <ID>              sending id=<ID>, then result send as for send
//                            (a message this client sent, sent again)
//   cancel <ID>              result cancel code=<n>
//   history c2c|group <peer> count=<n> [older=0|1] [cloud=0|1] [from=<ID>]
//                            history_message <message>   (one per message)
//                            result history code=<n> count=<n>
//   stored c2c|group <peer>  result stored code=<n> count=<n>
//                                keys=<sender>:<sequence>:<random>,...
//                            (the messages in this client's store, oldest first)
//   clear c2c|group <peer>   result clear code=<n>
//                            (the conversation's stored messages deleted)
//   relay <ID>               relay_message <message>   (one per message)
//                            result relay code=<n> count=<n>
//                            (the list a merged message stands for)
//   download <ID> <element index> image|video|snapshot|sound|file path=<file>
//                            result download code=<n> [message=<text>] progress=<reports>
//   download_url <url> path=<file>
//                            result download code=<n> ... (any URL, for the
//                            engine's URL check)
//
// Messages are named by their IDs: the client remembers every message it
// sent, received or read from a history page (Remember), and "download"
// and "history from=" use those copies. "resend" sends again the copy that
// a send's result or a history page last showed as failed, as an app's
// "send again" on the message it shows would, even when the listener has
// since heard from the synchronisation that the message went through.
//
// Results print from the engine's logic thread when it answers. Commands
// run on the thread that reads the input; the remembered messages are
// shared under a lock. Owned by main with the client.
#ifndef NEROVA_TESTING_CLIENT_MESSAGE_COMMANDS_H_
#define NEROVA_TESTING_CLIENT_MESSAGE_COMMANDS_H_

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "testing/client/event_printer.h"
#include "testing/client/test_client.h"
#include "testing/support/line_command.h"

namespace im {
class IMEngine;
class Message;
class MessageBaseElement;
class DownloadParam;
}  // namespace im

namespace nerova::testing {

class MessageCommands {
 public:
  MessageCommands(EventPrinter* printer, im::IMEngine* engine) : printer_(printer), engine_(engine) {}
  MessageCommands(const MessageCommands&) = delete;
  MessageCommands& operator=(const MessageCommands&) = delete;

  // Adds the commands to |client| and has it tell every new message.
  void Register(TestClient* client);
  // Keeps a copy of |message| under its ID (any thread).
  // |shown|: the copy came from a send's result or a history page, as an
  // app shows it, rather than from the listener.
  void Remember(const im::Message& message, bool shown = false);

 private:
  void Send(const LineCommand& command);
  // Sends again a message this client sent before (a failed one keeps its
  // sequence and random), as an app's "send again" does.
  void Resend(const LineCommand& command);
  // Hands |message| to the engine; prints "sending", then its result.
  void Submit(std::unique_ptr<im::Message> message);
  void Cancel(const LineCommand& command);
  void History(const LineCommand& command);
  void Stored(const LineCommand& command);
  void Clear(const LineCommand& command);
  void Relay(const LineCommand& command);
  void Download(const LineCommand& command);
  void DownloadUrl(const LineCommand& command);

  // Null (and |error| set) when the options do not make a message.
  std::unique_ptr<im::Message> MakeMessage(const LineCommand& command, std::string* error) const;
  std::unique_ptr<im::MessageBaseElement> MakeElement(const std::string& kind, const LineCommand& command,
                                                      std::string* error) const;
  // Runs the download of |param| and prints its result.
  void StartDownload(const im::DownloadParam& param);
  void Error(const std::string& text) { printer_->Print("error " + text); }
  // A copy of the remembered message |id|; null when there is none.
  std::unique_ptr<im::Message> Recall(const std::string& id);

  EventPrinter* const printer_;
  im::IMEngine* const engine_;
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<im::Message>> remembered_;  // guarded by mutex_
  // The messages last shown as failed, for "resend".
  std::map<std::string, std::unique_ptr<im::Message>> shown_failed_;  // guarded by mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_MESSAGE_COMMANDS_H_
