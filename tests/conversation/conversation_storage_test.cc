#include "core/conversation/store/conversation_storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "conversation/conversation_test_env.h"
#include "core/conversation/store/conversation_block_pool.h"
#include "core/conversation/unread/conversation_unread_info.h"
#include "testing/support/task_runner_hold.h"

namespace conversation_test {
namespace {

constexpr uint64_t kStoragePinned = uint64_t{1} << 62;

std::shared_ptr<im::Conversation> FullC2C() {
  auto c = std::make_shared<im::Conversation>();
  c->SetConversationKey(im::ConversationKey(1, "bob's"));
  c->unread_message_count = 3;
  c->active_time = 9;
  c->c2c_read_timestamp = 1700000000;
  c->c2c_receipt_timestamp = 1700000001;
  c->mark_value = uint64_t{1} << 63;
  c->custom_data = "custom 'data'";
  c->conversation_group_ids = {12, 34};
  c->draft = std::make_unique<im::DraftMessage>();
  c->draft->custom_info = "draft text";
  c->draft->edit_time = 77;
  im::GroupAtInfo at;
  at.at_types = {1};
  at.group_id = "g";
  at.message_sequence = 4;
  c->group_at_info_list.push_back(at);
  c->last_message_key.message_type = 1;
  c->last_message_key.sender_user_id = "bob's";
  c->last_message_key.receiver_user_id = "alice";
  c->last_message_key.client_time = 1700000000;
  c->last_message_key.random = 42;
  return c;
}

TEST_F(StorageTest, WholeRowsSurviveReopenAndSetTheActivityOrdinal) {
  // An empty table leaves the ordinal as built.
  EXPECT_EQ(storage_->GetNextActiveTime(), 2u);

  auto group = Group("g1", kStoragePinned + 5, 2);
  group->group_latest_sequence = 100;
  group->group_read_sequence = 98;
  group->group_revoke_timestamp = 55;
  group->group_name = "Team";
  storage_->InsertConversationList({FullC2C(), group}, true);
  Drain();

  storage_.reset();
  CloseDatabase();
  OpenDatabase();
  NewStorage();
  // The pinned bit does not count: the largest ordinal is 9.
  EXPECT_EQ(storage_->GetNextActiveTime(), 10u);

  Listed read = ByKeys({im::ConversationKey(1, "bob's"), im::ConversationKey(2, "g1")});
  ASSERT_EQ(read.code, 0);
  EXPECT_EQ(read.message, "OK");
  ASSERT_EQ(read.list.size(), 2u);
  const auto& c = read.list[0]->conversation_type == 1 ? read.list[0] : read.list[1];
  const auto& g = read.list[0]->conversation_type == 1 ? read.list[1] : read.list[0];
  EXPECT_EQ(c->user_id, "bob's");
  EXPECT_EQ(c->unread_message_count, 3u);
  EXPECT_EQ(c->active_time, 9u);
  EXPECT_EQ(c->c2c_read_timestamp, 1700000000u);
  EXPECT_EQ(c->c2c_receipt_timestamp, 1700000001u);
  EXPECT_EQ(c->mark_value, uint64_t{1} << 63);
  EXPECT_EQ(c->custom_data, "custom 'data'");
  EXPECT_EQ(c->conversation_group_ids, (std::set<uint64_t>{12, 34}));
  ASSERT_TRUE(c->draft);
  EXPECT_EQ(c->draft->custom_info, "draft text");
  EXPECT_EQ(c->draft->edit_time, 77u);
  ASSERT_EQ(c->group_at_info_list.size(), 1u);
  EXPECT_EQ(c->group_at_info_list[0].message_sequence, 4u);
  EXPECT_EQ(c->last_message_key.sender_user_id, "bob's");
  EXPECT_EQ(c->last_message_key.random, 42u);
  EXPECT_EQ(g->group_id, "g1");
  EXPECT_TRUE(g->IsPlaceHead());
  EXPECT_EQ(g->active_time, kStoragePinned + 5);
  EXPECT_EQ(g->group_latest_sequence, 100u);
  EXPECT_EQ(g->group_read_sequence, 98u);
  EXPECT_EQ(g->group_revoke_timestamp, 55u);
  EXPECT_EQ(g->group_name, "Team");

  Listed pinned;
  storage_->GetPinConversationList(Capture(&pinned));
  EXPECT_EQ(Ids(Wait(&pinned).list), std::vector<std::string>{"g1"});
}

TEST_F(StorageTest, OrdinalsHandedOutBeforeTheTableAnswersAreNotHandedOutAgain) {
  storage_->InsertConversationList({C2C("bob", 5)}, true);
  Drain();
  // A login whose activity begins before the table's largest ordinal is in.
  storage_->Uninit();
  storage_->Init();
  uint64_t handed = 0;
  for (int i = 0; i < 10; ++i) handed = storage_->GetNextActiveTime();
  ASSERT_GT(handed, 5u);
  Drain();
  EXPECT_GT(storage_->GetNextActiveTime(), handed);
}

// Last-message updates made while the database thread is busy share one
// task; a write of another kind made between them is not overtaken by the
// updates that follow it.
TEST_F(StorageTest, GatheredLastMessageUpdatesKeepTheirOrderAgainstOtherWrites) {
  storage_->InsertConversationList({C2C("a", 1), C2C("b", 2)}, true);
  Drain();
  const im::ConversationKey a(1, "a");
  const im::ConversationKey b(1, "b");
  {
    nerova::testing::TaskRunnerHold hold(database_->db_task_runner().get());
    storage_->UpdateLastMessage(a, 1, 10, 0, {});
    storage_->UpdateLastMessage(b, 1, 11, 0, {});
    // A whole row written after those updates and before the next ones.
    storage_->InsertConversationList({C2C("b", 20, 7)}, true);
    storage_->UpdateLastMessage(b, 8, 21, 0, {});
    storage_->UpdateLastMessage(a, 2, 22, 0, {});
  }
  Drain();
  Listed read = ByKeys({a, b});
  ASSERT_EQ(read.list.size(), 2u);
  for (const auto& conversation : read.list) {
    const bool is_a = conversation->user_id == "a";
    EXPECT_EQ(conversation->unread_message_count, is_a ? 2u : 8u) << conversation->user_id;
    EXPECT_EQ(conversation->active_time, is_a ? 22u : 21u) << conversation->user_id;
  }
}

// An update of the next session never joins a batch of the last one that
// still waits: it would run on the last user's database.
TEST_F(StorageTest, AnUpdateAfterLogoutDoesNotJoinTheLastSessionsBatch) {
  storage_->InsertConversationList({C2C("a", 1)}, true);
  Drain();
  const im::ConversationKey a(1, "a");
  bool closed = false;
  bool opened = false;
  {
    nerova::testing::TaskRunnerHold hold(database_->db_task_runner().get());
    storage_->UpdateLastMessage(a, 1, 10, 0, {});
    storage_->Uninit();
    database_->Uninit(base::BindOnce([](bool* done, int, const std::string&) { *done = true; }, &closed));
    database_->Init(dir_.path(), 1400000000, "bob",
                    base::BindOnce([](bool* done, int, const std::string&) { *done = true; }, &opened));
    // The next session's first message may come before its modules start.
    storage_->UpdateLastMessage(a, 5, 11, 0, {});
    storage_->Init();
  }
  ASSERT_TRUE(env_.RunUntil([&] { return closed && opened; }));
  Drain();
  storage_.reset();
  CloseDatabase();
  OpenDatabase();
  NewStorage();
  Listed read = ByKeys({a});
  ASSERT_EQ(read.list.size(), 1u);
  EXPECT_EQ(read.list[0]->unread_message_count, 1u);
  EXPECT_EQ(read.list[0]->active_time, 10u);
}

TEST_F(StorageTest, WritesBindIDsAndValues) {
  // IDs that would change a statement written into its text.
  const std::string tricky = "x' or '1'='1";
  storage_->InsertConversationList({C2C(tricky, 3), C2C("plain", 4, 1)}, true);
  // insert or ignore keeps the stored row.
  storage_->InsertConversationList({C2C(tricky, 8, 9)}, false);
  base::Value fields(base::Value::Type::DICTIONARY);
  fields.SetStringKey("custom_info", "it's");
  fields.SetUint64Key("msg_unread", 6);
  storage_->UpdateConversation(im::ConversationKey(1, tricky), fields);
  Drain();

  Listed read = ByKeys({im::ConversationKey(1, tricky)});
  ASSERT_EQ(read.list.size(), 1u);
  EXPECT_EQ(read.list[0]->active_time, 3u);
  EXPECT_EQ(read.list[0]->custom_data, "it's");
  EXPECT_EQ(read.list[0]->unread_message_count, 6u);
  EXPECT_EQ(ByKeys({im::ConversationKey(1, "plain")}).list[0]->unread_message_count, 1u);

  storage_->DeleteConversationList({im::ConversationKey(1, tricky)});
  Drain();
  EXPECT_TRUE(ByKeys({im::ConversationKey(1, tricky)}).list.empty());
  EXPECT_EQ(ByKeys({im::ConversationKey(1, "plain")}).list.size(), 1u);
}

TEST_F(StorageTest, ReceiptTimeOnlyRisesAndCustomDataIsBounded) {
  storage_->InsertConversationList({C2C("bob", 3)}, true);
  auto receipt = [&](uint64_t time) {
    base::Value fields(base::Value::Type::DICTIONARY);
    fields.SetUint64Key("c2c_receipt_time", time);
    storage_->UpdateConversation(im::ConversationKey(1, "bob"), fields);
  };
  receipt(200);
  receipt(100);  // a late receipt
  ConversationStorage::ColumnChanges changes;
  changes[im::ConversationKey(1, "bob")] = base::Value(base::Value::Type::DICTIONARY);
  changes[im::ConversationKey(1, "bob")].SetStringKey("custom_info", std::string(2000, 'c'));
  changes[im::ConversationKey(1, "bob")].SetUint64Key("mark", 4);
  storage_->UpdateConversationList(changes);
  Drain();
  auto bob = ByKeys({im::ConversationKey(1, "bob")}).list.at(0);
  EXPECT_EQ(bob->c2c_receipt_timestamp, 200u);
  EXPECT_TRUE(bob->custom_data.empty());  // too long: not stored
  EXPECT_EQ(bob->mark_value, 4u);         // the rest of the update is

  // A conversation kept only for its server data: oversized custom data is
  // not stored either.
  auto remote = C2C("remote", 0);
  remote->custom_data = std::string(ConversationStorage::kMaxCustomDataSize + 1, 'r');
  remote->mark_value = 1;
  auto fits = C2C("fits", 0);
  fits->custom_data = std::string(ConversationStorage::kMaxCustomDataSize, 'f');
  storage_->InsertConversationList({remote, fits}, true);
  Drain();
  EXPECT_TRUE(ByKeys({im::ConversationKey(1, "remote")}).list.at(0)->custom_data.empty());
  EXPECT_EQ(ByKeys({im::ConversationKey(1, "fits")}).list.at(0)->custom_data.size(),
            ConversationStorage::kMaxCustomDataSize);
}

TEST_F(StorageTest, FilterReadsSelectOrderAndPage) {
  auto marked = C2C("m", 20, 0);
  marked->mark_value = uint64_t{1} << 63;
  auto in_group_3 = Group("g3", 30, 4);
  in_group_3->conversation_group_ids = {3};
  auto in_group_13 = Group("g13", 31, 0);
  in_group_13->conversation_group_ids = {13, 31};
  auto mentioned = Group("at", 25, 1);
  mentioned->group_at_info_list.resize(1);
  auto topic = Group("@QRV#_c@TOPIC#_t", 40, 5);    // flag 1: never listed
  auto remote_only = C2C("r", 0);                    // flag 4: never listed
  remote_only->mark_value = 1;
  storage_->InsertConversationList({C2C("a", 10, 2), C2C("b", kStoragePinned + 1), marked, in_group_3, in_group_13,
                                    mentioned, topic, remote_only},
                                   true);
  Drain();

  struct Case {
    const char* name;
    im::ConversationListFilter filter;
    std::vector<std::string> ids;
  };
  auto filter = [](auto set) {
    im::ConversationListFilter f;
    f.count = 100;
    set(f);
    return f;
  };
  const std::vector<Case> cases = {
      {"all, pinned first", filter([](auto&) {}), {"b", "g13", "g3", "at", "m", "a"}},
      {"c2c", filter([](auto& f) { f.conversation_type = 1; }), {"b", "m", "a"}},
      {"top mark bit", filter([](auto& f) { f.mark_type = uint64_t{1} << 63; }), {"m"}},
      {"group 3 not 13 or 31", filter([](auto& f) { f.conversation_group_id = 3; }), {"g3"}},
      {"unread", filter([](auto& f) { f.has_unread_count = true; }), {"g3", "at", "a"}},
      {"mentions", filter([](auto& f) { f.has_group_at_info = true; }), {"at"}},
      {"below cursor", filter([](auto& f) { f.last_sequence = 30; }), {"at", "m", "a"}},
  };
  for (const Case& c : cases) {
    Listed page = Page(c.filter);
    EXPECT_EQ(page.code, 0) << c.name;
    EXPECT_EQ(Ids(page.list), c.ids) << c.name;
  }

  im::ConversationListFilter two;
  two.count = 2;
  Listed first = Page(two);
  EXPECT_EQ(Ids(first.list), (std::vector<std::string>{"b", "g13"}));
  EXPECT_EQ(first.next_sequence, 31u);
  EXPECT_FALSE(first.is_finished);
  two.last_sequence = first.next_sequence;
  two.count = 10;
  Listed rest = Page(two);
  EXPECT_EQ(Ids(rest.list), (std::vector<std::string>{"g3", "at", "m", "a"}));
  EXPECT_TRUE(rest.is_finished);
  two.last_sequence = rest.next_sequence;
  Listed after = Page(two);
  EXPECT_TRUE(after.list.empty());
  EXPECT_EQ(after.next_sequence, 0u);
  EXPECT_TRUE(after.is_finished);
}

// A page's conversations are made in memory taken on the logic thread, as
// many as the page may hold up to a bound, and past it the usual way: a
// page larger than that bound, and a page read both ways, keep every row
// whole and in order.
TEST_F(StorageTest, PagesBeyondThePreparedConversationsKeepEveryRow) {
  const size_t total = ConversationBlockPool::kMaxBlocks + 50;
  std::vector<std::shared_ptr<im::Conversation>> rows;
  std::vector<std::string> newest_first;
  for (size_t i = 0; i < total; ++i) {
    // IDs longer than a short string's inline room, so each has memory of its own.
    const std::string id = "a-user-with-a-long-id-" + std::to_string(i);
    rows.push_back(C2C(id, 100 + i, i % 3));
    newest_first.insert(newest_first.begin(), id);
  }
  rows.push_back(FullC2C());
  storage_->InsertConversationList(rows, true);
  Drain();

  im::ConversationListFilter all;
  all.count = static_cast<uint32_t>(total + 10);
  Listed page = Page(all);
  ASSERT_EQ(page.code, 0);
  ASSERT_EQ(page.list.size(), total + 1);
  EXPECT_EQ(page.list.back()->user_id, "bob's");  // the oldest activity
  page.list.pop_back();
  EXPECT_EQ(Ids(page.list), newest_first);
  for (size_t i = 0; i < total; ++i) EXPECT_EQ(page.list[i]->unread_message_count, (total - 1 - i) % 3) << i;

  im::ConversationListFilter one;
  one.count = 1;
  one.last_sequence = 10;
  Listed full = Page(one);
  Listed by_key = ByKeys({im::ConversationKey(1, "bob's")});
  ASSERT_EQ(full.list.size(), 1u);
  ASSERT_EQ(by_key.list.size(), 1u);
  EXPECT_EQ(full.list[0]->ToString(), by_key.list[0]->ToString());
  EXPECT_EQ(full.list[0]->custom_data, "custom 'data'");
  EXPECT_EQ(full.list[0]->conversation_group_ids, (std::set<uint64_t>{12, 34}));
}

// A read's conversations give their memory to the pool when they are
// freed, on whichever thread frees them, and the next read is made in it
// whole.
TEST_F(StorageTest, FreedConversationsGiveTheirMemoryToTheNextRead) {
  std::vector<std::shared_ptr<im::Conversation>> rows;
  for (int i = 0; i < 10; ++i) rows.push_back(C2C("a-user-with-a-long-id-" + std::to_string(i), 100 + i, i));
  storage_->InsertConversationList(rows, true);
  Drain();
  im::ConversationListFilter ten;
  ten.count = 10;
  Listed first = Page(ten);
  ASSERT_EQ(first.list.size(), 10u);
  const std::vector<std::string> ids = Ids(first.list);

  ConversationBlockPool* pool = ConversationBlockPool::GetInstance();
  const size_t spare = pool->spare_count();
  std::vector<std::shared_ptr<im::Conversation>> elsewhere(first.list.begin() + 5, first.list.end());
  first.list.resize(5);
  std::thread([list = std::move(elsewhere)]() mutable { list.clear(); }).join();
  first.list.clear();
  EXPECT_EQ(pool->spare_count(), std::min(spare + 10, ConversationBlockPool::kMaxSpare));

  Listed again = Page(ten);
  EXPECT_EQ(Ids(again.list), ids);
  for (size_t i = 0; i < again.list.size(); ++i) EXPECT_EQ(again.list[i]->unread_message_count, 9 - i) << i;
}

TEST_F(StorageTest, KeyListReadsPageByFiftyAndC2CReadAddsListedPeers) {
  std::vector<std::shared_ptr<im::Conversation>> rows;
  std::vector<im::ConversationKey> keys;
  std::vector<std::string> peers;
  for (int i = 0; i < 120; ++i) {
    rows.push_back(C2C("u" + std::to_string(i), 100 + i, i == 7 ? 1 : 0));
    keys.emplace_back(1, "u" + std::to_string(i));
    if (i < 60) peers.push_back("u" + std::to_string(i));
  }
  keys.emplace_back(1, "missing");
  storage_->InsertConversationList(rows, true);
  Drain();

  Listed all = ByKeys(keys);
  EXPECT_EQ(all.code, 0);
  EXPECT_EQ(all.message, "OK");
  EXPECT_EQ(all.list.size(), 120u);
  EXPECT_EQ(ByKeys({}).code, ConversationStorage::kInvalidParameterCode);

  // 60 peers, one with unread messages: 50 go into the statement and the
  // other 10 are read by key; one more row with unread messages (u7 is both).
  Listed c2c;
  storage_->GetC2CConversationListWithUnreadMessage(peers, Capture(&c2c));
  Listed got = Wait(&c2c);
  EXPECT_EQ(got.code, 0);
  EXPECT_EQ(got.list.size(), 60u);
}

TEST_F(StorageTest, KeyListReadRunningAtLogoutIsAnsweredOnceAsInterrupted) {
  std::vector<std::shared_ptr<im::Conversation>> rows;
  std::vector<im::ConversationKey> keys;
  for (int i = 0; i < 120; ++i) {
    rows.push_back(C2C("u" + std::to_string(i), 100 + i));
    keys.emplace_back(1, "u" + std::to_string(i));
  }
  storage_->InsertConversationList(rows, true);
  Drain();

  // Three pages of keys: the first is still being read at logout.
  int answers = 0;
  int32_t code = 0;
  storage_->GetConversationList(keys, base::BindOnce(
                                          [](int* answers, int32_t* out, int32_t code, const std::string&,
                                             std::vector<std::shared_ptr<im::Conversation>>) {
                                            ++*answers;
                                            *out = code;
                                          },
                                          &answers, &code));
  storage_->Uninit();
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(code, 7009);

  // The page answers that arrive later are dropped.
  Drain();
  EXPECT_EQ(answers, 1);
}

TEST_F(StorageTest, QuestionsWaitingForTheGroupListAtLogoutAreAnsweredOnceAsInterrupted) {
  // A login whose stored group list is still being read.
  storage_->Uninit();
  storage_->Init();

  std::vector<int32_t> codes;
  storage_->GetConversationGroupList(base::BindOnce(
      [](std::vector<int32_t>* codes, int32_t code, const std::string&, const std::vector<std::string>&) {
        codes->push_back(code);
      },
      &codes));
  storage_->GetConversationGroupID(
      "team", base::BindOnce([](std::vector<int32_t>* codes, int32_t code, const std::string&,
                                int64_t) { codes->push_back(code); },
                             &codes));
  // The unread total of a group asks for the group's ID first.
  ConversationUnreadInfo unread(nullptr);
  unread.SetConversationStorage(storage_);
  im::ConversationListFilter in_team;
  in_team.conversation_group_name = "team";
  unread.GetUnreadMessageCount(
      in_team, base::BindOnce([](std::vector<int32_t>* codes, int32_t code, const std::string&,
                                 const im::ConversationListFilter&, uint64_t) { codes->push_back(code); },
                              &codes));
  EXPECT_TRUE(codes.empty());

  storage_->Uninit();
  EXPECT_EQ(codes, (std::vector<int32_t>{7009, 7009, 7009}));
  // The load of the ended session answers nobody again.
  Drain();
  EXPECT_EQ(codes.size(), 3u);
}

TEST_F(StorageTest, AnUnreadCountOfTheLastSessionAnswersNoQuestionOfTheNext) {
  storage_->InsertConversationList({C2C("bob", 5, 3)}, true);
  Drain();
  std::vector<std::pair<int32_t, uint64_t>> answers;
  auto record = [&answers] {
    return base::BindOnce(
        [](std::vector<std::pair<int32_t, uint64_t>>* out, int32_t code, const std::string&,
           const im::ConversationListFilter&, uint64_t count) { out->emplace_back(code, count); },
        &answers);
  };
  ConversationUnreadInfo unread(nullptr);
  unread.SetConversationStorage(storage_);
  // The count starts; the session ends before the table answers.
  unread.GetUnreadMessageCount({}, record());
  unread.FireRecountForTesting();
  unread.Uninit();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].first, 7009);

