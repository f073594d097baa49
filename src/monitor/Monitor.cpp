#include "monitor/Monitor.h"

#include <QFileInfo>
#include <algorithm>

#include "monitor/ListFile.h"
#include "monitor/MonitorFile.h"
#include "monitor/UserColumns.h"
#include "platform/MessageBox.h"
#include "platform/StrUtils.h"
#include "platform/Texts.h"

namespace {

constexpr int kSlotMargin = 10;
constexpr int kSlotWidth = kWindowSlotWidth;
constexpr int kSlotHeight = kWindowSlotHeight;

// Characters 3 to 7 of a code; empty for a code that is not seven characters.
QString SerialOf(const QString& code) { return code.size() == 7 ? code.mid(2, 5) : QString(); }

// The four button flags of a hex value (8, 4, 2, 1); 15 and more set all four.
int ButtonFlags(int value) {
  int flags = 0;
  for (int bit : {8, 4, 2, 1}) {
    if (value >= bit) {
      flags |= bit;
      value -= bit;
    }
  }
  return flags;
}

// The file name of a path from either system, without its folder.
QString BareFileName(const QString& path) {
  const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.mid(cut + 1);
}

QString ActivationTimeText(const QDateTime& time) {
  if (time.time().msecsSinceStartOfDay() == 0) return time.toString(QStringLiteral("dd.MM.yyyy"));
  return time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

int CompareBy(const TMonitorData& a, const TMonitorData& b, int column) {
  auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (column) {
    case 0: return cmp(a.Number, b.Number);
    case 1: return a.Text.compare(b.Text);
    case 2: return cmp(a.ColorType, b.ColorType);
    case 3: return cmp(a.FontSize, b.FontSize);
    case 4: return cmp(a.Blink, b.Blink);
    case 5: return cmp(a.SoundKind, b.SoundKind);
    case 6: return cmp(a.ShowWindow, b.ShowWindow);
    default: return 0;
  }
}

TGridRows BlankRows(QStringList header) {
  TGridRows rows;
  rows.Cells.push_back(QStringList(header.size(), QString()));
  rows.Positions.push_back(0);
  rows.Header = std::move(header);
  return rows;
}

}  // namespace

TMonitor::TMonitor(const PopisType& languageTable, TMonitorWindows& windows, TAlarmSound& sound,
                   const TClock& clock, TMonitorPage& page, TMonitorDialogs& dialogs)
    : languageTable_(languageTable),
      windows_(windows),
      sound_(sound),
      clock_(clock),
      page_(page),
      dialogs_(dialogs) {}

void TMonitor::Init() {
  if (!FileName.isEmpty() && QFileInfo::exists(FileName)) {
    // A file that cannot be read must not be overwritten by a later save.
    if (!Nacti(FileName)) FileName.clear();
  } else {
    page_.MonitorGridChanged();
  }
}

bool TMonitor::ValidIndex(int index) const { return index >= 0 && index < static_cast<int>(Messages.size()); }

// --- Reception, activation, blinking

bool TMonitor::TlacitkaSouhlasi(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;
  const auto x = kvx::HexToInt(a);
  const auto y = kvx::HexToInt(b);
  if (!x || !y) return false;
  return (ButtonFlags(*x) & ButtonFlags(*y)) != 0;
}

QString TMonitor::InputButtonText(const QString& code, const QString& button) {
  if (!code.startsWith(u'A')) return button;
  if (button == u"3") return QStringLiteral("A=0,B=0");
  if (button == u"6") return QStringLiteral("A=1,B=0");
  if (button == u"9") return QStringLiteral("A=0,B=1");
  if (button == u"C") return QStringLiteral("A=1,B=1");
  if (button == u"F") return QStringLiteral("Ini");
  return button;
}

void TMonitor::Prijem(const QString& code, const QString& button) {
  const QString buttons = InputButtonText(code, button);
  const QString serial = SerialOf(code);
  auto matches = [&](const TEvent& e) {
    return !serial.isEmpty() && SerialOf(e.Code) == serial && TlacitkaSouhlasi(e.Buttons, buttons);
  };
  for (int i = 0; i < static_cast<int>(Messages.size()); ++i) {
    for (const TEvent& e : Messages[i].Activation) {
      if (Messages[i].ActiveOrder < 1 && matches(e)) AktivujZpravu(i);
    }
    for (const TEvent& e : Messages[i].Deactivation) {
      if (Messages[i].ActiveOrder > 0 && matches(e)) DeaktivujZpravu(i);
    }
  }
  ClearChangedThisReception();
  const TGridRows rows = MessageGridRows();
  windows_.ShowMessageGrid(rows);
  // The latest activation ends up on top.
  for (int r = 1; r <= static_cast<int>(rows.Positions.size()); ++r) {
    const int index = MessageIndexAt(rows, r);
    if (index >= 0 && Messages[index].Window) windows_.RaiseMessageWindow(index);
  }
}

int TMonitor::FreeWindowSlot() {
  for (int s = 0; s < static_cast<int>(WindowSlots.size()); ++s) {
    if (WindowSlots[s].MessageIndex < 0) return s;
  }
  TWindowSlot slot{kSlotMargin, kSlotMargin, -1};
  if (!WindowSlots.empty()) {
    const QSize area = windows_.WorkArea();
    const TWindowSlot& last = WindowSlots.back();
    slot.Top = last.Top;
    slot.Left = last.Left + last.Width;
    if (area.width() < slot.Left + kSlotWidth) {
      // Below the tallest window of the last row.
      int below = last.Top + last.Height;
      for (const TWindowSlot& other : WindowSlots)
        if (other.Top == last.Top) below = std::max(below, other.Top + other.Height);
      slot.Top = below;
      slot.Left = kSlotMargin;
    }
    if (area.height() < slot.Top + kSlotHeight) {
      slot.Top = kSlotMargin;
      slot.Left = kSlotMargin;
    }
  }
  WindowSlots.push_back(slot);
  return static_cast<int>(WindowSlots.size()) - 1;
}

void TMonitor::AktivujZpravu(int index) {
  if (!ValidIndex(index)) return;
  TMonitorData& m = Messages[index];
  if (m.ChangedThisReception || m.ActiveOrder > 0) return;
  m.ActiveOrder = ActiveCount + 1;
  m.ActivationTime = clock_.Now();
  m.ChangedThisReception = true;
  m.Checked = false;
  // Also kind 0: it silences a permanent sound that is playing.
  sound_.SetSound(m.SoundKind, m.SoundFile);
  if (m.BringToFront) windows_.BringApplicationToFront();
  if (m.ShowWindow) {
    const int s = FreeWindowSlot();
    WindowSlots[s].MessageIndex = index;
    m.WindowSlot = s;
    m.Window = true;
    TMessageWindowLook look;
    look.Caption = languageTable_[kvx::txt::kColMessage] + u' ' + QString::number(index + 1);
    look.Text = m.Text;
    look.PictureFile = m.PictureFile;
    look.Style = MessageStyle(m, false);
    look.Top = WindowSlots[s].Top;
    look.Left = WindowSlots[s].Left;
    windows_.OpenMessageWindow(index, look);
    // A window with a picture or a long text takes more room than a slot's step.
    const QSize extent = windows_.MessageWindowExtent(index);
    WindowSlots[s].Width = std::max(kSlotWidth, extent.width());
    WindowSlots[s].Height = std::max(kSlotHeight, extent.height());
  }
  ++ActiveCount;
}

void TMonitor::DeaktivujZpravu(int index) {
  if (!ValidIndex(index)) return;
  TMonitorData& m = Messages[index];
  if (m.ChangedThisReception || m.ActiveOrder < 1) return;
  const int order = m.ActiveOrder;
  m.ActiveOrder = 0;
  m.ChangedThisReception = true;
  m.Checked = false;
  sound_.Silence();
  for (TMonitorData& other : Messages) {
    if (other.ActiveOrder > order) --other.ActiveOrder;
  }
  if (m.Window) {
    if (m.WindowSlot >= 0 && m.WindowSlot < static_cast<int>(WindowSlots.size()))
      WindowSlots[m.WindowSlot].MessageIndex = -1;
    windows_.CloseMessageWindow(index);
    m.Window = false;
    m.WindowSlot = -1;
  }
  --ActiveCount;
}

void TMonitor::BlikniOkna() {
  for (int i = 0; i < static_cast<int>(Messages.size()); ++i) {
    if (Messages[i].Window) windows_.StyleMessageWindow(i, MessageStyle(Messages[i], BlinkPhase));
  }
}

void TMonitor::ClearChangedThisReception() {
  for (TMonitorData& m : Messages) m.ChangedThisReception = false;
}

// --- Monitoring mode

TGridRows TMonitor::MessageGridHead(const PopisType& texts) {
  using namespace kvx::txt;
  TGridRows rows;
  rows.Header = {QString(), texts[kColMessage], texts[kColMessageText], texts[kColActivationTime]};
  // A column without a stored width shows a whole activation time.
  rows.Samples = {QString(), QString(), QString(), kvx::ListTimeSample()};
  return rows;
}

TGridRows TMonitor::MessageGridRows() const {
  const TGridRows head = MessageGridHead(languageTable_);
  TGridRows rows = BlankRows(head.Header);
  rows.Samples = head.Samples;
  int last = 1;
  for (const TMonitorData& m : Messages) last = std::max(last, m.ActiveOrder);
  rows.Cells.resize(last, rows.Cells.front());
  rows.Positions.resize(last, 0);
  for (const TMonitorData& m : Messages) {
    if (m.ActiveOrder < 1) continue;
    rows.Cells[m.ActiveOrder - 1] = {QString(), QString::number(m.Number), m.Text,
                                     ActivationTimeText(m.ActivationTime)};
    rows.Positions[m.ActiveOrder - 1] = m.Number;
  }
  return rows;
}

void TMonitor::MessageGridRefresh() { windows_.ShowMessageGrid(MessageGridRows()); }

int TMonitor::MessageIndexAt(const TGridRows& rows, int row) const {
  const int index = rows.Position(row - 1) - 1;
  return ValidIndex(index) ? index : -1;
}

int TMonitor::RowOfNumber(const TGridRows& rows, int number) {
  const auto it = std::find(rows.Positions.begin(), rows.Positions.end(), number);
  return number > 0 && it != rows.Positions.end() ? static_cast<int>(it - rows.Positions.begin()) + 1 : 0;
}

void TMonitor::SelectAll(const TGridRows& rows, bool checked) {
  for (int r = 1; r <= static_cast<int>(rows.Positions.size()); ++r) {
    const int index = MessageIndexAt(rows, r);
    if (index < 0) break;
    Messages[index].Checked = checked;
  }
}

void TMonitor::ToggleChecked(const TGridRows& rows, int row) {
  const int index = MessageIndexAt(rows, row);
  if (index >= 0) Messages[index].Checked = !Messages[index].Checked;
}

void TMonitor::Deactive(const TGridRows& rows) {
  std::vector<int> ticked;
  for (int r = 1; r <= static_cast<int>(rows.Positions.size()); ++r) {
    const int index = MessageIndexAt(rows, r);
    if (index >= 0 && Messages[index].Checked) ticked.push_back(index);
  }
  ClearChangedThisReception();
  for (int index : ticked) DeaktivujZpravu(index);
  ClearChangedThisReception();
  MessageGridRefresh();
}

void TMonitor::DeactivateAll() {
  ClearChangedThisReception();
  for (int i = 0; i < static_cast<int>(Messages.size()); ++i) {
    if (Messages[i].ActiveOrder > 0) DeaktivujZpravu(i);
  }
  ClearChangedThisReception();
  MessageGridRefresh();
}

// --- Set-up editing

void TMonitor::SetupChanged() {
  Saved = false;
  page_.RequestStatusRefresh();
}

void TMonitor::PridejZpravu() {
  TMessageFields fields;
  if (dialogs_.RunMessageDialog(fields) != kvx::IdOk) return;
  TMonitorData m;
  fields.ApplyTo(m);
  m.Number = static_cast<int>(Messages.size()) + 1;
  Messages.push_back(std::move(m));
  HasContent = true;
  SetupChanged();
  page_.MonitorGridChanged();
}

std::vector<int> TMonitor::SelectedIndices(const TGridRows& monitorGrid, int topRow, int bottomRow) const {
  std::vector<int> selected;
  for (int r = std::min(topRow, bottomRow); r <= std::max(topRow, bottomRow); ++r) {
    const int index = MessageIndexAt(monitorGrid, r);
    if (index < 0) break;
    selected.push_back(index);
  }
  return selected;
}

void TMonitor::Edituj(const TGridRows& monitorGrid, int topRow, int bottomRow) {
  if (Messages.empty()) return;
  // The list re-sorts after each change, so the rows are read once, first.
  const std::vector<int> selected = SelectedIndices(monitorGrid, topRow, bottomRow);
  for (int index : selected) {
    TMessageFields fields = TMessageFields::From(Messages[index]);
    const int result = dialogs_.RunMessageDialog(fields);
    if (result == kvx::IdCancel) break;
    if (result != kvx::IdOk) continue;
    fields.ApplyTo(Messages[index]);
    SetupChanged();
    page_.MonitorGridChanged();
  }
}

void TMonitor::Odstran(const TGridRows& monitorGrid, int topRow, int bottomRow) {
  if (Messages.empty()) return;
  std::vector<int> selected = SelectedIndices(monitorGrid, topRow, bottomRow);
  if (selected.empty()) return;
  // Windows and slots belong to message indices, which are about to change.
  if (ActiveCount > 0) DeactivateAll();
  std::sort(selected.begin(), selected.end());
  selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) Messages.erase(Messages.begin() + *it);
  for (int i = 0; i < static_cast<int>(Messages.size()); ++i) Messages[i].Number = i + 1;
  AddTarget = -1;
  page_.MonitorGridChanged();
  SetupChanged();
}

