/*
 * Returns a CommentNames callback that keeps the description text and turns a record image into
 * one name per position. The model's entry in the text gives the record size and layout,
 * DecodeMemory turns the image into records, and each non-empty record's first User field becomes
 * a code-page string. Any mismatch or failed step returns an empty list instead of raising.
 */
#include "ProgramCommentNames.h"

#include "platform/CodePage.h"
#include "platform/PopisType.h"
#include "platform/TextFile.h"
#include "receiver/DataFile.h"
#include "receiver/MemoryCodec.h"
#include "receiver/RxDef.h"

namespace kvx::rxsim {

CommentNames ProgramCommentNames(std::string rxDefText) {
  return
      [rxDefText = std::move(rxDefText)](const std::string& model, const std::string& image, int positions) {
        std::vector<std::string> names;
        TDevice device;
        device.Model = QString::fromStdString(model);
        // A model without an entry is no message: rxsim takes any model name. Records
        // of another size than the entry's hold no names where it puts them.
        const std::size_t digits = static_cast<std::size_t>(RxDefRecordSize(rxDefText, model)) * 2;
        // Two characters per record byte: a 16-byte record at 3 positions needs a 96-character
        // image. Any other length, a zero record size or a zero User1Start gives no names.
        if (User1Start(device.Model) == 0 || digits == 0 || image.size() != digits * std::size_t(positions))
          return names;
        const PopisType texts;
        const QStringList lines =
            kvx::LineReader::SplitLines(kvx::CodePage::ToUnicode(QByteArray::fromStdString(rxDefText)));
        TRecords records;
        // The entry is read into device, which DecodeMemory then needs with the caller's position
        // count.
        if (!ReadModelEntry(lines, device, texts, false)) return names;
        device.Positions = positions;
        if (!DecodeMemory(device, QString::fromStdString(image), records)) return names;
        // Records are indexed from 1. An empty record yields an empty string, so the list stays
        // aligned with the positions.
        for (int p = 1; p <= positions; ++p) {
          const TData& r = records[static_cast<std::size_t>(p)];
          names.push_back(r.Empty ? std::string()
                                  : kvx::CodePage::FromUnicode(DataFileText(r.User[0])).toStdString());
        }
        return names;
      };
}

}  // namespace kvx::rxsim
