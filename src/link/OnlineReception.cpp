#include "link/OnlineReception.h"

#include "monitor/Batt.h"
#include "monitor/History.h"
#include "monitor/UserColumns.h"
#include "platform/StrUtils.h"

namespace kvx {

namespace {

const QString kNone = QStringLiteral("-");

}  // namespace

TLastTxRecord TLastTxRecord::Parse(const QString& hex) {
  TLastTxRecord r;
  r.Button = Copy(hex, 1, 1);
  r.Code = Copy(hex, 2, 7);
  r.Low = Copy(hex, 17, 2) == u"01";
  const QString position = Copy(hex, 19, 4);
  if (position.size() == 4 && position != u"FFFF")
    if (const auto value = HexToInt(position)) r.Position = *value;
  return r;
}

int LastMatchingRow(const std::vector<int>& rows, const TRecords& records, const QString& code,
                    const QString& button) {
  const QString serial = SerialOfCode(code);
  if (serial.isEmpty()) return 0;
  int match = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const int p = rows[i];
    if (p < 1 || p >= static_cast<int>(records.size())) continue;
    const TData& d = records[static_cast<size_t>(p)];
    if (d.Serial == serial && d.Buttons == button) match = static_cast<int>(i) + 1;
  }
  return match;
}

TReceptionOutcome DecideReception(const TLastTxRecord& record, const TReceptionContext& context) {
  TReceptionOutcome out;
  out.ToMonitor = context.MonitoringMode;
  out.Tone = !context.ManualRefresh && !context.MonitoringMode && context.Beep && context.SoundSpeaker;
  out.Wave = !context.ManualRefresh && !context.MonitoringMode && context.Beep && context.SoundCard;
  if (record.Nothing()) {
    // Nothing received: the memory position and the battery of the last
    // reception stay shown.
    out.LastTx = out.LastBtn = kNone;
    return out;
  }

  static const TRecords kNoRecords;
  const TRecords& records = context.Records ? *context.Records : kNoRecords;
  const bool stored = record.Position >= 0;
  const bool known = context.DataFileOpen && SerialInRecords(records, record.Code);
  out.BatteryCalls = TBatt::ReceptionCalls(context.BatteryMonitorLevel, stored, known);
  out.ToHistory = THistory::TakesReception(context.HistoryMonitorLevel, stored, known);

  out.LastTx = record.Code;
  out.LastBtn = record.Button;
  out.LastMem = stored ? QString::number(record.Position + 1) : kNone;
  out.LowBattShown = record.Low && !record.Code.startsWith(u'A');

  out.SelectMatches = context.FindLast;
  if (context.MemoryRows) {
    out.MemoryMatch = LastMatchingRow(*context.MemoryRows, records, record.Code, record.Button);
    if (out.MemoryMatch == 0) out.AddEnabled = true;
  }
  if (context.FileRows) {
    out.FileMatch = LastMatchingRow(*context.FileRows, records, record.Code, record.Button);
    if (out.FileMatch == 0) out.AddEnabled = true;
  }
  if (context.SingleRelay == 0 || (!context.MemoryRows && !context.FileRows)) out.AddEnabled = true;
  if (context.PickWindowVisible) out.AddEnabled = false;
  return out;
}

}  // namespace kvx
