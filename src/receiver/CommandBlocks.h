#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>

#include "platform/Refusal.h"

// The serial-output command blocks of the data receivers, kept in a record's
// data field: characters 1-3 stay as they are, then blocks of BlockLength
// hex characters (length byte, repeat byte, baud code, parity, data bits,
// MK1LOGA3's delay, the command bytes), then one "0".

namespace kvx {

// One command row of the Projector page.
struct TCommandRow {
  QString Command;
  bool DirectCode = false;
  int Repeat = 0;  // 0 to 126
  int Delay = 0;   // seconds, 0 to 25
  bool Shown = false;
};

// The Projector page as values.
struct TCommandPage {
  std::array<TCommandRow, 4> Rows;
  QString Speed = QStringLiteral("9600");
  QString DataBits = QStringLiteral("8");
  QString Parity = QStringLiteral("-");
  QStringList ParityItems{QStringLiteral("-")};
  bool SequenceShown = false;
  int Sequence = 0;  // item index; -1 when none is selected
  bool DelaysShown = false;
  int BlockLength = 0;
};

struct TCommandLayout {
  int Blocks = 0;  // 0: the model keeps no command blocks
  int BlockLength = 0;

  friend bool operator==(const TCommandLayout&, const TCommandLayout&) = default;
};

// The twelve rates of the baud box, in order.
const QStringList& BaudRates();

// The function code and buttons digit of the two-command layout.
bool IsTwoCommandPair(const QString& function, const QString& buttons);
bool HasCommandBlocks(const QString& model);
TCommandLayout CommandLayout(const QString& model, const QString& function, const QString& buttons);
// Command bytes one block of `blockLength` holds.
int CommandCapacity(const QString& model, int blockLength);

// A command text to bytes: a character is its code-page byte, "$" and two
// hex digits one byte, "$$" before a further character one "$". False at a
// character outside the code page.
bool EncodeCommandText(QStringView text, QByteArray& bytes);
// Bytes to a text that encodes back to them.
QString CommandTextOfBytes(const QByteArray& bytes);

// Lays the page out for the record's function and buttons and loads its
// blocks from `data`; rows the layout does not load start empty.
void LoadCommands(TCommandPage& page, const QString& model, const QString& data, const QString& function,
                  const QString& buttons);
// Shows the rows of the layout of `function` and `buttons` (the page
// change); texts are kept.
void LayOutCommands(TCommandPage& page, const QString& model, const QString& function,
                    const QString& buttons);
// True when the pages hold the same values to store: command texts, direct
// codes, repeats, delays, serial settings and sequence (not the layout).
bool SameStoredValues(const TCommandPage& a, const TCommandPage& b);
// Moves each command text of MK1LOGA2 up over an empty, editable row above
// it, by one row per call.
void PackCommands(TCommandPage& page, const QString& model);
// Writes the blocks of the layout of `function` and `buttons` into `data`,
// which then keeps `fieldLength` characters (when above 0). Models without
// blocks leave it unchanged. A refusal names the control and the text
// (295 to 298, or a character outside the code page); `data` may then be
// partly written.
std::optional<TRefusal> StoreCommands(TCommandPage& page, const QString& model, QString& data,
                                      const QString& function, const QString& buttons, int fieldLength);

}  // namespace kvx
