#pragma once

#include "transport/CustomSyncSocket.h"

// The class that applications create.
class TAsyncSocket : public TCustomSyncSocket {
 public:
  explicit TAsyncSocket(QObject* Owner = nullptr) : TCustomSyncSocket(Owner) {}
};
