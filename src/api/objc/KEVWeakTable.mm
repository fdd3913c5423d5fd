#include "api/objc/KEVWeakTable.h"

#include "api/objc/KEVClassCache.h"

#include <objc/runtime.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using Entries = std::vector<id>;

// Every table's entries, and the subclasses made so far (original class to
// the subclass that clears the entries of a dying member). Never freed: the
// subclasses live as long as the runtime.
struct Registry {
  std::mutex mutex;
  std::unordered_set<Entries*> tables;
  std::unordered_map<Class, Class> clearing_subclass;
  std::unordered_set<Class> clearing_classes;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry();
  return *registry;
}

// -dealloc of the clearing subclasses: forget the object everywhere, then
// run the -dealloc that the original class would have run.
void ClearingDealloc(id self, SEL cmd) {
  Registry& registry = TheRegistry();
  Class clearing = object_getClass(self);
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (Entries* entries : registry.tables) {
      entries->erase(std::remove(entries->begin(), entries->end(), self), entries->end());
    }
  }
  IMP original = class_getMethodImplementation(class_getSuperclass(clearing), cmd);
  reinterpret_cast<void (*)(id, SEL)>(original)(self, cmd);
}

// -class of the clearing subclasses: the app still sees its own class.
Class ClearingClass(id self, SEL cmd) { return class_getSuperclass(object_getClass(self)); }

// Called with the registry locked. Switches |object| to the clearing
// subclass of its class (made on first use); false when that cannot be done.
bool InstallClearingHook(Registry& registry, id object) {
  Class cls = object_getClass(object);
  if (class_isMetaClass(cls)) return false;  // a class object never dies
  if (registry.clearing_classes.count(cls)) return true;
  Class& sub = registry.clearing_subclass[cls];
  if (sub == Nil) {
    std::string name = std::string("KEVWeakClearing_") + class_getName(cls);
    sub = objc_allocateClassPair(cls, name.c_str(), 0);
    if (sub == Nil) {
      registry.clearing_subclass.erase(cls);
      return false;
    }
    Method dealloc = class_getInstanceMethod(cls, @selector(dealloc));
    Method klass = class_getInstanceMethod(cls, @selector(class));
    class_addMethod(sub, @selector(dealloc), reinterpret_cast<IMP>(&ClearingDealloc),
                    dealloc ? method_getTypeEncoding(dealloc) : "v@:");
    class_addMethod(sub, @selector(class), reinterpret_cast<IMP>(&ClearingClass),
                    klass ? method_getTypeEncoding(klass) : "#@:");
    objc_registerClassPair(sub);
    registry.clearing_classes.insert(sub);
  }
  object_setClass(object, sub);
  return true;
}

}  // namespace

#define ENTRIES (static_cast<Entries*>(_entries))

@implementation KEVWeakTable

+ (instancetype)weakTable {
  return [[[self alloc] init] autorelease];
}

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  _entries = new Entries();
  registry.tables.insert(ENTRIES);
  return self;
}

- (void)dealloc {
  Registry& registry = TheRegistry();
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.tables.erase(ENTRIES);
    delete ENTRIES;
    _entries = nullptr;
  }
  [super dealloc];
}

- (void)addObject:(id)object {
  if (object == nil) return;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  if (std::find(ENTRIES->begin(), ENTRIES->end(), object) != ENTRIES->end()) return;
  // Without the hook the entry could outlive the object: refuse it.
  if (!InstallClearingHook(registry, object) && !class_isMetaClass(object_getClass(object))) return;
  ENTRIES->push_back(object);
}

- (void)removeObject:(id)object {
  if (object == nil) return;
  std::lock_guard<std::mutex> lock(TheRegistry().mutex);
  ENTRIES->erase(std::remove(ENTRIES->begin(), ENTRIES->end(), object), ENTRIES->end());
}

- (void)removeAllObjects {
  std::lock_guard<std::mutex> lock(TheRegistry().mutex);
  ENTRIES->clear();
}

- (BOOL)containsObject:(id)object {
  if (object == nil) return NO;
  std::lock_guard<std::mutex> lock(TheRegistry().mutex);
  return std::find(ENTRIES->begin(), ENTRIES->end(), object) != ENTRIES->end() ? YES : NO;
}

- (NSUInteger)count {
  std::lock_guard<std::mutex> lock(TheRegistry().mutex);
  return ENTRIES->size();
}

- (NSArray*)allObjects {
  NSMutableArray* live = [KEV_CLASS(NSMutableArray) array];
  std::lock_guard<std::mutex> lock(TheRegistry().mutex);
  for (id object : *ENTRIES) [live addObject:object];
  return [[live copy] autorelease];
}

@end

#undef ENTRIES
