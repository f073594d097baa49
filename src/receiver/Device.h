#pragma once

#include <QString>

// The current receiver model and identity: its Rx.def entry, and what a
// login read from the receiver. Fields no source filled stay empty or 0.
struct TDevice {
  QString Description;
  QString Model;
  QString Password;
  int Outputs = 0;
  int Positions = 0;
  int MemoryStart = 0;
  int MemoryEnd = 0;
  int EventAddress = 0;
  int NameAddress = 0;
  int PasswordAddress = 0;
  int EraseBlock = 0;
  QString EmptyPattern;
  QString ErasedPattern;
  QString DecodeTemplate;
  QString EncodeTemplate;
  int UsedCount = 0;
};
