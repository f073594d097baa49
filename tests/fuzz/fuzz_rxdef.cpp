// Model definition files of any content, read for the model named by their
// first line and by the key after their first end line: a failed read leaves
// the device as it was, a successful one gives an entry the codec can trust.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzLanguage.h"
#include "platform/CodePage.h"
#include "platform/TextFile.h"
#include "receiver/RxDef.h"

namespace {

void Check(const QStringList& lines, const QString& model, bool withEraseBlock) {
  TDevice before;
  before.Model = model;
  before.Description = "keep";
  before.MemoryStart = 16;
  before.MemoryEnd = 4095;
  TDevice d = before;
  if (!ReadModelEntry(lines, d, FuzzLanguage(), withEraseBlock)) {
    if (d.Description != before.Description || !d.EmptyPattern.isEmpty() || d.Positions != 0) std::abort();
    return;
  }
  const qsizetype n = d.EmptyPattern.size();
  if (!IsValidEmptyPattern(d.EmptyPattern) || d.ErasedPattern != QString(n, u'F')) std::abort();
  if (!IsValidTemplate(d.DecodeTemplate, n, false) || !IsValidTemplate(d.EncodeTemplate, n, true))
    std::abort();
  if (d.Description.isEmpty() || d.Outputs < 0 || d.Outputs > kMaxOutputs) std::abort();
  if (withEraseBlock && (d.EraseBlock <= 0 || d.Positions != 4080 / (n / 2))) std::abort();
  if (!withEraseBlock && (d.EraseBlock != 0 || d.Positions != 0)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = kvx::CodePage::ToUnicode(QByteArrayView(data, static_cast<qsizetype>(size)));
  const QStringList lines = kvx::LineReader::SplitLines(text);
  QStringList models{lines.value(0)};
  const qsizetype end = lines.indexOf(QStringLiteral("#E"));
  if (end >= 0 && end + 1 < lines.size()) models << lines[end + 1];
  for (const QString& model : models) {
    Check(lines, model, false);
    Check(lines, model, true);
  }
  return 0;
}
