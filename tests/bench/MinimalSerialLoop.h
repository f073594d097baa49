#pragma once

#include <QString>

// The yardstick of a serial download: the same exchange as the program's with
// the receiver, written as plainly as it can be (termios, poll, read, write
// on one thread). Before each read it sleeps the rate's time for the bytes
// still due (half the terminal's buffer at most), then reads what has come
// once the line says there is something. What the program costs beyond it
// shows against it.
struct MinimalLoopRun {
  bool ok = false;
  double seconds = 0;
  // The calling thread's CPU time, and the reads it made.
  double cpu = 0;
  double reads = 0;
  double bytesFromRx = 0;
};

// Normal mode: for each 16 bytes from `first` to `last` a 'U' and its echo,
// then the read request and its echo, data line and '.'. Dump mode: twice
// "UUU", one read request for the whole range and its echo and data lines.
MinimalLoopRun RunMinimalSerialLoop(const QString& device, int baud, int first, int last, bool dump);
