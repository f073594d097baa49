#include "receiver/RecordEditor.h"

#include <algorithm>

#include "platform/MessageBox.h"
#include "platform/StorableText.h"
#include "platform/StrUtils.h"
#include "platform/Texts.h"
#include "receiver/CheckRules.h"
#include "receiver/MemoryCodec.h"

namespace kvx {
namespace {

constexpr int kMaxTimeUnits = 0xFFFF;
constexpr int kChannelBoxes = 8;

// A digit "0"-"9" or "A"-"F"; anything else counts 0.
int UpperHexDigit(QChar c) { return (c >= u'a' && c <= u'f') ? 0 : std::max(0, HexDigitValue(c)); }

// Cut to `length`, or padded with "0" to it; a length of 0 leaves the field
// as it is.
QString ZeroPaddedTo(const QString& field, int length) {
  return length > 0 ? field.leftJustified(length, u'0', true) : field;
}

QString Hex(int value) { return QString::number(value, 16).toUpper(); }

}  // namespace

TFieldLengths TFieldLengths::OfBlankRecord(const TDevice& device) {
  const TData blank = BlankRecord(device, 0);
  return TFieldLengths{int(blank.Serial.size()),   int(blank.Buttons.size()), int(blank.Function.size()),
                       int(blank.Channels.size()), int(blank.Time.size()),    int(blank.Data.size())};
}

void TRecordEditor::Setup(const TEditorSetup& setup) {
  AppDir = setup.AppDir;
  TxFileName = setup.TxFileName;
  RxFnc = setup.RxFnc;
  Outputs = setup.Outputs;
  FieldLengths = setup.FieldLengths;
}

QString TRecordEditor::Model() const { return RxFnc->Model; }

const TTx& TRecordEditor::LayoutType(int index) const {
  if (TxTypes.empty()) return DefaultTxType();
  const TTx& type = TxTypes[std::size_t(std::clamp<int>(index, 0, int(TxTypes.size()) - 1))];
  // A type whose digit is 0 is no type: a cut file must still show buttons.
  return type.Count != 0 ? type : DefaultTxType();
}

const TTx& TRecordEditor::CurrentType() const { return LayoutType(CurrentTxType); }

int TRecordEditor::TimeUnits() const {
  return (State.Minutes * 60000 + State.Seconds * 1000 + State.Milliseconds) / 100;
}

void TRecordEditor::FormShow(const TData& record) {
  stored_ = record;
  shownTime_.reset();
  keptFunction_.reset();
  State = TEditState{};
  State.Projector.ParityItems = QStringList{QStringLiteral("-"), languageTable_[txt::kProjParityEven],
                                            languageTable_[txt::kProjParityOdd]};
  State.FunctionItems = RxFnc->Functions;
  State.UserID = record.UserID;
  State.User = record.User;
  State.Position = QString::number(record.Position);
  State.Code = record.SerialPrefix + record.Serial;
  State.TxType = record.TxType;
  State.Buttons = record.Buttons;
  State.Multi = RxFnc->SingleRelay > 0;
  if (!State.Multi) {
    State.FunctionName = RxFnc->GetFunctionText(record.Function);
    State.ChannelsEnabled = std::clamp(Outputs, 0, kChannelBoxes);
    const std::uint32_t bits = ParseHex(record.Channels).value_or(0);
    for (int n = 0; n < kChannelBoxes; ++n) State.Channels[std::size_t(n)] = (bits >> n) & 1u;
  } else {
    State.FunctionName = RxFnc->GetRelayFunctionText(1, record.Function);
    for (int k = 1; k <= RxFnc->SingleRelay; ++k) State.RelayItems << QStringLiteral("RE %1").arg(k);
    State.RelayIndex = 0;
    Relay = TRele{1, record.Function, record.Time};
  }
  // An empty record shows a new record's first function.
  if (!record.Empty) keptFunction_ = TKeptFunction{State.FunctionName, std::nullopt};
  if (!LoadTxTypes(AppDir, TxFileName, languageTable_, TxTypes)) State.TxType = QStringLiteral("-");
  FillTypeCombo();
  UpdateFunctionList();
  UpdateTimeControls();
  if (keptFunction_) keptFunction_->Items = State.FunctionItems;
  State.Page = 0;
  LoadCommands(State.Projector, Model(), record.Data, record.Function, record.Buttons);
  shownProjector_ = State.Projector;
  NoteShownState();
}

std::optional<TRefusal> TRecordEditor::CheckSerial() {
  const TCodeCheck check =
      CheckTxCode(State.Code, State.TxType, TxTypes, stored_.SerialPrefix + stored_.Serial);
  State.Code = check.Code;
  if (check.Valid) return std::nullopt;
  return TRefusal{check.Focus ? QStringLiteral("KodEdit") : QString(), txt::kSerialNotValid};
}

void TRecordEditor::FillTypeCombo() {
  State.TxTypeItems.clear();
  for (const TTx& tx : TxTypes) State.TxTypeItems << tx.Name;
  ApplyTxType();
}

void TRecordEditor::ApplyTxType() {
  TypeFound = 0;
  CurrentTxType = 0;
  for (std::size_t i = 0; i < TxTypes.size(); ++i) {
    if (TxTypes[i].Name != State.TxType) continue;
    TypeFound = TxTypes[i].Count;
    CurrentTxType = int(i);
  }
  if (TypeFound != 0) {
    const QString& prefix = TxTypes[std::size_t(CurrentTxType)].Prefix;
    if (!prefix.isEmpty()) State.Code = prefix[0] + State.Code.mid(1);
  } else {
    State.TxType = QStringLiteral("-");
    TypeFound = 4;
    CurrentTxType = 0;
  }
  int d = State.Buttons.isEmpty() ? 0 : UpperHexDigit(State.Buttons[0]);
  const TTx& type = CurrentType();
  if (type.IsButtonType) {
    State.ButtonsShown = true;
    State.ButtonLayout = type.Buttons;
    // The boxes show fixed bits, whatever the weights.
    for (int n = 0; n < 4; ++n) {
      const int bit = 8 >> n;
      State.ButtonTicks[std::size_t(n)] = d >= bit;
      if (d >= bit) d -= bit;
    }
    return;
  }
  State.ButtonsShown = false;
  State.InputItems.clear();
  State.InputIndex = -1;
  for (std::size_t i = 0; i < type.Inputs.size(); ++i) {
    State.InputItems << type.Inputs[i].Text;
    if (type.Inputs[i].Value == d) State.InputIndex = int(i);
  }
  if (State.InputIndex < 0) State.Buttons = QStringLiteral("0");
}

void TRecordEditor::ButtonsToCode() {
  int found = 0;
  int index = 0;
  for (std::size_t i = 0; i < TxTypes.size(); ++i) {
    if (TxTypes[i].Name != State.TxType) continue;
    found = TxTypes[i].Count;
    index = int(i);
  }
  if (found == 0) {
    State.TxType = QStringLiteral("-");
    TypeFound = 4;
    index = 0;
  } else {
    TypeFound = found;
  }
  const TTx& type = LayoutType(index);
  int sum = 0;
  for (std::size_t n = 0; n < 4; ++n)
    if (State.ButtonTicks[n]) sum += type.Buttons[n].Value;
  State.Buttons = Hex(sum);
}

void TRecordEditor::UpdateFunctionList() {
  if (State.Code.startsWith(u'A')) {
    State.FunctionItems = {QStringLiteral("-"), QStringLiteral("Direct"), QStringLiteral("Inverse")};
    State.Buttons = QStringLiteral("F");
    ApplyTxType();
  } else {
    State.FunctionItems = RxFnc->Functions;
  }
  UpdateTimeControls();
}

void TRecordEditor::UpdateTimeControls() {
  int index = int(State.FunctionItems.indexOf(State.FunctionName));
  if (index < 0 && !FunctionKept() && !State.FunctionItems.isEmpty()) {
    index = 0;
    State.FunctionName = State.FunctionItems[0];
  }
  State.FunctionIndex = index;
  State.TimeEnabled = index >= 0 && index == RxFnc->TimeFunction;
  if (State.TimeEnabled) ShowTime();
}

void TRecordEditor::ShowTime() {
  const QString text = State.Multi ? RxFnc->GetRelayTimeText(State.RelayIndex + 1, Relay.Times)
                                   : RxFnc->GetTimeText(stored_.Time);
  const qsizetype colon = text.indexOf(u':');
  const qsizetype comma = text.indexOf(u',', colon + 1);
  const QStringView parts[] = {QStringView(text).left(std::max<qsizetype>(colon, 0)),
                               colon < 0   ? QStringView()
                               : comma < 0 ? QStringView(text).mid(colon + 1)
                                           : QStringView(text).mid(colon + 1, comma - colon - 1),
                               comma < 0 ? QStringView() : QStringView(text).mid(comma + 1)};
  int* boxes[] = {&State.Minutes, &State.Seconds, &State.Milliseconds};
  shownTime_.reset();
  for (int i = 0; i < 3; ++i) {
    const auto value = ParseInt(parts[i]);
    if (!value) {
      ShowError(languageTable_[txt::kEditTimeNotShown]);
      return;
    }
    *boxes[i] = *value;
  }
  shownTime_ = TimeBoxes();
}

std::array<int, 3> TRecordEditor::TimeBoxes() const {
  return {State.Minutes, State.Seconds, State.Milliseconds};
}

bool TRecordEditor::TimeAsShown() const { return !stored_.Empty && shownTime_ == TimeBoxes(); }

void TRecordEditor::TimeEditExit() {
  int ms = std::max(0, State.Milliseconds);
  // To the nearest hundred, a half to the even one.
  const int q = ms / 100;
  const int r = ms % 100;
  ms = (q + ((r > 50 || (r == 50 && q % 2 == 1)) ? 1 : 0)) * 100;
  const long long total = std::max(0LL, State.Minutes * 60000LL + State.Seconds * 1000LL + ms);
  const int units = int(std::clamp<long long>(total / 100, 1, kMaxTimeUnits));
  const int all = units * 100;
  State.Milliseconds = all % 1000;
  State.Seconds = all / 1000 % 60;
  State.Minutes = all / 60000;
}

std::optional<TRefusal> TRecordEditor::KodEditExit() {
  auto refusal = CheckSerial();
  UpdateFunctionList();
  return refusal;
}

void TRecordEditor::TypComboChange() {
  const QString& t = State.TxType;
  if (t == u"-" || t == u" " || t.isEmpty()) {
    State.Code = QStringLiteral("x0") + State.Code.mid(2);
    FillTypeCombo();
  }
  ApplyTxType();
  UpdateFunctionList();
}

void TRecordEditor::BtnComboChange() {
  if (State.Buttons.isEmpty()) return;
  const int d = State.Buttons.size() == 1 ? HexDigitValue(State.Buttons[0]) : -1;
  State.Buttons = d >= 0 ? Hex(d) : QStringLiteral("0");
  ApplyTxType();
}

void TRecordEditor::InputRadioClick() {
  const TTx& type = CurrentType();
  const int i = State.InputIndex;
  State.Buttons = (i < 0 || std::size_t(i) >= type.Inputs.size()) ? QStringLiteral("0")
                                                                  : Hex(type.Inputs[std::size_t(i)].Value);
}

void TRecordEditor::FunkceComboChange() { UpdateTimeControls(); }

bool TRecordEditor::FunctionKept() const {
  return keptFunction_ && State.FunctionName == keptFunction_->Name &&
         (!keptFunction_->Items || *keptFunction_->Items == State.FunctionItems);
}

bool TRecordEditor::FunctionAsStored() const {
  return State.Multi ? State.FunctionName == RxFnc->GetRelayFunctionText(Relay.Number, Relay.Functions)
                     : State.FunctionName == RxFnc->GetFunctionText(stored_.Function);
}

QString TRecordEditor::ShownFunctionCode() const {
  QString code = State.Multi ? Relay.Functions : stored_.Function;
  if (FunctionAsStored()) return code;
  code.clear();
  if (State.Multi)
    RxFnc->RelayFunctionCode(Relay.Number, State.FunctionName, code);
  else
    RxFnc->FunctionCode(State.FunctionName, code);
  return code;
}

bool TRecordEditor::StoreShownRelay() {
  const bool coded =
      FunctionAsStored() || RxFnc->RelayFunctionCode(Relay.Number, State.FunctionName, Relay.Functions);
  // A relay whose function carries no time, or whose time was not changed,
  // keeps its stored time.
  if (State.TimeEnabled && !TimeAsShown()) RxFnc->SetRelayTimeCode(Relay.Number, TimeUnits(), Relay.Times);
  return coded;
}

void TRecordEditor::ReleComboChange() {
  if (!StoreShownRelay()) State.RelayIndex = Relay.Number - 1;
  if (State.RelayIndex < 0 || State.RelayIndex >= State.RelayItems.size()) State.RelayIndex = 0;
  State.FunctionName = RxFnc->GetRelayFunctionText(State.RelayIndex + 1, Relay.Functions);
  UpdateTimeControls();
  Relay.Number = State.RelayIndex + 1;
}

void TRecordEditor::PageControl1Change() {
  if (State.Page != 0 || !HasCommandBlocks(Model())) return;
  if (State.Multi) ReleComboChange();
  LayOutCommands(State.Projector, Model(), ShownFunctionCode(), State.Buttons);
}

void TRecordEditor::Timer1Timer() { PackCommands(State.Projector, Model()); }

std::optional<TRefusal> TRecordEditor::CheckTexts() const {
  // A text as it was stored is already kept (User1 of the models that keep it
  // in the data field may hold any byte).
  for (std::size_t i = 0; i < State.User.size(); ++i)
    if (State.User[i] != stored_.User[i] && !FieldStorable(State.User[i]))
      return TRefusal{QStringLiteral("Edit%1").arg(i + 1), txt::kEditCharNotStorable};
  if (State.TxType != stored_.TxType && !LineStorable(State.TxType))
    return TRefusal{QStringLiteral("TypCombo"), txt::kEditCharNotStorable};
  return std::nullopt;
}

void TRecordEditor::FitFields(TData& record) const {
  const auto fit = [](QString& field, const QString& stored, int length) {
    if (field != stored) field = ZeroPaddedTo(field, length);
  };
  fit(record.Serial, stored_.Serial, FieldLengths.Serial);
  fit(record.Buttons, stored_.Buttons, FieldLengths.Buttons);
  fit(record.Function, stored_.Function, FieldLengths.Function);
  fit(record.Channels, stored_.Channels, FieldLengths.Channels);
  fit(record.Time, stored_.Time, FieldLengths.Time);
  fit(record.Data, stored_.Data, FieldLengths.Data);
}

std::optional<TRefusal> TRecordEditor::OKButtonClick(TData& record) {
  TData copy = record;
  // Of a record with content, what the user left as it was shown is stored
  // as it was, not as the controls would write it: a type the type file
  // does not name shows as "-", a prefix the type does not give is shown
  // with the type's, an input code shows the buttons "F". An empty record
  // takes the values shown, the defaults of a new one.
  const bool kept = !stored_.Empty;
  const bool typeKept = kept && State.TxType == shown_.TxType;
  const bool codeKept = typeKept && State.Code == shown_.Code;
  const bool buttonsKept = codeKept && State.Buttons == shown_.Buttons &&
                           State.ButtonTicks == shown_.ButtonTicks && State.InputIndex == shown_.InputIndex;
  const bool channelsKept = kept && State.Channels == shown_.Channels;
  const bool blocksAsShown = kept && SameStoredValues(State.Projector, shownProjector_);
  for (int pass = 0; pass < 3; ++pass) Timer1Timer();
  const bool timeAsShown = TimeAsShown();
  TimeEditExit();
  if (timeAsShown) shownTime_ = TimeBoxes();
  if (!codeKept)
    if (auto refusal = CheckSerial()) {
      refusal->Control = QStringLiteral("KodEdit");
      return refusal;
    }
  if (!buttonsKept) {
    if (CurrentType().IsButtonType) ButtonsToCode();
    // Exactly one digit: a sum of weights above 15 has no place in the record.
    if (State.Buttons.size() != 1 || HexDigitValue(State.Buttons[0]) < 0)
      return TRefusal{QStringLiteral("BtnCombo"), txt::kEditRuleBroken};
  }
  if (State.Multi && !StoreShownRelay())
    return TRefusal{QStringLiteral("FunkceCombo"), txt::kEditFunctionWithoutCode};
  if (auto refusal = CheckTexts()) return refusal;

  // A text box that shows what it was loaded with keeps the stored text.
  copy.UserID = State.UserID == shown_.UserID ? stored_.UserID : State.UserID;
  for (std::size_t i = 0; i < copy.User.size(); ++i)
    copy.User[i] = State.User[i] == shown_.User[i] ? stored_.User[i] : State.User[i];
  if (!codeKept) {
    copy.Serial = State.Code.mid(2, 5);
    copy.SerialPrefix = State.Code.left(2);
  }
  if (!typeKept) copy.TxType = State.TxType;
  if (!buttonsKept) copy.Buttons = State.Buttons.toUpper();
  if (!State.Multi) {
    if (FunctionAsStored())
      copy.Function = stored_.Function;
    else if (!RxFnc->FunctionCode(State.FunctionName, copy.Function))
      return TRefusal{QStringLiteral("FunkceCombo"), txt::kEditFunctionWithoutCode};
    // A function without a time keeps the stored one, not the boxes of an
    // earlier record.
    if (State.TimeEnabled && !TimeAsShown()) RxFnc->TimeCode(TimeUnits(), copy.Time);
    if (!channelsKept) {
      int channels = 0;
      for (int n = 0; n < kChannelBoxes; ++n)
        if (State.Channels[std::size_t(n)]) channels |= 1 << n;
      copy.Channels = IntToHex(std::uint32_t(channels), 2);
    }
  } else {
    copy.Function = Relay.Functions;
    copy.Time = Relay.Times;
  }
  // The layout follows the function and buttons being stored.
  const bool sameLayout = CommandLayout(Model(), copy.Function, copy.Buttons) ==
                          CommandLayout(Model(), stored_.Function, stored_.Buttons);
  if (!(blocksAsShown && sameLayout))
    if (auto refusal = StoreCommands(State.Projector, Model(), copy.Data, copy.Function, copy.Buttons,
                                     FieldLengths.Data))
      return refusal;
  // The rules judge and fill what the receiver is to hold; a record whose
  // fields are as stored keeps them, whatever the rules say of them.
  const bool fieldsKept = copy.Serial == stored_.Serial && copy.Buttons == stored_.Buttons &&
                          copy.Function == stored_.Function && copy.Channels == stored_.Channels &&
                          copy.Time == stored_.Time && copy.Data == stored_.Data;
  if (!fieldsKept) {
    if (!CheckRules(*RxFnc, copy)) return TRefusal{QString(), txt::kEditRuleBroken};
    ApplyRules(*RxFnc, copy);
    FitFields(copy);
  }
  record = copy;
  stored_ = copy;
  return std::nullopt;
}

}  // namespace kvx
