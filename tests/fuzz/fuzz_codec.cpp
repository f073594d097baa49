// Memory images that a receiver of any model of the shipped Rx.def may hold:
// decoding, encoding and decoding again gives back every record in use, in
// order and unchanged, with its part of the image; no record with content
// turns empty. A name then changed as the record editor does comes back as
// the code page and the field's length let it, and stays so.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzLanguage.h"
#include "platform/CodePage.h"
#include "platform/TextFile.h"
#include "receiver/MemoryCodec.h"
#include "receiver/RxDef.h"

namespace {

const std::vector<TDevice>& ShippedModels() {
  static const std::vector<TDevice>* models = [] {
    auto* list = new std::vector<TDevice>;
    kvx::LineReader reader;
    if (!reader.Open(QStringLiteral(KVX_SOURCE_DIR "/data/Rx.def"))) std::abort();
    for (const TRxArray& entry : DeviceListOfLines(reader.Lines())) {
      TDevice d;
      d.Model = entry.Model;
      if (!ReadModelEntry(reader.Lines(), d, FuzzLanguage(), true)) std::abort();
      list->push_back(d);
    }
    if (list->empty()) std::abort();
    return list;
  }();
  return *models;
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  std::uint8_t Byte(std::uint8_t otherwise = 0) { return at_ < size_ ? data_[at_++] : otherwise; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

QString HexByte(int byte) { return QString::number(byte, 16).toUpper().rightJustified(2, u'0'); }

// One record: erased, empty, empty but for one byte, or bytes of the input.
QString Record(const TDevice& d, Input& in) {
  const int bytes = static_cast<int>(d.EmptyPattern.size() / 2);
  const int kind = in.Byte(0) % 5;
  if (kind == 0) return d.ErasedPattern;
  if (kind == 1) return d.EmptyPattern;
  if (kind == 2) {
    QString r = d.EmptyPattern;
    const int at = in.Byte() % bytes;
    r.replace(2 * at, 2, HexByte(in.Byte()));
    return r;
  }
  QString r;
  for (int i = 0; i < bytes; ++i) r += HexByte(in.Byte());
  return r;
}

bool SameRecord(const TData& a, const TData& b) {
  return a.Raw == b.Raw && a.Serial == b.Serial && a.Buttons == b.Buttons && a.Function == b.Function &&
         a.Channels == b.Channels && a.Time == b.Time && a.Data == b.Data && a.User[0] == b.User[0] &&
         a.Empty == b.Empty;
}

// The name that the data field gives back after `text` was written into it.
QString NameAfterWriting(const QString& text, const TData& r, int start) {
  const qsizetype pairs = (r.Data.size() - (start - 1)) / 2;
  QString name;
  for (QChar c : QStringView(text).left(pairs)) {
    const int byte = kvx::CodePage::FromUnicode(c);
    name += byte <= 0 ? (byte == 0 ? QChar(u' ') : QChar(u'?')) : c;
  }
  while (name.endsWith(u' ')) name.chop(1);
  return name;
}

// A name typed into record `j` of `records`, encoded and decoded twice.
void ChangeName(const TDevice& model, TRecords records, int used, Input& in) {
  const int start = User1Start(model.Model);
  if (start == 0 || used == 0) return;
  const int j = 1 + in.Byte() % used;
  QString text;
  for (int n = in.Byte() % 24; n > 0 && !in.Empty(); --n) {
    const std::uint8_t b = in.Byte();
    // Now and then a character outside the code page.
    text += b == 0xFE ? QChar(0x4E2D) : kvx::CodePage::ToUnicode(b);
  }
  records[static_cast<std::size_t>(j)].User[0] = text;
  TDevice d = model;
  QString first;
  if (!EncodeMemory(d, records, first)) std::abort();
  TRecords back;
  if (!DecodeMemory(d, first, back)) std::abort();
  const TData& edited = back[static_cast<std::size_t>(j)];
  // A name of blanks on a record of nothing else leaves an empty record.
  if (edited.Empty) return;
  if (edited.User[0] != NameAfterWriting(text, edited, start)) std::abort();
  QString second;
  if (!EncodeMemory(d, back, second) || second != first) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<TDevice>& models = ShippedModels();
  Input in(data, size);
  TDevice model = models[in.Byte() % models.size()];
  model.Positions = 1 + in.Byte() % 8;
  const qsizetype L = model.EmptyPattern.size();
  QString image;
  for (int i = 0; i < model.Positions; ++i) image += Record(model, in);

  TDevice d = model;
  TRecords decoded;
  if (!DecodeMemory(d, image, decoded)) std::abort();
  std::vector<TData> inUse;
  QString usedImage;
  for (int i = 1; i <= d.UsedCount; ++i) {
    const TData& r = decoded[static_cast<std::size_t>(i)];
    if (r.Empty) continue;
    inUse.push_back(r);
    usedImage += r.Raw;
  }
  const int k = static_cast<int>(inUse.size());

  TRecords records = decoded;
  QString encoded;
  if (!EncodeMemory(d, records, encoded)) std::abort();
  if (encoded.size() != model.Positions * L || !encoded.startsWith(usedImage)) std::abort();
  TDevice again = model;
  TRecords back;
  if (!DecodeMemory(again, encoded, back)) std::abort();
  if (again.UsedCount != (model.EraseBlock == 2048 ? k : model.Positions)) std::abort();
  for (int j = 1; j <= model.Positions; ++j) {
    const TData& r = back[static_cast<std::size_t>(j)];
    if (j > k) {
      if (!r.Empty) std::abort();
      continue;
    }
    const TData& was = inUse[static_cast<std::size_t>(j - 1)];
    if (!SameRecord(r, was) || !SameRecord(r, records[static_cast<std::size_t>(j)]) || r.Position != j)
      std::abort();
  }
  ChangeName(model, back, k, in);
  return 0;
}
