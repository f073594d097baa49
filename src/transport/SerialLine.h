#pragma once

// The kernel's termios2 carries any baud rate; it clashes with <termios.h>,
// so only files that include neither header beside it may use this one.
#include <asm/termbits.h>

namespace kvx {

// `current` turned into a raw 8N1 line without flow control, echo, line
// editing, signal characters or CR/LF translation, at `rate` baud.
termios2 MakeRawLine(const termios2& current, unsigned rate);

// Whether a line as the driver reports it moves every byte unchanged at
// close enough to `rate` (2 %) for the other end to read it.
bool IsRawLine(const termios2& line, unsigned rate);

}  // namespace kvx
