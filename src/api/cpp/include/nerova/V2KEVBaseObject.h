// V2KEVBaseObject: the polymorphic base of the interface's values that keep a
// private engine record (the message and its elements). |obj_ptr| is null by
// default; a copy copies the pointer value only, and this base never frees
// it: each derived class owns, clones and frees what it puts there.
//
// Thread safety: a plain value; one thread uses an object at a time.
#ifndef NEROVA_V2KEV_BASE_OBJECT_H_
#define NEROVA_V2KEV_BASE_OBJECT_H_

#include "nerova/V2KEVExport.h"

class NEROVA_API V2KEVBaseObject {
 public:
  V2KEVBaseObject();
  V2KEVBaseObject(const V2KEVBaseObject& other);
  V2KEVBaseObject& operator=(const V2KEVBaseObject& other) = default;
  virtual ~V2KEVBaseObject();

  void* obj_ptr;
};

#endif  // NEROVA_V2KEV_BASE_OBJECT_H_
