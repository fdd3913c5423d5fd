// The element downloads of the media element classes: the URL getters that
// answer on the main queue, and one download of a file to a path that the
// app chooses (an existing file there is removed first, a folder never),
// with its progress in bytes and its answer on the main queue. Any thread;
// stateless.
#ifndef NEROVA_API_OBJC_OPERATION_KEV_ELEMENT_DOWNLOAD_H_
#define NEROVA_API_OBJC_OPERATION_KEV_ELEMENT_DOWNLOAD_H_

#import <Foundation/Foundation.h>

#include <cstdint>
#include <optional>

#include "api/objc/value/V2KEVDownloadCallbacks.h"

typedef NSString* (^KEVURLReader)(void);

// Posts a block that calls |callback| with what |reader| answers then; a
// nil callback posts nothing.
void KEVPostURL(V2KEVElemUrlCallback callback, KEVURLReader reader);

// Downloads |url| (storage ID |uuid|) to |path|. |kind| and |business_id|
// are passed for every kind but images (nullopt: the parameter's default).
void KEVDownloadElement(NSString* url, NSString* uuid, NSString* path, std::optional<uint32_t> kind,
                        int business_id, V2KEVDownLoadProgress progress, V2KEVSucc succ, V2KEVFail fail);

#endif  // NEROVA_API_OBJC_OPERATION_KEV_ELEMENT_DOWNLOAD_H_
