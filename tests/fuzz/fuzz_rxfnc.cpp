// Function-table files of any content, loaded for the model named by their
// first line: a load either gives a whole, consistent table or none at all,
// and the getters and code conversions take any text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzLanguage.h"
#include "platform/CodePage.h"
#include "platform/TextFile.h"
#include "receiver/RxFunkce.h"

namespace {

bool Consistent(const TRxFnc& f) {
  if (!f.HasTable())
    return f.RecordCount == 0 && f.Functions.isEmpty() && f.DecoderCodes.isEmpty() && f.Checks.empty() &&
           f.Sets.empty() && f.CheckCount == 0 && f.SetCount == 0;
  auto pairs = [](const TKontrola& k) { return !k.Keys.isEmpty() && k.Keys.size() == k.Values.size(); };
  for (const TKontrola& k : f.Checks)
    if (!pairs(k)) return false;
  for (const TKontrola& k : f.Sets)
    if (!pairs(k)) return false;
  return f.RecordCount >= 1 && f.RecordCount <= 9999 && f.SingleRelay >= 0 && f.SingleRelay <= 9 &&
         !f.Functions.isEmpty() && !f.DecoderCodes.isEmpty() &&
         f.DecoderCodes.size() == f.DecoderNames.size() &&
         static_cast<int>(f.Checks.size()) == f.CheckCount && static_cast<int>(f.Sets.size()) == f.SetCount;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = kvx::CodePage::ToUnicode(QByteArrayView(data, static_cast<qsizetype>(size)));
  const QStringList lines = kvx::LineReader::SplitLines(text);
  TRxFnc f(&FuzzLanguage());
  f.FileName = QStringLiteral("RxFncUS.def");
  f.LoadLines(lines, lines.value(0));
  if (!Consistent(f)) std::abort();

  int relay = 0;
  for (const QString& line : lines.mid(0, 16)) {
    ++relay;
    QString target = line;
    f.GetFunctionText(line);
    f.GetRelayFunctionText(relay, line);
    f.RelaysToText(line);
    f.GetTimeText(line);
    f.GetRelayTimeText(relay, line);
    f.FunctionCode(line, target);
    f.RelayFunctionCode(relay, line, target);
    f.TimeCode(static_cast<int>(line.size()) * 977, target);
    QString field = line;
    f.SetRelayTimeCode(relay, static_cast<int>(line.size()) * 4099, field);
    if (field.size() != line.size()) std::abort();
    int value = 0;
    TRxFnc::HexToInt(line, value);
    const TKontrola rule = TRxFnc::ParseRule(line);
    if (rule.Keys.isEmpty() || rule.Keys.size() != rule.Values.size()) std::abort();
  }
  return 0;
}
