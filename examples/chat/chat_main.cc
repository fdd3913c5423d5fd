// nerova-chat: one user's chat client on the public C++ interface (only the
// <nerova/...> headers and libnerova). It reads commands on its standard
// input and prints results and events on its standard output (see
// chat_client.h); the demo runs one per user, each in a process and home
// folder of its own.
#include <iostream>
#include <string>

#include "chat_client.h"
#include "chat_output.h"

int main() {
  ChatOutput out;
  ChatClient client(&out);
  out.Line("ready");
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!client.Run(line)) return 0;
  }
  client.Quit();
  return 0;
}
