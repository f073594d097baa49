#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "monitor/MonitorData.h"
#include "platform/TextFile.h"

// The monitoring file: the magic line, then three lines per message (the
// message's fields, its activation events, its deactivation events).
inline constexpr char16_t kMonitorMagic[] = u"Varnel monitor setup file";
inline constexpr char16_t kMonitorFaultText[] = u"Cyhba";

// The file's lines. Messages are numbered by their place; "#", CR and LF
// inside a field are written as blanks, so every field reads back in place.
QStringList MonitorFileLines(const std::vector<TMonitorData>& messages);

enum class TMonitorReadResult { Read, BadMagic, MissingEvents };

struct TMonitorFileContent {
  TMonitorReadResult Result = TMonitorReadResult::Read;
  std::vector<TMonitorData> Messages;  // numbered 1..n in line order
};

TMonitorFileContent ReadMonitorFile(kvx::LineReader& reader);
