// AppPeer: the second user of the app-side interface tests. The library is
// process-wide, so the peer is this same test binary run as a child with
// "--peer": a client on the public interface only, driven by one command a
// line on its standard input, printing one answer or event a line:
//
//   start port=<n> key=<hex> app=<n> home=<dir>   result start code=<n>
//   login <user> <sig>                            result login code=<n>
//   send_c2c <to> <text>                          result send code=<n>
//   send_mixed <to>                               result send code=<n>
//       (one message: text "one", custom bytes "c\0d", location "pier",
//        text "two")
//   send_group <group> <text>                     result send code=<n>
//   read_receipts                                 result read_receipts code=<n>
//       (SendMessageReadReceipts with every message received so far, the
//        group messages marked as asking for one)
//   (the group commands of PeerGroups)
//   (the friendship and signaling commands of PeerRelations)
//   quit                                          result quit code=0
//   (event)                                       sync_finish (the conversation
//                                                 sync after a login ended)
//   (event)                                       recv from=<user> with=<the other user, or the group> kinds=<element types>
//
// Runs on the thread that calls Run; answers and events are printed from the
// main queue under one lock.
#ifndef NEROVA_TESTS_API_CPP_APP_APP_PEER_H_
#define NEROVA_TESTS_API_CPP_APP_APP_PEER_H_

namespace app_test {

// Reads commands until "quit" or the end of the input; the exit status.
int RunPeer();

}  // namespace app_test

#endif  // NEROVA_TESTS_API_CPP_APP_APP_PEER_H_