std::vector<TEvent>* TMonitor::EventList(int messageIndex, bool activation) {
  if (!ValidIndex(messageIndex)) return nullptr;
  TMonitorData& m = Messages[messageIndex];
  return activation ? &m.Activation : &m.Deactivation;
}

void TMonitor::PridejEvent(const QString& code, const QString& buttons, bool edit) {
  std::vector<TEvent>* list = EventList(AddTarget, AddToActivation);
  if (!list) return;
  TEvent event;
  event.Code = code;
  event.Buttons = buttons;
  list->push_back(event);
  const int k = static_cast<int>(list->size()) - 1;
  // The dialog works on the appended event; the set-up counts as changed
  // only once the event stays.
  if (edit && dialogs_.RunEventDialog(event) == kvx::IdOk) (*list)[k] = event;
  const TEvent& added = (*list)[k];
  // No serial (the placeholder x000000 cancelled or left, or a picked row
  // without one): it could never match, and the set-up stays as it was.
  if (SerialOf(added.Code).isEmpty() || SerialOf(added.Code) == u"00000") {
    list->erase(list->begin() + k);
    return;
  }
  const bool duplicate = std::any_of(list->begin(), list->begin() + k, [&added](const TEvent& e) {
    return e.Code == added.Code && e.Buttons == added.Buttons;
  });
  if (duplicate) {
    kvx::ShowError(languageTable_[kvx::txt::kEventExists]);
    list->erase(list->begin() + k);
    return;
  }
  SetupChanged();
  CommentRefresh();
  page_.MonitorGridChanged();
}

