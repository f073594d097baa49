#include "receiver/RecordCommands.h"

#include <algorithm>

#include "platform/MessageBox.h"
#include "platform/StrUtils.h"
#include "platform/Texts.h"
#include "receiver/MemoryCodec.h"

namespace kvx {
namespace {

bool HasSerial(const TData& r) { return r.Serial != u"00000"; }

// Cut to `length`, or padded with "0" to it.
QString ZeroPaddedTo(const QString& text, qsizetype length) { return text.leftJustified(length, u'0', true); }

}  // namespace

TEditorSetup TRecordCommands::EditorSetup() const {
  return TEditorSetup{ctx_.AppDir, kTxDefFileName, &ctx_.RxFunctions, ctx_.Device.Outputs,
                      TFieldLengths::OfBlankRecord(ctx_.Device)};
}

bool TRecordCommands::EditorHasTable() const {
  if (ctx_.RxFunctions.HasTable()) return true;
  ctx_.RxFunctions.ShowNoTable();
  return false;
}

bool TRecordCommands::ValidPositions(const std::vector<int>& positions) const {
  const int n = std::min<int>(ctx_.Device.Positions, int(ctx_.Records.size()) - 1);
  return std::all_of(positions.begin(), positions.end(), [n](int p) { return p >= 1 && p <= n; });
}

void TRecordCommands::MarkChanged() {
  flags_.FileSaved = false;
  flags_.MemoryChanged = true;
}

void TRecordCommands::MenuDeleteClick(bool gridShown, const std::vector<int>& selected) {
  if (!gridShown || !ValidPositions(selected)) return;
  for (int p : selected) ClearRecord(ctx_, p);
  MarkChanged();
  shell_.RefreshViews();
}

void TRecordCommands::MenuEditClick(bool gridShown, const std::vector<int>& selected) {
  const TEditorSetup setup = EditorSetup();
  if (!gridShown || !ValidPositions(selected) || !EditorHasTable()) return;
  for (int p : selected) {
    const int result = editor_.Edit(setup, &UserColumnNames, ctx_.Records[std::size_t(p)]);
    if (result == IdOk) MarkChanged();
    if (result == IdCancel) {
      shell_.RefreshViews();
      return;
    }
  }
  shell_.RefreshUserInfo();
  shell_.RefreshViews();
  shell_.RequestStatusRefresh();
}

int TRecordCommands::TakeFreePosition() {
  TDevice& d = ctx_.Device;
  const int n = std::min<int>(d.Positions, int(ctx_.Records.size()) - 1);
  int i = 1;
  while (i <= n && !ctx_.Records[std::size_t(i)].Empty) ++i;
  if (i > n) {
    ShowError(ctx_.LanguageTable[txt::kNoFreePosition]);
    return 0;
  }
  if (i >= d.UsedCount) {
    ++d.UsedCount;
    // The end mark follows the new record, so the next encoding keeps it.
    if (i < n) ctx_.Records[std::size_t(i) + 1].Raw = d.ErasedPattern;
  }
  return i;
}

void TRecordCommands::MenuAddClick(int sourcePosition) {
  if (!EditorHasTable()) return;
  const int i = TakeFreePosition();
  if (i == 0) return;
  TData& record = ctx_.Records[std::size_t(i)];
  if (ValidPositions({sourcePosition})) {
    record = ctx_.Records[std::size_t(sourcePosition)];
    record.Buttons = QStringLiteral("0");
  } else {
    ClearRecord(ctx_, i);
  }
  record.Position = i;
  const int result = editor_.Edit(EditorSetup(), &UserColumnNames, record);
  if (result == IdOk) {
    if (HasSerial(record)) record.Empty = false;
    if (!record.Empty) MarkChanged();
    shell_.RequestStatusRefresh();
    shell_.RefreshUserInfo();
    shell_.RefreshViews();
  } else if (result == IdCancel) {
    ClearRecord(ctx_, i);
  }
}

bool TRecordCommands::BtnAddClick(const QString& lastTx, const QString& lastButtons) {
  if (!EditorHasTable()) return true;
  const int i = TakeFreePosition();
  if (i == 0) return true;
  // An erased position holds the erased pattern's digits (function FF, time
  // FFFF): the new transmitter starts from a cleared record.
  ClearRecord(ctx_, i);
  TData& record = ctx_.Records[std::size_t(i)];
  const TData blank = BlankRecord(ctx_.Device, i);
  record.Position = i;
  // Exactly the model's field lengths, whatever the panel shows.
  record.Serial = ZeroPaddedTo(Copy(lastTx, 3, 5), blank.Serial.size());
  record.SerialPrefix = ZeroPaddedTo(Copy(lastTx, 1, 2), 2);
  record.Buttons = ZeroPaddedTo(lastButtons, blank.Buttons.size());
  const int result = editor_.Edit(EditorSetup(), nullptr, record);
  if (result == IdCancel) return true;
  if (result == IdOk) {
    if (HasSerial(record)) record.Empty = false;
    if (!record.Empty) MarkChanged();
    shell_.RequestStatusRefresh();
    shell_.RefreshBatteryUserInfo();
    shell_.RefreshViews();
  }
  return false;
}

}  // namespace kvx
