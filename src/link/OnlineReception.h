#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "receiver/Data.h"

namespace kvx {

// The receiver's last-received record: 16 bytes read as 32 hex digits.
struct TLastTxRecord {
  static inline const QString kNothing = QStringLiteral("0000000");

  QString Button;  // digit 1
  QString Code;    // digits 2 to 8, the TxCode
  bool Low = false;
  // Memory position in the receiver from 0; -1 when not stored ("FFFF") or
  // when the digits are not hex.
  int Position = -1;

  static TLastTxRecord Parse(const QString& hex);
  // "0000000": nothing has been received.
  bool Nothing() const { return Code == kNothing; }
};

// What a reception's handling looks at besides the record.
struct TReceptionContext {
  int BatteryMonitorLevel = 3;
  int HistoryMonitorLevel = 3;
  bool DataFileOpen = false;
  bool FindLast = false;
  bool Beep = false;
  bool SoundCard = false;
  bool SoundSpeaker = true;
  bool ManualRefresh = false;
  // The messages panel is shown.
  bool MonitoringMode = false;
  // The Monitoring page's pick window is shown.
  bool PickWindowVisible = false;
  int SingleRelay = 0;
  const TRecords* Records = nullptr;
  // The record position of each data row of the Memory and File views;
  // null for a view that is empty.
  const std::vector<int>* MemoryRows = nullptr;
  const std::vector<int>* FileRows = nullptr;
};

// What one reception does.
struct TReceptionOutcome {
  bool ToMonitor = false;
  // Calls of the battery list (0 to 2) and of the history (0 or 1).
  int BatteryCalls = 0;
  bool ToHistory = false;
  // The online panel; the memory field and the low-battery label keep what
  // they show when nothing is given (nothing was received).
  QString LastTx;
  QString LastBtn;
  std::optional<QString> LastMem;
  std::optional<bool> LowBattShown;
  // The last matching row of each view (serial and button) and whether it
  // is made current; 0 when none matches.
  int MemoryMatch = 0;
  int FileMatch = 0;
  bool SelectMatches = false;
  bool AddEnabled = false;
  // The speaker's 1000 Hz beep and the card's SBeep.wav.
  bool Tone = false;
  bool Wave = false;
};

TReceptionOutcome DecideReception(const TLastTxRecord& record, const TReceptionContext& context);

// The last row of `rows` (grid rows from 1) whose record has the code's
// serial and exactly `button`; 0 when none. Positions outside the records
// match nothing.
int LastMatchingRow(const std::vector<int>& rows, const TRecords& records, const QString& code,
                    const QString& button);

}  // namespace kvx
