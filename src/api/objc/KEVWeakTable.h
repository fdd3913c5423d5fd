// KEVWeakTable: a set of objects held weakly, in the order they were added.
// GCC's Objective-C runtime has no zeroing weak references (and Foundation's
// weak hash table keeps a dangling pointer once a member is freed), so the
// table clears its entries itself: the first time an object joins any table,
// its class is switched to a small subclass made once per class whose
// -dealloc first removes the object from every table and then runs the
// original -dealloc; -class still answers the original class. A member that
// is freed so simply disappears and is never reached again.
//
// Threads: the interface changes and reads the tables on the main queue; a
// member may be freed on any thread (a process-wide lock guards the entries).
// allObjects hands out the live members retained and autoreleased, so they
// stay alive while the caller calls them. A member that another thread frees
// in the very moment it is being collected there is not covered: listeners
// are expected to be released on the main thread, as on the phone.
// Ownership: owned by its holder; destroying it drops its entries.
#ifndef NEROVA_API_OBJC_KEV_WEAK_TABLE_H_
#define NEROVA_API_OBJC_KEV_WEAK_TABLE_H_

#import <Foundation/Foundation.h>

@interface KEVWeakTable : NSObject {
  void* _entries;  // std::vector<id>, guarded by the process-wide lock
}

+ (instancetype)weakTable;

// Adds |object| (once; nil is ignored).
- (void)addObject:(id)object;
// Removes |object|; nothing when it is not a member or nil.
- (void)removeObject:(id)object;
- (void)removeAllObjects;
- (BOOL)containsObject:(id)object;
- (NSUInteger)count;
// The live members in the order they were added.
- (NSArray*)allObjects;

@end

#endif  // NEROVA_API_OBJC_KEV_WEAK_TABLE_H_
