// Transmitter type files of any content, read with the rules of both
// dialogs: whatever is read holds types whose digits fit one hex digit, and
// a complete reading gives every type its whole prefix.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzLanguage.h"
#include "platform/CodePage.h"
#include "platform/TextFile.h"
#include "receiver/TxTypes.h"

namespace {

void Check(const QStringList& lines, kvx::TxTypeRule rule) {
  TTxTypes types;
  const bool read = ReadTxTypes(lines, "Tx.def", FuzzLanguage(), types, rule);
  if (types.empty()) std::abort();
  for (std::size_t i = 0; i < types.size(); ++i) {
    const TTx& t = types[i];
    const bool complete = read || i + 1 < types.size();
    if (complete && t.Prefix.size() != 2) std::abort();
    for (const TTxButton& b : t.Buttons)
      if (b.Value < 0 || b.Value > 15 || b.Top < 0 || b.Left < 0) std::abort();
    for (const TInput& in : t.Inputs)
      if (in.Value < 0 || in.Value > 15) std::abort();
    if (complete && !t.IsButtonType && int(t.Inputs.size()) != t.Count) std::abort();
    if (read && rule == kvx::TxTypeRule::EventDialog && t.Prefix.startsWith(u'A') &&
        (t.IsButtonType || t.Inputs.size() != 4))
      std::abort();
  }
  const kvx::TCodeCheck check =
      kvx::CheckTxCode(lines.value(0), lines.value(1), types, QStringLiteral("old"));
  if (check.Valid ? check.Code.size() != 7 : check.Code != u"old") std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = kvx::CodePage::ToUnicode(QByteArrayView(data, static_cast<qsizetype>(size)));
  const QStringList lines = kvx::LineReader::SplitLines(text);
  Check(lines, kvx::TxTypeRule::RecordEditor);
  Check(lines, kvx::TxTypeRule::EventDialog);
  return 0;
}