bool TMonitor::ChooseAddTarget(const TGridRows& monitorGrid, int row, bool activation) {
  int index = MessageIndexAt(monitorGrid, row);
  if (index < 0) {
    const std::size_t before = Messages.size();
    PridejZpravu();
    if (Messages.size() == before) return false;
    index = static_cast<int>(Messages.size()) - 1;
  }
  AddTarget = index;
  AddToActivation = activation;
  return true;
}

void TMonitor::PickEvents(const TGridRows& view, int topRow, int bottomRow, int codeColumn,
                          int buttonsColumn) {
  if (codeColumn < 0 || buttonsColumn < 0) return;
  for (int r = std::max(1, std::min(topRow, bottomRow)); r <= std::max(topRow, bottomRow); ++r) {
    if (r > static_cast<int>(view.Cells.size())) break;
    const QStringList& cells = view.Cells[r - 1];
    if (codeColumn >= cells.size() || buttonsColumn >= cells.size()) continue;
    // A row without a transmitter code (the blank row of an empty view) adds nothing.
    if (SerialOf(cells[codeColumn]).isEmpty()) continue;
    PridejEvent(cells[codeColumn], cells[buttonsColumn], false);
  }
}

void TMonitor::EditEvent(int messageIndex, int eventIndex, bool activation) {
  std::vector<TEvent>* list = EventList(messageIndex, activation);
  if (!list || eventIndex < 0 || eventIndex >= static_cast<int>(list->size())) return;
  TEvent event = (*list)[eventIndex];
  if (dialogs_.RunEventDialog(event) != kvx::IdOk) return;
  (*list)[eventIndex] = event;
  CommentRefresh();
  SetupChanged();
  page_.EventGridChanged(activation);
}

