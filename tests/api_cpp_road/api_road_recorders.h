// Recorders of the C++ interface's road tests: a send callback and the two
// message listeners, each keeping what reached it, from which thread, and
// adding every event to one log shared by all listeners (so that the order
// between listeners can be checked). They lock the interface tests' recursive
// mutex, so api_test::WaitFor predicates may read them.
#ifndef NEROVA_TESTS_API_CPP_ROAD_API_ROAD_RECORDERS_H_
#define NEROVA_TESTS_API_CPP_ROAD_API_ROAD_RECORDERS_H_

#include <nerova/V2KEVCallback.h>
#include <nerova/V2KEVListener.h>
#include <nerova/V2KEVMessage.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/api_cpp/api_test_support.h"

namespace api_road {

// Turns calls from the library into plain values that a test can wait for and read. A handler
// stores its data under api_test::Mutex(), releases it and notifies api_test::Changed(), so that a
// waiting test looks again; the accessors lock and return copies. Text and Bytes convert by
// length, which keeps embedded NULs in the recorded strings. The listener recorders format one
// line per event and hand it to EventRecord, which also adds it to the shared log.
inline std::string Text(const V2KEVString& text) { return std::string(text.CString(), text.Size()); }
inline std::string Bytes(const V2KEVBuffer& data) {
  return std::string(reinterpret_cast<const char*>(data.Data()), data.Size());
}

// Every listener event of a test, "<listener>|<event>", in delivery order.
inline std::vector<std::string>& SharedLog() {
  // Left allocated, so no destructor runs at exit while a late event could still append. The
  // accessor takes no lock; Record appends under api_test::Mutex().
  static std::vector<std::string>* log = new std::vector<std::string>();
  return *log;
}

class RecordingSendCallback : public V2KEVSendCallback {
 public:
  ~RecordingSendCallback() override {
    // A waiting test can go on as soon as Finish lets go of the mutex, while the handler still has
    // notify_all() to run. Draining lets that handler leave before the members go.
    if (calls() > 0 && api_test::HandlersRunElsewhere()) api_test::DrainMainQueue();
  }
  void OnSuccess(const V2KEVMessage& message) override {
    // The lambda runs inside Finish under the mutex, so whoever sees calls_ rise also sees the
    // fields of that same report.
    Finish(0, "", [&] {
      msg_id_ = Text(message.msgID);
      status_ = message.status;
      sender_ = Text(message.sender);
      seq_ = message.seq;
      // Keeps the first element's type; -1 stands for an empty list or a null first element.
      elem_type_ = message.elemList.Size() > 0 && message.elemList[0] ? message.elemList[0]->elemType : -1;
      message_ = message;
    });
  }
  void OnError(int code, const V2KEVString& desc) override { Finish(code, Text(desc), [] {}); }
  void OnProgress(uint32_t progress) override {
    {
      std::lock_guard<std::recursive_mutex> lock(api_test::Mutex());
      progress_.push_back(progress);
      if (!api_test::OnMainQueue()) off_main_queue_ = true;
    }
    api_test::Changed().notify_all();
  }

  // Satisfied by the first success or error, which code() tells apart; progress does not raise
  // calls_.
  bool Wait() { return api_test::WaitFor([&] { return calls_ > 0; }); }

  int calls() const { return Locked([&] { return calls_; }); }
  int code() const { return Locked([&] { return code_; }); }
  std::string desc() const { return Locked([&] { return desc_; }); }
  std::string msg_id() const { return Locked([&] { return msg_id_; }); }
  int status() const { return Locked([&] { return status_; }); }
  std::string sender() const { return Locked([&] { return sender_; }); }
  uint64_t seq() const { return Locked([&] { return seq_; }); }
  int elem_type() const { return Locked([&] { return elem_type_; }); }
  V2KEVMessage message() const { return Locked([&] { return message_; }); }
  std::vector<uint32_t> progress() const { return Locked([&] { return progress_; }); }
  // Every report ran on the main queue's thread, never on the caller's.
  bool off_main_queue() const { return Locked([&] { return off_main_queue_; }); }
  std::thread::id thread() const { return Locked([&] { return thread_; }); }

 private:
  template <typename F>
  auto Locked(F f) const -> decltype(f()) {
    std::lock_guard<std::recursive_mutex> lock(api_test::Mutex());
    return f();
  }
  template <typename F>
  void Finish(int code, const std::string& desc, F fill) {
    {
      std::lock_guard<std::recursive_mutex> lock(api_test::Mutex());
      // Repeated reports are counted and the last one's values stay, so a test can assert that
      // exactly one came.
      ++calls_;
      code_ = code;
      desc_ = desc;
      fill();
      thread_ = std::this_thread::get_id();
      if (!api_test::OnMainQueue()) off_main_queue_ = true;
    }
    api_test::Changed().notify_all();
  }

