// The query values of the message manager: history option, search parameter
// and result, read-member page.
#include "nerova/V2KEVMessageQuery.h"

// Members are initialised in the order the class declares them, whatever the order of this list;
// the values here are constants, so none depends on another being set first. count stays 0 until
// the caller sets it.
V2KEVMessageListGetOption::V2KEVMessageListGetOption()
    : getType(V2KEV_GET_CLOUD_OLDER_MSG),
      count(0),
      lastMsg(nullptr),
      lastMsgSeq(0),
      getTimeBegin(0),
      getTimePeriod(0) {}
V2KEVMessageListGetOption::V2KEVMessageListGetOption(const V2KEVMessageListGetOption& other) = default;
V2KEVMessageListGetOption& V2KEVMessageListGetOption::operator=(const V2KEVMessageListGetOption& other) = default;
V2KEVMessageListGetOption::~V2KEVMessageListGetOption() = default;

// An untouched parameter asks for the OR match of its keywords. No fallback page size is put in
// here: pageSize stays 0 until the caller sets it.
V2KEVMessageSearchParam::V2KEVMessageSearchParam()
    : keywordListMatchType(V2KEV_KEYWORD_LIST_MATCH_TYPE_OR),
      searchTimePosition(0),
      searchTimePeriod(0),
      pageIndex(0),
      pageSize(0),
      searchCount(0) {}
V2KEVMessageSearchParam::V2KEVMessageSearchParam(const V2KEVMessageSearchParam& other) = default;
V2KEVMessageSearchParam& V2KEVMessageSearchParam::operator=(const V2KEVMessageSearchParam& other) = default;
V2KEVMessageSearchParam::~V2KEVMessageSearchParam() = default;

V2KEVMessageSearchResultItem::V2KEVMessageSearchResultItem() : messageCount(0) {}
V2KEVMessageSearchResultItem::V2KEVMessageSearchResultItem(const V2KEVMessageSearchResultItem& other) = default;
V2KEVMessageSearchResultItem& V2KEVMessageSearchResultItem::operator=(const V2KEVMessageSearchResultItem& other) =
    default;
V2KEVMessageSearchResultItem::~V2KEVMessageSearchResultItem() = default;

// totalCount and the messageCount of an item are separate stored numbers; nothing here derives one
// from the other, so whoever fills the result sets both.
V2KEVMessageSearchResult::V2KEVMessageSearchResult() : totalCount(0) {}
V2KEVMessageSearchResult::V2KEVMessageSearchResult(const V2KEVMessageSearchResult& other) = default;
V2KEVMessageSearchResult& V2KEVMessageSearchResult::operator=(const V2KEVMessageSearchResult& other) = default;
V2KEVMessageSearchResult::~V2KEVMessageSearchResult() = default;

// Starts unfinished with nextSeq 0, so whoever fills the last page must set isFinished to true, or
// a loop that tests it goes on asking.
V2KEVGroupMessageReadMemberList::V2KEVGroupMessageReadMemberList() : nextSeq(0), isFinished(false) {}
V2KEVGroupMessageReadMemberList::V2KEVGroupMessageReadMemberList(const V2KEVGroupMessageReadMemberList& other) =
    default;
V2KEVGroupMessageReadMemberList& V2KEVGroupMessageReadMemberList::operator=(
    const V2KEVGroupMessageReadMemberList& other) = default;
V2KEVGroupMessageReadMemberList::~V2KEVGroupMessageReadMemberList() = default;
