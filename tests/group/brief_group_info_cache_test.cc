// The brief group information cache: hits stamp their last use, an overflow
// trims to half the limit keeping the most recently used entries, and a
// joined-list refresh overwrites only the groups already cached.
#include "core/group/manager/brief_group_info_cache.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

BriefGroupInfo Brief(const std::string& id) {
  BriefGroupInfo info;
  info.group_id = id;
  info.group_type = "Public";
  return info;
}

std::string CachedGroupId(int i) { return "g" + std::to_string(1000 + i); }

TEST(BriefGroupInfoCacheTest, AnOverflowKeepsTheMostRecentlyUsedHalf) {
  BriefGroupInfoCache cache;
  for (int i = 0; i < 200; ++i) cache.Store({{CachedGroupId(i), Brief(CachedGroupId(i))}}, 1000 + i);
  ASSERT_EQ(cache.size(), 200u);
  // A hit makes the oldest entry the newest.
  std::map<std::string, BriefGroupInfo> found;
  EXPECT_EQ(cache.Lookup({CachedGroupId(0), "missing", "missing"}, 5000, &found),
            (std::vector<std::string>{"missing", "missing"}));
  EXPECT_EQ(found.size(), 1u);

  cache.Store({{"new", Brief("new")}}, 6000);
  EXPECT_EQ(cache.size(), 100u);
  EXPECT_TRUE(cache.Contains("new"));
  EXPECT_TRUE(cache.Contains(CachedGroupId(0)));
  EXPECT_TRUE(cache.Contains(CachedGroupId(199)));
  EXPECT_FALSE(cache.Contains(CachedGroupId(1)));
  EXPECT_FALSE(cache.Contains(CachedGroupId(101)));
  EXPECT_TRUE(cache.Contains(CachedGroupId(102)));
}

TEST(BriefGroupInfoCacheTest, LimitsAndRefresh) {
  BriefGroupInfoCache cache;
  cache.SetLimit(0);
  EXPECT_EQ(cache.limit(), 200u);
  cache.SetLimit(50);
  for (int i = 0; i < 51; ++i) cache.Store({{CachedGroupId(i), Brief(CachedGroupId(i))}}, i);
  EXPECT_EQ(cache.size(), 25u);

  im::GroupInfo info;
  info.group_id = CachedGroupId(50);
  info.group_name = "renamed";
  info.group_type = "ignored";
  info.self_member_info.ignored_unread_sequence = {7, 8};
  cache.Refresh(info);
  info.group_id = "not cached";
  cache.Refresh(info);
  EXPECT_FALSE(cache.Contains("not cached"));
  std::map<std::string, BriefGroupInfo> found;
  cache.Lookup({CachedGroupId(50)}, 100, &found);
  EXPECT_EQ(found[CachedGroupId(50)].group_name, "renamed");
  EXPECT_EQ(found[CachedGroupId(50)].group_type, "Public");
  EXPECT_EQ(found[CachedGroupId(50)].ignored_unread_sequence_count, 2u);
  // The refresh brings the sequences themselves, not only their count.
  uint64_t read = 1;
  std::set<uint64_t> ignored;
  ASSERT_TRUE(cache.ReadState(CachedGroupId(50), &read, &ignored));
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(ignored, (std::set<uint64_t>{7, 8}));

  // A record fetched before the read position moved refreshes the rest of
  // the entry, not the read state.
  cache.SetReadState(CachedGroupId(50), 60, {70});
  info.group_id = CachedGroupId(50);
  info.group_name = "fetched";
  info.self_member_info.message_read_sequence = 40;
  cache.StoreGroupInfos({{CachedGroupId(50), info}}, 101);
  ASSERT_TRUE(cache.ReadState(CachedGroupId(50), &read, &ignored));
  EXPECT_EQ(read, 60u);
  EXPECT_EQ(ignored, std::set<uint64_t>{70});
  found.clear();
  cache.Lookup({CachedGroupId(50)}, 102, &found);
  EXPECT_EQ(found[CachedGroupId(50)].group_name, "fetched");
  EXPECT_EQ(found[CachedGroupId(50)].ignored_unread_sequence_count, 1u);
  // A joined-list refresh as well; one that is ahead (read on another
  // device) moves the state on.
  cache.Refresh(info);
  ASSERT_TRUE(cache.ReadState(CachedGroupId(50), &read, &ignored));
  EXPECT_EQ(read, 60u);
  info.self_member_info.message_read_sequence = 80;
  info.self_member_info.ignored_unread_sequence = {90};
  cache.Refresh(info);
  ASSERT_TRUE(cache.ReadState(CachedGroupId(50), &read, &ignored));
  EXPECT_EQ(read, 80u);
  EXPECT_EQ(ignored, std::set<uint64_t>{90});
}

}  // namespace