  int calls_ = 0;
  int code_ = -1;
  std::string desc_;
  std::string msg_id_;
  int status_ = -1;
  std::string sender_;
  uint64_t seq_ = 0;
  int elem_type_ = -1;
  V2KEVMessage message_;
  std::vector<uint32_t> progress_;
  // Set by a report or progress call off the main queue and never cleared, so one stray call is
  // enough to leave it true.
  bool off_main_queue_ = false;
  std::thread::id thread_;
};

// The base of both listener recorders: named events with the message IDs.
class EventRecord {
 public:
  explicit EventRecord(std::string name) : name_(std::move(name)) {}

  std::vector<std::string> events() const {
    std::lock_guard<std::recursive_mutex> lock(api_test::Mutex());
    return events_;
  }
  std::vector<std::string> ids() const {
    std::lock_guard<std::recursive_mutex> lock(api_test::Mutex());
    return ids_;
  }
  size_t count() const { return events().size(); }

  // Runs after each event is recorded, on the main queue.
  std::function<void(const std::string&)> on_event;

 protected:
  // Appends the event and its message ID in one locked step, so events() and ids() match by index.
  void Record(const V2KEVString& msg_id, const std::string& event) {
    {
      std::lock_guard<std::recursive_mutex> lock(api_test::Mutex());
      events_.push_back(api_test::OnMainQueue() ? event : event + " (off the main queue)");
      ids_.push_back(Text(msg_id));
      // Gives for instance "simple a|c2c-text:bob:one". The off-queue suffix goes into events_ but
      // not into this log.
      SharedLog().push_back(name_ + "|" + event);
    }
    api_test::Changed().notify_all();
    // Runs after the lock above is released, so a handler can remove listeners or destroy another
    // recorder, whose destructor may drain the queue, without this method holding the mutex.
    // on_event is read unlocked: set it before registering the recorder.
    if (on_event) on_event(event);
  }

 private:
  std::string name_;
  std::vector<std::string> events_;
  std::vector<std::string> ids_;
};

class SimpleRecorder : public V2KEVSimpleMsgListener, public EventRecord {
 public:
  explicit SimpleRecorder(std::string name) : EventRecord(std::move(name)) {}
  ~SimpleRecorder() override {
    // Drains here because EventRecord's members still exist at this point; a handler that has just
    // woken the test may still be about to read on_event.
    if (count() > 0 && api_test::HandlersRunElsewhere()) api_test::DrainMainQueue();
  }
  void OnRecvC2CTextMessage(const V2KEVString& id, const V2KEVUserFullInfo& sender, const V2KEVString& text) override {
    Record(id, "c2c-text:" + Text(sender.userID) + ":" + Text(text));
  }
  void OnRecvC2CCustomMessage(const V2KEVString& id, const V2KEVUserFullInfo& sender,
                              const V2KEVBuffer& data) override {
    Record(id, "c2c-custom:" + Text(sender.userID) + ":" + Bytes(data));
  }
  void OnRecvGroupTextMessage(const V2KEVString& id, const V2KEVString& group, const V2KEVGroupMemberFullInfo& sender,
                              const V2KEVString& text) override {
    Record(id, "group-text:" + Text(group) + ":" + Text(sender.userID) + ":" + Text(text));
  }
  void OnRecvGroupCustomMessage(const V2KEVString& id, const V2KEVString& group,
                                const V2KEVGroupMemberFullInfo& sender, const V2KEVBuffer& data) override {
    Record(id, "group-custom:" + Text(group) + ":" + Text(sender.userID) + ":" + Bytes(data));
  }
};

class AdvancedRecorder : public V2KEVAdvancedMsgListener, public EventRecord {
 public:
  explicit AdvancedRecorder(std::string name) : EventRecord(std::move(name)) {}
  ~AdvancedRecorder() override {
    if (count() > 0 && api_test::HandlersRunElsewhere()) api_test::DrainMainQueue();
  }
  void OnRecvNewMessage(const V2KEVMessage& message) override {
    std::string kinds;
    // Types are joined without a separator: text, custom, location and text give "1271".
    for (size_t i = 0; i < message.elemList.Size(); ++i) kinds += std::to_string(message.elemList[i]->elemType);
    // A group message is named by its group, any other by its user ID: "new:bob:@TGS#api:1"
    // against "new:bob:bob:1271".
    const std::string peer = message.groupID.Empty() ? Text(message.userID) : Text(message.groupID);
    Record(message.msgID, "new:" + Text(message.sender) + ":" + peer + ":" + kinds);
  }
};

}  // namespace api_road

#endif  // NEROVA_TESTS_API_CPP_ROAD_API_ROAD_RECORDERS_H_