void TMonitor::EditActive(int messageIndex, int eventIndex) { EditEvent(messageIndex, eventIndex, true); }

void TMonitor::EditDeactive(int messageIndex, int eventIndex) { EditEvent(messageIndex, eventIndex, false); }

void TMonitor::RemoveEvent(int messageIndex, int eventIndex, bool activation) {
  std::vector<TEvent>* list = EventList(messageIndex, activation);
  if (!list || eventIndex < 0 || eventIndex >= static_cast<int>(list->size())) return;
  list->erase(list->begin() + eventIndex);
  SetupChanged();
  page_.EventGridChanged(activation);
}

void TMonitor::RemoveActive(int messageIndex, int eventIndex) { RemoveEvent(messageIndex, eventIndex, true); }

void TMonitor::RemoveDeactive(int messageIndex, int eventIndex) {
  RemoveEvent(messageIndex, eventIndex, false);
}

void TMonitor::CommentRefresh() {
  if (const TRecords* records = page_.OpenRecords()) {
    // The records grouped by serial once, not scanned for every event.
    kvx::TUserInfoIndex index(*records);
    for (TMonitorData& m : Messages) {
      for (std::vector<TEvent>* list : {&m.Activation, &m.Deactivation}) {
        for (TEvent& e : *list) {
          e.UserID = 0;
          e.User = {};
          if (SerialOf(e.Code).isEmpty()) continue;
          const kvx::TUserInfo& info = index.Find(e.Code, e.Buttons, [&e](const TData& r) {
            return !r.Empty && TlacitkaSouhlasi(e.Buttons, r.Buttons);
          });
          e.UserID = info.UserID;
          e.User = info.User;
        }
      }
    }
    page_.EventGridChanged(true);
    page_.EventGridChanged(false);
  }
  page_.RequestStatusRefresh();
}

