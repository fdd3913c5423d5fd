// SearchService: the test service's side of the cloud message search,
// "message_search.query_with_pb", over the messages its store holds for
// the requesting user (C2C messages sent and received, and the messages of
// the groups it is a member of; revoked and deleted ones are never found).
//
//   Request: 1 group ID, 2 repeated sender tiny IDs, 3 peer tiny ID,
//     4 repeated keywords, 5 match type (0 any keyword, else all), 6 start
//     time (0: none), 7 end time, 8 repeated element types, 10 count (a
//     conversation search), 11 cookie.
//   Answer: 1 error {1 code, 2 message} (refusals only), 2 complete, 3 total
//     count, 4 repeated conversation {1 peer tiny ID, 2 peer user ID, 3 group
//     ID, 4 match count, 5 latest match time, 6 repeated whole messages},
//     5 cookie.
//
// A keyword matches a text element that contains it, ASCII letters in any
// case. A conversation search (field 1 or 3) answers the conversation's
// matches newest first, at most the count, at most messages_per_answer of
// them per answer (the cookie is the position of the next). A search of all
// conversations answers one entry per conversation, newest match first, at
// most entries_per_answer per answer, with its message only when it is the
// conversation's one match. A group the user is not a member of is refused
// (kNotMemberCode).
//
// Handlers run on the service's thread; every public method may be called
// from any thread. Unregisters its handler when destroyed.
#ifndef NEROVA_TESTING_SERVER_SEARCH_SERVICE_H_
#define NEROVA_TESTING_SERVER_SEARCH_SERVICE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "testing/server/sso_answer.h"
#include "testing/server/sso_request.h"
#include "testing/server/test_message.h"

namespace nerova::testing {

class MessageService;
class TestService;

// What one search request asked for.
struct TestSearchRequest {
  std::string group_id;
  std::vector<uint64_t> sender_tiny_ids;
  uint64_t peer_tiny_id = 0;
  std::vector<std::string> keywords;
  uint32_t match_type = 0;
  uint32_t start_time = 0;
  uint32_t end_time = 0;
  std::vector<uint32_t> message_types;
  uint32_t count = 0;
  std::string cookie;
};

class SearchService {
 public:
  static constexpr char kCommand[] = "message_search.query_with_pb";
  static constexpr uint32_t kBadRequestCode = 1;
  static constexpr uint32_t kNotMemberCode = 10007;

  SearchService(TestService* service, MessageService* messages);
  SearchService(const SearchService&) = delete;
  SearchService& operator=(const SearchService&) = delete;
  ~SearchService();

  // How much one answer carries (0: everything), so that a search takes
  // several requests.
  void SetMessagesPerAnswer(size_t count) { messages_per_answer_ = count; }
  void SetEntriesPerAnswer(size_t count) { entries_per_answer_ = count; }
  // Every answer says the search goes on (a server that never completes).
  void SetNeverComplete(bool never) { never_complete_ = never; }
  // Every request answered with this error until cleared with code 0.
  void SetRefusal(uint32_t code, const std::string& message);

  size_t requests() const { return requests_; }
  // The requests seen, in order.
  std::vector<TestSearchRequest> seen() const;

  // The element kinds a message body holds (1 text, 2 custom, 3 image,
  // 4 sound, 5 video, 6 file, 7 location, 8 face, 10 merger) and the text
  // of its text elements.
  static std::vector<uint32_t> ElementTypesOf(const std::string& body);
  static std::vector<std::string> TextsOf(const std::string& body);

 private:
  SsoAnswer OnSearch(const SsoRequest& request);
  std::vector<TestMessage> Candidates(const std::string& user_id, const TestSearchRequest& request) const;

  TestService* const service_;
  MessageService* const messages_;
  std::atomic<size_t> messages_per_answer_{0};
  std::atomic<size_t> entries_per_answer_{0};
  std::atomic<bool> never_complete_{false};
  std::atomic<size_t> requests_{0};
  mutable std::mutex mutex_;
  uint32_t refusal_code_ = 0;      // guarded by mutex_
  std::string refusal_message_;    // guarded by mutex_
  std::vector<TestSearchRequest> seen_;  // guarded by mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_SEARCH_SERVICE_H_
