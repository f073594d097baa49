#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "platform/PopisType.h"

// The transmitter types of "Tx.def": button remote controls and wireless
// input units, each with the two-character prefix of its codes.

inline const QString kTxDefFileName = QStringLiteral("Tx.def");

struct TInput {
  QString Text;
  int Value = 0;
};

struct TTxButton {
  bool Visible = false;
  int Top = 0;
  int Left = 0;
  int Value = 0;
};

struct TTx {
  QString Name;
  bool IsButtonType = false;
  int Count = 0;
  QString Prefix;
  std::array<TTxButton, 4> Buttons{};
  std::vector<TInput> Inputs;
};

using TTxTypes = std::vector<TTx>;

namespace kvx {

// The event dialog turns every type whose prefix begins with "A" into the
// four-state input type; the record editor takes the file as it stands.
enum class TxTypeRule { RecordEditor, EventDialog };

// The layout used when no type could be read: four buttons weighted 8, 4,
// 2 and 1.
const TTx& DefaultTxType();

// The transmitter-code check of the record editor and the event dialog:
// five hex digits get the prefix of the named type (the last of that name)
// or "x0"; seven hex digits, or "x" and six, are taken in upper case.
// Anything else is refused and `fallback` comes back; Focus tells whether
// the focus returns to the code box (not for a refused "x" form).
struct TCodeCheck {
  bool Valid = false;
  bool Focus = false;
  QString Code;
};
TCodeCheck CheckTxCode(const QString& typed, const QString& typeName, const std::vector<TTx>& types,
                       const QString& fallback);

}  // namespace kvx

// Reads appDir/fileName into `types` (entries from an earlier reading are
// dropped). False after a message: text 80 when the file cannot be opened
// (`types` then keeps what it held), text 82 on a format error (the types
// read so far stay, the faulty one included).
bool LoadTxTypes(const QString& appDir, const QString& fileName, const PopisType& languageTable,
                 TTxTypes& types, kvx::TxTypeRule rule = kvx::TxTypeRule::RecordEditor);

// The same on the lines of a file already read.
bool ReadTxTypes(const QStringList& lines, const QString& fileName, const PopisType& languageTable,
                 TTxTypes& types, kvx::TxTypeRule rule = kvx::TxTypeRule::RecordEditor);
