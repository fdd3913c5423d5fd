// V2KEVGroupSearchParam: what a group search looks for: one to five
// keywords, in the group ID and/or the group name. Plain value: every
// property is stored in the object. One thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_GROUP_SEARCH_PARAM_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_GROUP_SEARCH_PARAM_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@interface V2KEVGroupSearchParam : NSObject {
  NSArray* _keywordList;
  BOOL _isSearchGroupID;
  BOOL _isSearchGroupName;
}

@property(nonatomic, retain) NSArray* keywordList;
@property(nonatomic, assign) BOOL isSearchGroupID;
@property(nonatomic, assign) BOOL isSearchGroupName;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_GROUP_SEARCH_PARAM_H_