TGridRows TMonitor::MonitorGridHead(const PopisType& texts) {
  using namespace kvx::txt;
  TGridRows rows;
  rows.Header = {texts[kColMessage], texts[kColMessageText], texts[kColColour],       texts[kColSize],
                 texts[kColBlink],   texts[kColSound],       texts[kColWindowPicture]};
  return rows;
}

TGridRows TMonitor::MonitorGridRefresh(int sortCol, bool sortUp) const {
  using namespace kvx::txt;
  const PopisType& t = languageTable_;
  TGridRows rows = BlankRows(MonitorGridHead(t).Header);
  if (Messages.empty()) return rows;
  rows.Cells.clear();
  rows.Positions.clear();
  std::vector<const TMonitorData*> sorted;
  for (const TMonitorData& m : Messages) sorted.push_back(&m);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [sortCol, sortUp](const TMonitorData* a, const TMonitorData* b) {
                     const int c = CompareBy(*a, *b, sortCol);
                     return sortUp ? c < 0 : c > 0;
                   });
  for (const TMonitorData* m : sorted) {
    QString sound = QStringLiteral("-");
    switch (m->SoundKind) {
      case 1: sound = t[kSoundKind1]; break;
      case 2: sound = t[kSoundKind2]; break;
      case 3: sound = t[kSoundKind3]; break;
      case 4: sound = t[kSoundKind4]; break;
      case 5: sound = t[kSoundKind5]; break;
      case 6: sound = BareFileName(m->SoundFile); break;
      default: break;
    }
    QString window = QStringLiteral("-");
    if (m->ShowWindow) window = m->PictureFile.isEmpty() ? t[kYesMark] : BareFileName(m->PictureFile);
    rows.Cells.push_back({QString::number(m->Number), m->Text, QString(), QString::number(m->FontSize),
                          m->Blink ? t[kYesMark] : QStringLiteral("-"), sound, window});
    rows.Positions.push_back(m->Number);
  }
  return rows;
}

