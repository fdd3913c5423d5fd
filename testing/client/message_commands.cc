/*
 * Sends, lists, downloads and clears messages for typed commands, and remembers messages so that
 * later commands can name them by ID. Register routes the client's message listener into Remember;
 * send results and history pages go there too, and resend, relay, download and history's from
 * option take copies back out. mutex_ guards the two maps behind this, remembered_ and
 * shown_failed_, which commands and engine callbacks share. A valid command starts one engine
 * request and leaves its outcome to a callback. Some callbacks capture this, so the object has to
 * outlive them.
 */
#include "testing/client/message_commands.h"

#include <atomic>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/engine/im_engine.h"
#include "core/model/element/custom_element.h"
#include "core/model/element/face_element.h"
#include "core/model/element/location_element.h"
#include "core/model/element/relay_element.h"
#include "core/model/element/text_element.h"
#include "core/model/history/download_param.h"
#include "core/model/history/message_list_get_option.h"
#include "core/model/media_element/file_element.h"
#include "core/model/media_element/image_element.h"
#include "core/model/media_element/sound_element.h"
#include "core/model/media_element/video_element.h"
#include "core/model/message/message.h"
#include "testing/client/message_printer.h"

namespace nerova::testing {

namespace {

// The newest stored messages the "stored" command lists, unless it is given
// a count.
constexpr uint32_t kStoredPageSize = 5000;
constexpr int32_t kStatusFailed = 3;  // a message's status after a failed send

// Reads an option as a decimal number, or gives fallback when it is empty, longer than nine
// characters or holds anything but digits. Nine digits always fit in 32 bits (at most 999999999),
// while ten might not. So count=-5 or count=1e3 becomes the fallback without a message, but
// count=0 is a real 0.
uint32_t Count(const LineCommand& command, const std::string& key, uint32_t fallback) {
  const std::string text = command.Option(key);
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return fallback;
  return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

// An element without a download URL gives an empty string, and the download request then goes out
// with an empty url.
std::string FirstUrl(const std::vector<std::string>& urls) { return urls.empty() ? std::string() : urls.front(); }

}  // namespace

// Stores a copy of message under its unique ID, replacing an earlier one. With shown set it also
// keeps shown_failed_ in step: a failed message is stored there for Resend, and a later shown
// version with another status removes it. With shown unset shown_failed_ stays as it was, so such
// a copy cannot change which failed message Resend picks.
void MessageCommands::Remember(const im::Message& message, bool shown) {
  const std::string id = message.GetMessageUniqueID();
  std::unique_ptr<im::Message> copy = message.Clone();
  // Each map owns its messages, so the failed one needs a second clone. Both are made before
  // locking, which keeps the mutex held only for the map updates.
  std::unique_ptr<im::Message> failed = shown && message.message_status == kStatusFailed ? message.Clone() : nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  remembered_[id] = std::move(copy);
  if (!shown) return;
  if (failed != nullptr) {
    shown_failed_[id] = std::move(failed);
  } else {
    shown_failed_.erase(id);
  }
}

// Returns a fresh copy, or null for an unknown ID. The clone is made under the lock because
// Remember may replace the stored message once the lock is released; the caller owns the copy and
// may change it or hand it over.
std::unique_ptr<im::Message> MessageCommands::Recall(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = remembered_.find(id);
  return it != remembered_.end() ? it->second->Clone() : nullptr;
}

void MessageCommands::Register(TestClient* client) {
  client->SetMessageListener([this](const im::Message& message) { Remember(message); });
  auto add = [this, client](const char* name, const char* usage, void (MessageCommands::*method)(const LineCommand&)) {
    // The handler captures this and method by value, so it stays valid after Register has returned
    // and the local add is gone.
    client->AddCommand(name, usage, [this, method](const LineCommand& command) { (this->*method)(command); });
  };
  add("send", "send c2c|group <to> <kind> [options]", &MessageCommands::Send);
  add("resend", "resend <message ID>", &MessageCommands::Resend);
  add("cancel", "cancel <message ID>", &MessageCommands::Cancel);
  add("history", "history c2c|group <peer> count=<n> [older=0|1] [cloud=0|1] [from=<ID>]", &MessageCommands::History);
  add("stored", "stored c2c|group <peer> [count=<n>]", &MessageCommands::Stored);
  add("clear", "clear c2c|group <peer>", &MessageCommands::Clear);
  add("relay", "relay <message ID>", &MessageCommands::Relay);
  add("download", "download <ID> <index> image|video|snapshot|sound|file path=<file>", &MessageCommands::Download);
  add("download_url", "download_url <url> path=<file>", &MessageCommands::DownloadUrl);
}

// Builds one element of the given kind from the command's options. The options are not checked and
// file paths are not opened here, so only an unknown kind fails: it sets error and returns null.
std::unique_ptr<im::MessageBaseElement> MessageCommands::MakeElement(const std::string& kind,
                                                                     const LineCommand& command,
                                                                     std::string* error) const {
  if (kind == "text") {
    auto text = std::make_unique<im::TextElement>();
    text->content = command.Option("text");
    // size=<n>: a text of n bytes, the given text repeated (or letters),
    // too long to write on a command line.
    const uint32_t size = Count(command, "size", 0);
    if (size != 0) {
      // unit must not be empty or the loop below would never end, hence the alphabet when no text
      // is given. The loop overshoots and resize cuts back: size=30 without a text grows to 26,
      // then 52 bytes, and ends at 30, the last four being abcd.
      const std::string unit = text->content.empty() ? std::string("abcdefghijklmnopqrstuvwxyz") : text->content;
      text->content.clear();
      text->content.reserve(size);
      while (text->content.size() < size) text->content += unit;
      text->content.resize(size);
    }
    return text;
  }
  if (kind == "custom") {
    auto custom = std::make_unique<im::CustomElement>();
    custom->data = command.Option("data");
    custom->description = command.Option("desc");
    custom->extension = command.Option("ext");
    return custom;
  }
  if (kind == "face") {
    auto face = std::make_unique<im::FaceElement>();
    face->index = static_cast<int32_t>(Count(command, "index", 0));
    face->data = command.Option("data");
    return face;
  }
  if (kind == "location") {
    auto location = std::make_unique<im::LocationElement>();
    location->description = command.Option("desc");
    location->latitude = std::strtod(command.Option("lat", "0").c_str(), nullptr);
    location->longitude = std::strtod(command.Option("lon", "0").c_str(), nullptr);
    return location;
  }
  if (kind == "image") {
    auto image = std::make_unique<im::ImageElement>();
    image->origin_image_file_path = command.Option("path");
    return image;
  }
  if (kind == "sound") {
    auto sound = std::make_unique<im::SoundElement>();
    sound->file_path = command.Option("path");
    sound->duration = Count(command, "duration", 0);
    return sound;
  }
  if (kind == "video") {
    auto video = std::make_unique<im::VideoElement>();
    video->video_file_path = command.Option("path");
    video->snapshot_file_path = command.Option("snapshot");
    video->video_duration = Count(command, "duration", 0);
    return video;
  }
  if (kind == "file") {
    auto file = std::make_unique<im::FileElement>();
    file->file_path = command.Option("path");
    file->file_name = command.Option("name");
    return file;
  }
  if (kind == "merger") {
    auto relay = std::make_unique<im::RelayElement>();
    relay->title = command.Option("title", "chat");
    // Generates the merged messages: count of them, each with per text elements of size bytes. The
    // defaults give 2 messages with one 16-byte text each, 32 bytes of text in all; count=100
    // per=2 size=50 gives 10000.
    const uint32_t count = Count(command, "count", 2);
    const uint32_t size = Count(command, "size", 16);
    const uint32_t per = Count(command, "per", 1);
    for (uint32_t i = 0; i < count; ++i) {
      auto inner = std::make_unique<im::Message>();
      inner->message_type = 1;
      inner->sender_user_id = "forwarded";
      inner->receiver_user_id = "someone";
      inner->client_time = 1000 + i;
      for (uint32_t j = 0; j < per; ++j) {
        auto text = std::make_unique<im::TextElement>();
        // The letter follows the message's index and wraps after z: message 0 is all a, message 25
        // all z, message 26 all a again. The elements of one message share a letter.
        text->content = std::string(size, static_cast<char>('a' + i % 26));
        inner->message_elements.push_back(std::move(text));
      }
      relay->message_list.push_back(std::move(inner));
    }
    return relay;
  }
  *error = "unknown kind " + LineCommand::FormatField("kind", kind);
  return nullptr;
}

// Turns the words of a send command into a message, or returns null with error set. Word 0 picks
// c2c or group, word 1 is the receiver or group ID and word 2 the element kind.
std::unique_ptr<im::Message> MessageCommands::MakeMessage(const LineCommand& command, std::string* error) const {
  const std::string& type = command.Word(0);
  if ((type != "c2c" && type != "group") || command.Word(1).empty() || command.Word(2).empty()) {
    *error = "usage: send c2c|group <to> <kind> [options]";
    return nullptr;
  }
  // "none": a message without elements, as an app may still hand over.
  // elements=<n>: the message carries n elements of the kind.
  std::vector<std::unique_ptr<im::MessageBaseElement>> elements;
  // none has to be caught here, since MakeElement does not know it as a kind. elements=0 has the
  // same effect, and a malformed number counts as 1.
  const uint32_t copies = command.Word(2) == "none" ? 0 : Count(command, "elements", 1);
  for (uint32_t i = 0; i < copies; ++i) {
    elements.push_back(MakeElement(command.Word(2), command, error));
    if (elements.back() == nullptr) return nullptr;
  }
  auto message = std::make_unique<im::Message>();
  if (type == "c2c") {
    message->message_type = 1;
    message->receiver_user_id = command.Word(1);
  } else {
    message->message_type = 2;
    message->group_id = command.Word(1);
    message->group_type = command.Option("group_type", "Public");
  }
  // Has to come before the move on the next line, which empties the list it reads. A merger as
  // first element makes the message a forward; the list is tested first because front() needs an
  // element.
  message->is_forward = !elements.empty() && elements.front()->element_type == im::kElementTypeMerger;
  message->message_elements = std::move(elements);
  if (command.Option("online") == "1") message->SetOnlineOnly(true);
  if (command.Option("receipt") == "1") message->need_read_receipt = true;
  if (command.Option("extensible") == "1") message->support_message_extension = true;
  return message;
}

void MessageCommands::Send(const LineCommand& command) {
  std::string error;
  std::unique_ptr<im::Message> message = MakeMessage(command, &error);
  if (message == nullptr) return Error(error);
  Submit(std::move(message));
}

// Sends a remembered message again. The copy in shown_failed_ is preferred to the one in
// remembered_, which may since have been replaced by a version that was not shown.
void MessageCommands::Resend(const LineCommand& command) {
  std::unique_ptr<im::Message> message;
  {
    // The inner block releases the lock before Recall is called; Recall locks the same mutex, and
    // one thread must not lock a std::mutex twice.
    std::lock_guard<std::mutex> lock(mutex_);
    auto failed = shown_failed_.find(command.Word(0));
    if (failed != shown_failed_.end()) message = failed->second->Clone();
  }
  if (message == nullptr) message = Recall(command.Word(0));
  if (message == nullptr) return Error("usage: resend <message ID> (of a message this client sent)");
  Submit(std::move(message));
}

// Send and Resend both end here. Two lines result: sending, with the ID SendMessage returns at
// once, and the send result from the callback.
void MessageCommands::Submit(std::unique_ptr<im::Message> message) {
  EventPrinter* printer = printer_;
  const im::MessageResult result = engine_->SendMessage(
      std::move(message), nullptr,
      [this, printer](int32_t code, const std::string& text, std::unique_ptr<im::Message> sent) {
        // Remembered before the line is printed, so whoever reads the ID there can use it in the
        // next command at once. When sent is null the result line stands without a message.
        if (sent != nullptr) Remember(*sent, true);
        printer->Print(LineCommand::ResultLine("send", code, text) + (sent != nullptr ? " " + MessagePrinter::Format(*sent) : ""));
      });
  printer_->Print("sending " + LineCommand::FormatField("id", result.message_key.GetMessageUniqueID()));
}

void MessageCommands::Cancel(const LineCommand& command) {
  if (command.Word(0).empty()) return Error("usage: cancel <message ID>");
  EventPrinter* printer = printer_;
  engine_->CancelSendingMessage(command.Word(0), [printer](int32_t code, const std::string& text,
                                                           std::unique_ptr<im::Message>) {
    printer->Print(LineCommand::ResultLine("cancel", code, text));
  });
}

void MessageCommands::History(const LineCommand& command) {
  const std::string type = command.Word(0);
  const std::string peer = command.Word(1);
  if ((type != "c2c" && type != "group") || peer.empty()) {
    return Error("usage: history c2c|group <peer> count=<n> [older=0|1] [cloud=0|1] [from=<ID>]");
  }
  im::MessageListGetOption option;
  option.count = Count(command, "count", 20);
  // older and cloud default to 1; a value other than 1 turns them off.
  option.to_older_message = command.Option("older", "1") == "1";
  option.get_cloud_message = command.Option("cloud", "1") == "1";
  const std::string from = command.Option("from");
  if (!from.empty()) {
    // from names a message by ID, but the engine takes a message key, so the message must be one
    // that Remember has stored. Otherwise the command ends with code -1 and no request is made.
    std::unique_ptr<im::Message> start = Recall(from);
    if (start == nullptr) return printer_->Print(LineCommand::ResultLine("history", -1, "no such message"));
    option.from_position = std::make_unique<im::MessageKey>(start->GetMessageKey());
  }
  EventPrinter* printer = printer_;
  auto answer = [this, printer](int32_t code, const std::string& text, std::vector<std::unique_ptr<im::Message>> page) {
    for (const auto& message : page) {
      // Remembering the page as shown makes its messages usable in from, relay and download, and
      // updates which failed messages Resend finds first.
      Remember(*message, true);
      printer->Print("history_message " + MessagePrinter::Format(*message));
    }
    printer->Print(LineCommand::ResultLine("history", code, text) + " count=" + std::to_string(page.size()));
  };
  if (type == "c2c") {
    engine_->GetC2CHistoryMessageList(peer, option, answer);
  } else {
    engine_->GetGroupHistoryMessageList(peer, option, answer);
  }
}

void MessageCommands::Stored(const LineCommand& command) {
  const std::string type = command.Word(0);
  const std::string peer = command.Word(1);
  if ((type != "c2c" && type != "group") || peer.empty()) return Error("usage: stored c2c|group <peer> [count=<n>]");
  im::MessageListGetOption option;
  option.count = Count(command, "count", kStoredPageSize);
  option.to_older_message = true;
  // Asks for no cloud messages, so the line reports local storage. Unlike History, the callback
  // below does not remember what it lists.
  option.get_cloud_message = false;
  EventPrinter* printer = printer_;
  auto answer = [printer](int32_t code, const std::string& text, std::vector<std::unique_ptr<im::Message>> page) {
    std::string keys;
    std::string statuses;
    // The page runs newest first; the line lists oldest first.
    for (auto it = page.rbegin(); it != page.rend(); ++it) {
      if (!keys.empty()) keys += ",";
      if (!statuses.empty()) statuses += ",";
      // A key is sender:sequence:random, and statuses line up with keys by position:
      // keys=ann:7:55,bob:8:91 statuses=2,3 gives bob's message status 3.
      keys += (*it)->sender_user_id + ":" + std::to_string((*it)->sequence) + ":" + std::to_string((*it)->random);
      statuses += std::to_string((*it)->message_status);
    }
    printer->Print(LineCommand::ResultLine("stored", code, text) + " count=" + std::to_string(page.size()) +
                   " keys=" + keys + " statuses=" + statuses);
  };
  if (type == "c2c") {
    engine_->GetC2CHistoryMessageList(peer, option, answer);
  } else {
    engine_->GetGroupHistoryMessageList(peer, option, answer);
  }
}

void MessageCommands::Clear(const LineCommand& command) {
  const std::string type = command.Word(0);
  const std::string peer = command.Word(1);
  if ((type != "c2c" && type != "group") || peer.empty()) return Error("usage: clear c2c|group <peer>");
  EventPrinter* printer = printer_;
  // The key takes 1 for c2c and 2 for group, the same numbers MakeMessage puts in message_type.
  engine_->ClearLocalHistoryMessage(im::ConversationKey(type == "c2c" ? 1 : 2, peer), 0, 0,
                                    [printer](int32_t code, const std::string& text) {
                                      printer->Print(LineCommand::ResultLine("clear", code, text));
                                    });
}

void MessageCommands::Relay(const LineCommand& command) {
  if (command.Word(0).empty()) return Error("usage: relay <message ID>");
  std::unique_ptr<im::Message> merged = Recall(command.Word(0));
  if (merged == nullptr) return printer_->Print(LineCommand::ResultLine("relay", -1, "no such message"));
  EventPrinter* printer = printer_;
  // The engine takes over the copy Recall made, so the remembered message stays available for
  // another relay. The messages that come back are printed but not remembered.
  engine_->DownloadRelayMessageList(
      std::move(merged), [printer](int32_t code, const std::string& text, std::vector<std::unique_ptr<im::Message>> list) {
        for (const auto& message : list) printer->Print("relay_message " + MessagePrinter::Format(*message));
        printer->Print(LineCommand::ResultLine("relay", code, text) + " count=" + std::to_string(list.size()));
      });
}

void MessageCommands::Download(const LineCommand& command) {
  const std::string id = command.Word(0);
  const std::string what = command.Word(2);
  const std::string path = command.Option("path");
  const std::string index_text = command.Word(1);
  // The index must be one to four digits, so strtoul below can neither overflow nor meet a sign.
  // The upper bound is checked afterwards, against the elements the message really has.
  if (id.empty() || what.empty() || path.empty() || index_text.empty() ||
      index_text.find_first_not_of("0123456789") != std::string::npos || index_text.size() > 4) {
    return Error("usage: download <ID> <index> image|video|snapshot|sound|file path=<file>");
  }
  const size_t index = static_cast<size_t>(std::strtoul(index_text.c_str(), nullptr, 10));
  std::unique_ptr<im::Message> found = Recall(id);
  if (found == nullptr || index >= found->message_elements.size()) {
    return printer_->Print(LineCommand::ResultLine("download", -1, "no such element"));
  }
  // element points into found, so found has to live until the branches below have read the fields.
  const im::MessageBaseElement* element = found->message_elements[index].get();
  im::DownloadParam param;
  param.path = path;
  // A branch needs both the right element type and the matching word; a video element asked for as
  // sound falls through to the error. A variable declared in one condition stays in scope for the
  // branches after it, which lets the snapshot branch reuse video.
  if (const auto* image = dynamic_cast<const im::ImageElement*>(element); image && what == "image") {
    param.url = image->origin_image_url;
    param.uuid = image->origin_image_uuid;
  } else if (const auto* video = dynamic_cast<const im::VideoElement*>(element); video && what == "video") {
    param.url = FirstUrl(video->video_download_url);
    param.uuid = video->video_uuid;
    param.business_id = video->business_id;
    param.type = 2;
  } else if (video && what == "snapshot") {
    param.url = FirstUrl(video->snapshot_download_url);
    param.uuid = video->snapshot_uuid;
    param.business_id = video->business_id;
    param.type = 0;
  } else if (const auto* sound = dynamic_cast<const im::SoundElement*>(element); sound && what == "sound") {
    param.url = FirstUrl(sound->sound_download_url);
    param.uuid = sound->uuid;
    param.business_id = sound->business_id;
    param.type = 3;
  } else if (const auto* file = dynamic_cast<const im::FileElement*>(element); file && what == "file") {
    param.url = FirstUrl(file->file_download_url);
    param.uuid = file->file_uuid;
    param.business_id = file->business_id;
    param.type = 1;
  } else {
    return printer_->Print(LineCommand::ResultLine("download", -1, "element is not " + what));
  }
  StartDownload(param);
}

// Works without a remembered message; the param fields other than url and path keep their
// defaults.
void MessageCommands::DownloadUrl(const LineCommand& command) {
  if (command.Word(0).empty() || command.Option("path").empty()) return Error("usage: download_url <url> path=<file>");
  im::DownloadParam param;
  param.url = command.Word(0);
  param.path = command.Option("path");
  StartDownload(param);
}

void MessageCommands::StartDownload(const im::DownloadParam& param) {
  EventPrinter* printer = printer_;
  // Counts progress callbacks, so progress=3 means three reports, not a percentage. Both callbacks
  // share ownership because they can run after StartDownload has returned, and the counter is
  // atomic so that they may run on different threads.
  auto reports = std::make_shared<std::atomic<int>>(0);
  engine_->DownloadMessageElement(
      param, [reports](int32_t, const std::string&, uint32_t, uint32_t) { ++*reports; },
      [printer, reports](int32_t code, const std::string& text) {
        printer->Print(LineCommand::ResultLine("download", code, text) + " progress=" + std::to_string(reports->load()));
      });
}

}  // namespace nerova::testing