  // In the next session the count is 7 by the time its question is asked.
  storage_->InsertConversationList({C2C("bob", 5, 7)}, true);
  unread.GetUnreadMessageCount({}, record());
  Drain();
  EXPECT_EQ(answers.size(), 1u) << "answered from the count of the last session";
  unread.FireRecountForTesting();
  ASSERT_TRUE(env_.RunUntil([&] { return answers.size() == 2; }));
  EXPECT_EQ(answers[1], std::make_pair(0, uint64_t{7}));
  unread.Uninit();
}

TEST_F(StorageTest, UnreadTotalsAgreeInBothFormsAndBindExcludedIDs) {
  auto group3 = Group("g'3", 5, 4);
  group3->conversation_group_ids = {3};
  auto group13 = Group("g13", 6, 8);
  group13->conversation_group_ids = {13, 31};
  auto at = Group("at", 7, 16);
  at->group_at_info_list.resize(1);
  auto marked = C2C("m", 8, 32);
  marked->mark_value = uint64_t{1} << 63;
  storage_->InsertConversationList(
      {C2C("a", 1, 1), C2C("b'", 2, 2), group3, group13, at, marked, Group("@QRV#_c@TOPIC#_t", 9, 64)}, true);
  Drain();

  std::set<im::ConversationListFilter> filters;
  im::ConversationListFilter any;
  filters.insert(any);
  im::ConversationListFilter c2c;
  c2c.conversation_type = 1;
  filters.insert(c2c);
  im::ConversationListFilter in3;
  in3.conversation_group_id = 3;
  filters.insert(in3);
  im::ConversationListFilter with_at;
  with_at.has_group_at_info = true;
  filters.insert(with_at);
  im::ConversationListFilter top_mark;
  top_mark.mark_type = uint64_t{1} << 63;
  filters.insert(top_mark);

  auto totals = [&](const std::set<std::string>& groups, const std::set<std::string>& users) {
    ConversationStorage::UnreadTotals out;
    bool done = false;
    storage_->GetUnreadMessageCount(filters, groups, users,
                                    base::BindOnce(
                                        [](bool* done, ConversationStorage::UnreadTotals* out, int32_t code,
                                           const std::string&, const ConversationStorage::UnreadTotals& totals) {
                                          EXPECT_EQ(code, 0);
                                          *out = totals;
                                          *done = true;
                                        },
                                        &done, &out));
    EXPECT_TRUE(env_.RunUntil([&] { return done; }));
    return out;
  };
  // Sum form: b' and g'3 excluded through bound lists.
  auto sum = totals({"g'3"}, {"b'"});
  EXPECT_EQ(sum[any], 1u + 8 + 16 + 32);
  EXPECT_EQ(sum[c2c], 1u + 32);
  EXPECT_EQ(sum[in3], 0u);
  EXPECT_EQ(sum[with_at], 16u);
  EXPECT_EQ(sum[top_mark], 32u);
  // Row form (more than 50 excluded IDs) gives the same totals.
  std::set<std::string> many_users = {"b'"};
  for (int i = 0; i < 60; ++i) many_users.insert("nobody" + std::to_string(i));
  auto values = [](const ConversationStorage::UnreadTotals& map) {
    std::vector<uint64_t> out;
    for (const auto& [filter, total] : map) out.push_back(total);
    return out;
  };
  EXPECT_EQ(values(totals({"g'3"}, many_users)), values(sum));
  // Without exclusions.
  auto all = totals({}, {});
  EXPECT_EQ(all[any], 1u + 2 + 4 + 8 + 16 + 32);
  EXPECT_EQ(all[in3], 4u);
}

