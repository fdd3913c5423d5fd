// KEVMainQueue: the main dispatch queue of the Objective-C interface. On the
// phone this is dispatch_async to the main queue; here every block goes to
// platform::MainQueuePoster, the process's main queue. As on the phone it is
// always served: by the queue's own thread, started by the first block posted
// (also before initSDK), unless the app (or a test) serves it by hand.
//
// KEVDispatchMain copies the block with Block_copy at once and releases the
// copy with Block_release after it ran, or when the queue drops it unrun; it
// never sends the block a message. The block runs inside an autorelease pool.
// Blocks posted from one thread run in the order posted. Any thread.
#ifndef NEROVA_API_OBJC_KEV_MAIN_QUEUE_H_
#define NEROVA_API_OBJC_KEV_MAIN_QUEUE_H_

#include <cstdint>

typedef void (^KEVMainBlock)(void);

// Posts |block| to the main queue; a NULL block posts nothing. Answers the
// queue's count of posts with this one (platform::MainQueuePoster::PostTask),
// 0 when nothing was posted.
uint64_t KEVDispatchMain(KEVMainBlock block);

#endif  // NEROVA_API_OBJC_KEV_MAIN_QUEUE_H_
