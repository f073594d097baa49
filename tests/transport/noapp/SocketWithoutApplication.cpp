// Creates a socket in a process without the application object and prints
// what that raised.
#include <cstdio>

#include "transport/AsyncSocket.h"

int main() {
  try {
    TAsyncSocket s;
  } catch (const ESocketException& e) {
    std::printf("%s|%d\n", e.what(), kvx::SocketObjectCount());
    return 0;
  }
  std::printf("created\n");
  return 1;
}
