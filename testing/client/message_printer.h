// MessagePrinter: the one-line form of a message that the scriptable client
// prints for every message it receives, sends or reads from a history page:
//
//   id=<unique ID> type=<1 C2C|2 group> sender=<user> receiver=<user>
//   group=<group ID> seq=<n> random=<n> time=<server time> client_time=<n>
//   sub=<sub type> status=<n> online=<0|1> self=<0|1> elements=<n>
//   e<i>=<kind> e<i>.<field>=<value> ...
//
// Element fields: text (text; a text above 1 KiB as its first 16 bytes,
// text_len and text_sum, a checksum of the whole); custom (data, desc, ext); face (index, data);
// location (desc, lat, lon); image (uuid, size, width, height, url_len);
// sound (uuid, size, duration, url_len); video (uuid, size, duration,
// snapshot_uuid, snapshot_size, url_len); file (uuid, name, size,
// url_len); merger (title, count, number, key_len, buffer_len, first: the
// first inner message's text; a received list stays encoded in the buffer
// until the app asks for it). Download URLs carry their signature and are told only by
// length; message texts are printed, as this is a test tool. Values are
// written with LineCommand::FormatField (quoted when needed).
//
// Stateless; any thread.
#ifndef NEROVA_TESTING_CLIENT_MESSAGE_PRINTER_H_
#define NEROVA_TESTING_CLIENT_MESSAGE_PRINTER_H_

#include <string>

namespace im {
class Message;
}

namespace nerova::testing {

class MessagePrinter {
 public:
  static std::string Format(const im::Message& message);
  // The name of element kind |type| as the lines give it ("kind<n>" for a
  // kind without one).
  static std::string KindName(int32_t type);
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_MESSAGE_PRINTER_H_
