#include "monitor/EventEditor.h"

#include "platform/Texts.h"

namespace kvx {

namespace {

constexpr int kIniValue = 15;

struct TInputPair {
  const char16_t* digit;
  const char16_t* text;
};
constexpr TInputPair kInputs[] = {
    {u"3", u"A=0,B=0"}, {u"6", u"A=1,B=0"}, {u"9", u"A=0,B=1"}, {u"C", u"A=1,B=1"}, {u"F", u"Ini"},
};

int DigitValue(const QString& text) {
  if (text.isEmpty()) return 0;
  const QChar c = text[0];
  if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
  if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
  return 0;
}

QString Hex(int value) { return QString::number(value, 16).toUpper(); }

bool NoType(const QString& text) { return text.isEmpty() || text == u"-" || text == u" "; }

}  // namespace

QString TEventEditor::InputTextToDigit(const QString& code, const QString& buttons) {
  if (!code.startsWith(u'A')) return buttons;
  for (const TInputPair& p : kInputs)
    if (buttons == QStringView(p.text)) return QString::fromUtf16(p.digit);
  return buttons;
}

QString TEventEditor::DigitToInputText(const QString& code, const QString& digit) {
  if (!code.startsWith(u'A')) return digit;
  for (const TInputPair& p : kInputs)
    if (digit == QStringView(p.digit)) return QString::fromUtf16(p.text);
  return digit;
}

std::optional<TRefusal> TEventEditor::FormShow(const TEvent& event) {
  eventCode_ = event.Code;
  State = TEventEditState();
  State.UserID = event.UserID;
  State.User = event.User;
  State.Code = event.Code;
  State.Buttons = InputTextToDigit(event.Code, event.Buttons);
  TxTypes.clear();
  if (!LoadTxTypes(AppDir, TxFileName, languageTable_, TxTypes, TxTypeRule::EventDialog))
    State.TxType = QStringLiteral("-");
  // "Ini" is offered too, so that an event saved with it keeps it.
  for (TTx& tx : TxTypes)
    if (!tx.IsButtonType && tx.Prefix.startsWith(u'A'))
      tx.Inputs.push_back({QStringLiteral("Ini"), kIniValue});
  FillTypeCombo();
  SelectTypeByCode();
  return CheckCode();
}

void TEventEditor::FillTypeCombo() {
  State.TxTypeItems.clear();
  for (const TTx& tx : TxTypes) State.TxTypeItems << tx.Name;
}

void TEventEditor::SelectTypeByCode() {
  State.TxType = QStringLiteral("-");
  if (!State.Code.isEmpty()) {
    for (const TTx& tx : TxTypes) {
      if (!tx.Prefix.isEmpty() && tx.Prefix[0] == State.Code[0]) {
        State.TxType = tx.Name;
        break;
      }
    }
  }
  ShowButtons();
}

int TEventEditor::NamedType() const {
  int found = -1;
  for (int i = 0; i < static_cast<int>(TxTypes.size()); ++i)
    if (TxTypes[i].Name == State.TxType) found = i;
  return found;
}

const TTx& TEventEditor::LayoutType() const {
  if (CurrentEventTxType < 0 || CurrentEventTxType >= static_cast<int>(TxTypes.size()))
    return DefaultTxType();
  const TTx& type = TxTypes[CurrentEventTxType];
  // A type whose digit is 0 is no type (an empty or cut file): the event's
  // buttons must still show and stay as they are.
  return type.Count != 0 ? type : DefaultTxType();
}

void TEventEditor::ShowButtons() {
  const int named = NamedType();
  TypeFound = named >= 0 ? TxTypes[named].Count : 0;
  CurrentEventTxType = std::max(named, 0);
  if (TypeFound != 0) {
    const QString& prefix = TxTypes[named].Prefix;
    if (!prefix.isEmpty() && !State.Code.isEmpty()) State.Code[0] = prefix[0];
  } else {
    State.TxType = QStringLiteral("-");
    TypeFound = 4;
  }
  int digit = DigitValue(State.Buttons);
  const TTx& type = LayoutType();
  State.ButtonsShown = type.IsButtonType;
  if (type.IsButtonType) {
    State.ButtonLayout = type.Buttons;
    for (int k = 0; k < 4; ++k) {
      const int bit = 8 >> k;
      State.ButtonTicks[k] = digit >= bit;
      if (digit >= bit) digit -= bit;
    }
    State.InputItems.clear();
    State.InputIndex = -1;
  } else {
    State.InputItems.clear();
    State.InputIndex = -1;
    for (int i = 0; i < static_cast<int>(type.Inputs.size()); ++i) {
      State.InputItems << type.Inputs[i].Text;
      if (type.Inputs[i].Value == digit && State.InputIndex < 0) State.InputIndex = i;
    }
    if (State.InputIndex < 0) State.Buttons = QStringLiteral("0");
  }
}

void TEventEditor::ButtonsToDigit() {
  const int named = NamedType();
  if (named < 0) {
    State.TxType = QStringLiteral("-");
    TypeFound = 4;
  }
  CurrentEventTxType = std::max(named, 0);
  const TTx& type = LayoutType();
  int sum = 0;
  for (int k = 0; k < 4; ++k)
    if (State.ButtonTicks[k]) sum += type.Buttons[k].Value;
  State.Buttons = Hex(sum);
}

void TEventEditor::InputRadioClick() {
  const TTx& type = LayoutType();
  if (State.InputIndex < 0 || State.InputIndex >= static_cast<int>(type.Inputs.size())) {
    State.Buttons = QStringLiteral("0");
    return;
  }
  State.Buttons = Hex(type.Inputs[State.InputIndex].Value);
}

void TEventEditor::BtnComboChange() {
  if (!State.Buttons.isEmpty()) {
    const QString upper = State.Buttons.toUpper();
    const bool listed = upper.size() == 1 &&
                        ((upper[0] >= u'0' && upper[0] <= u'9') || (upper[0] >= u'A' && upper[0] <= u'F'));
    State.Buttons = listed ? upper : QStringLiteral("0");
  }
  ShowButtons();
}

void TEventEditor::TypComboChange() {
  if (NoType(State.TxType)) {
    State.Code = QStringLiteral("x0") + State.Code.mid(2, 5);
    FillTypeCombo();
  }
  ShowButtons();
}

std::optional<TRefusal> TEventEditor::CheckCode() {
  const TCodeCheck check = CheckTxCode(State.Code, State.TxType, TxTypes, eventCode_);
  State.Code = check.Code;
  if (check.Valid) return std::nullopt;
  return TRefusal{check.Focus ? QStringLiteral("KodEdit") : QString(), txt::kSerialNotValid};
}

std::optional<TRefusal> TEventEditor::OKButtonClick(TEvent& event) {
  std::optional<TRefusal> refusal = CheckCode();
  if (LayoutType().IsButtonType) ButtonsToDigit();
  event.Code = State.Code;
  event.Buttons = DigitToInputText(State.Code, State.Buttons);
  return refusal;
}

}  // namespace kvx
