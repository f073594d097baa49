#pragma once

#include <QByteArray>
#include <type_traits>

namespace kvx {

// The integer of type T at byte `at` of `data`, stored least significant
// byte first as the Windows file formats store it. The caller checks that
// its bytes lie inside `data`.
template <class T>
T LittleEndianAt(const QByteArray& data, qsizetype at) {
  using Unsigned = std::make_unsigned_t<T>;
  Unsigned value = 0;
  for (int i = static_cast<int>(sizeof(T)) - 1; i >= 0; --i)
    value = static_cast<Unsigned>(value << 8 | static_cast<uchar>(data[at + i]));
  return static_cast<T>(value);
}

}  // namespace kvx
