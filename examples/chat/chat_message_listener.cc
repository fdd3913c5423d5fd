#include "chat_message_listener.h"

namespace {

// Spaces stay (the text ends the line); a line break or backslash inside
// the text would break the line apart, so they are escaped.
std::string Tail(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string ChatMessageListener::TextOf(const V2KEVMessage& message) {
  std::string text;
  for (size_t i = 0; i < message.elemList.Size(); ++i) {
    const V2KEVElem* element = message.elemList[i];
    if (element->elemType == V2KEV_ELEM_TYPE_TEXT) {
      const V2KEVString& part = static_cast<const V2KEVTextElem*>(element)->text;
      text.append(part.CString(), part.Size());
    } else {
      text += "<custom>";
    }
  }
  return text;
}

void ChatMessageListener::OnRecvNewMessage(const V2KEVMessage& message) {
  std::string line = "recv ";
  line += message.groupID.Empty() ? "c2c" : "group " + ChatOutput::Field("group", message.groupID.CString());
  line += " " + ChatOutput::Field("from", message.sender.CString()) + " text=" + Tail(TextOf(message));
  out_->Line(line);
}
