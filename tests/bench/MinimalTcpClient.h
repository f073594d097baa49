#pragma once

#include <QString>

// The yardstick of a TCP download: the same exchange as the program's with
// the receiver, written as plainly as it can be (one blocking socket on one
// thread: write the request, read until its whole answer is in). What the
// program costs beyond it shows against it.
struct MinimalTcpRun {
  bool ok = false;
  double seconds = 0;
  // The calling thread's CPU time, and the reads it made.
  double cpu = 0;
  double reads = 0;
  double bytesFromRx = 0;
};

// For each 16 bytes from `first` to `last`: "UUU" and the read request in one
// write, then their echo, the data line and '.'.
MinimalTcpRun RunMinimalTcpClient(int port, int first, int last);
