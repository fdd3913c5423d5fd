// SendSizeBound: a cheap lower bound of the bytes that sending a message
// puts into one request, worked out from the sizes of its fields without
// encoding anything. The sender refuses a message whose bound is already
// above the request limit before it stores, filters, copies or encodes it:
// such a message could only end in the same refusal (9522) after all that
// work, and a huge one would hold the logic thread and its memory for long.
//
// The bound never exceeds what the encoders write: it counts only the bytes
// that travel verbatim (texts, custom data, descriptions, abstracts, an
// inline relay buffer) and, for each element entry and each relayed
// message, the fewest framing bytes the encoder always adds. Counting stops
// as soon as the limit is passed, so its work is bounded by the limit, not
// by the input.
#ifndef NEROVA_CORE_MESSAGE_SEND_SEND_SIZE_BOUND_H_
#define NEROVA_CORE_MESSAGE_SEND_SEND_SIZE_BOUND_H_

#include <cstddef>

namespace im {
class Message;
}

class SendSizeBound {
 public:
  // An element entry: its entry tag and length, its kind's tag and length.
  static constexpr size_t kMinEntryBytes = 4;
  // A relayed message: list entry, envelope, head (five numbers of two
  // bytes at least), routing and body, each with a tag and a length.
  static constexpr size_t kMinRelayedMessageBytes = 20;

  // The lower bound for |message|, or a value above |limit| as soon as the
  // bound passes it. The list of a merged element counts when the message is
  // a forward (that list travels, inline or relayed, in one request); the
  // lists of merged messages inside it count by their encoded buffer only.
  static size_t Compute(const im::Message& message, size_t limit);
};

#endif  // NEROVA_CORE_MESSAGE_SEND_SEND_SIZE_BOUND_H_