TEST_F(StorageTest, FailedReadsAreAnsweredAsFailures) {
  storage_->InsertConversationList({C2C("a", 1)}, true);
  Drain();
  CloseDatabase();

  im::ConversationListFilter filter;
  filter.count = 10;
  Listed page = Page(filter);
  EXPECT_EQ(page.code, Database::kFailure);
  EXPECT_TRUE(page.is_finished);

  // A failed page of a key-list read is not "OK".
  Listed keys = ByKeys({im::ConversationKey(1, "a")});
  EXPECT_EQ(keys.code, Database::kFailure);
  EXPECT_NE(keys.message, "OK");

  Listed pinned;
  storage_->GetPinConversationList(Capture(&pinned));
  EXPECT_EQ(Wait(&pinned).code, Database::kFailure);
  OpenDatabase();
}

TEST_F(StorageTest, DisabledStorageWritesNothingAndReadsEmpty) {
  im::UserPreference preference;
  preference.disable_storage = true;
  user_config_.SetUserPreference(preference);
  storage_->InsertConversationList({C2C("a", 1, 1)}, true);
  Listed read = ByKeys({im::ConversationKey(1, "a")});
  EXPECT_EQ(read.code, 0);
  EXPECT_TRUE(read.list.empty());
  // A question for an unread total is answered 0, for the overall total
  // and for one of a kind.
  std::vector<std::pair<int32_t, uint64_t>> answers;
  ConversationUnreadInfo unread(nullptr);
  unread.SetConversationStorage(storage_);
  im::ConversationListFilter groups_only;
  groups_only.conversation_type = 2;
  for (const im::ConversationListFilter& filter : {im::ConversationListFilter(), groups_only}) {
    unread.GetUnreadMessageCount(
        filter, base::BindOnce(
                    [](std::vector<std::pair<int32_t, uint64_t>>* out, int32_t code, const std::string&,
                       const im::ConversationListFilter&, uint64_t count) { out->emplace_back(code, count); },
                    &answers));
  }
  unread.FireRecountForTesting();
  ASSERT_TRUE(env_.RunUntil([&] { return answers.size() == 2; }));
  EXPECT_EQ(answers, (std::vector<std::pair<int32_t, uint64_t>>{{0, 0}, {0, 0}}));
  unread.Uninit();
  user_config_.ResetUserPreference();
  EXPECT_TRUE(ByKeys({im::ConversationKey(1, "a")}).list.empty());
}

}  // namespace
}  // namespace conversation_test