TGridRows TMonitor::EventGridHead(const PopisType& texts, const std::array<QString, 5>& userNames,
                                  const std::array<bool, 5>& userVisible) {
  TGridRows rows;
  rows.Header = {texts[kvx::txt::kColSerial], texts[kvx::txt::kColButtons]};
  for (std::size_t k = 0; k < userNames.size(); ++k) {
    if (userVisible[k]) rows.Header << userNames[k];
  }
  return rows;
}

TGridRows TMonitor::EventGridRows(int number, bool activation, const std::array<QString, 5>& userNames,
                                  const std::array<bool, 5>& userVisible) const {
  TGridRows rows = BlankRows(EventGridHead(languageTable_, userNames, userVisible).Header);
  if (!ValidIndex(number - 1)) return rows;
  const TMonitorData& m = Messages[number - 1];
  const std::vector<TEvent>& list = activation ? m.Activation : m.Deactivation;
  if (list.empty()) return rows;
  rows.Cells.clear();
  rows.Positions.clear();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const TEvent& e = list[i];
    QStringList cells{e.Code, e.Buttons};
    if (userVisible[0]) cells << QString::number(e.UserID);
    for (std::size_t u = 0; u < e.User.size(); ++u) {
      if (userVisible[u + 1]) cells << e.User[u];
    }
    rows.Cells.push_back(cells);
    rows.Positions.push_back(static_cast<int>(i) + 1);
  }
  return rows;
}

TGridRows TMonitor::ActiveGridRefresh(int number, const std::array<QString, 5>& userNames,
                                      const std::array<bool, 5>& userVisible) const {
  return EventGridRows(number, true, userNames, userVisible);
}

TGridRows TMonitor::DeactiveGridRefresh(int number, const std::array<QString, 5>& userNames,
                                        const std::array<bool, 5>& userVisible) const {
  return EventGridRows(number, false, userNames, userVisible);
}

// --- The monitoring file

bool TMonitor::Uloz() {
  if (!kvx::WriteTextFile(FileName, MonitorFileLines(Messages))) {
    kvx::ShowError(languageTable_[kvx::txt::kCannotOpen]);
    return false;
  }
  return true;
}

bool TMonitor::UlozJako() {
  const std::optional<QString> chosen = dialogs_.ChooseSaveFile(FileName);
  if (!chosen) return false;
  FileName = *chosen;
  return Uloz();
}

bool TMonitor::Nacti(const QString& fileName) {
  kvx::LineReader reader;
  if (!reader.Open(fileName)) {
    page_.MonitorGridChanged();
    return false;
  }
  TMonitorFileContent content = ReadMonitorFile(reader);
  if (content.Result != TMonitorReadResult::Read) {
    kvx::ShowError(content.Result == TMonitorReadResult::BadMagic ? languageTable_[kvx::txt::kWrongFormat]
                                                                  : QString::fromUtf16(kMonitorFaultText));
    page_.MonitorGridChanged();
    return false;
  }
  // Windows and slots belong to message indices of the set-up being replaced.
  if (ActiveCount > 0) DeactivateAll();
  Messages = std::move(content.Messages);
  FileName = fileName;
  AddTarget = -1;
  HasContent = true;
  Saved = true;
  page_.RequestStatusRefresh();
  page_.MonitorGridChanged();
  return true;
}
