#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

#include "platform/PopisType.h"
#include "platform/Refusal.h"
#include "receiver/Device.h"

// Readers of the model definition file "Rx.def" in the application folder.
// An entry: key line (model), description, outputs, empty pattern, decode
// template, encode template, erase block, any further lines, then "#E".

inline const QString kRxDefFileName = QStringLiteral("Rx.def");

// Most outputs a model may have: the record views give each output of a
// relay model a column pair, up to twenty of them.
inline constexpr int kMaxOutputs = 20;
// Highest field position a template may name.
inline constexpr int kMaxTemplatePosition = 500;

// Reads the first entry of device.Model into Description, Outputs,
// EmptyPattern, ErasedPattern, DecodeTemplate and EncodeTemplate; the other
// fields stay as given. False when the file cannot be opened or the entry is
// malformed (both reported with a message), or when the model has no entry
// (no message: the caller reports it).
bool ReadDeviceDef(const QString& appDir, TDevice& device, const PopisType& languageTable);

// The same reading plus the erase block, for the logged-in receiver: the
// last entry of the model wins, and Positions follows from the memory range
// and the record length.
bool ReadRxDef(const QString& appDir, TDevice& device, const PopisType& languageTable);

// One entry of the model list: identifier, display name and the index of
// the list item that shows the name.
struct TRxArray {
  QString Model;
  QString Name;
  int ListIndex = 0;
};

// Every entry of the file at `path` in file order, malformed ones too (the
// New dialog's list). False after text 80 + " - " + path when the file
// cannot be opened; `models` is then empty.
bool ReadDeviceList(const QString& path, std::vector<TRxArray>& models, const PopisType& languageTable);
std::vector<TRxArray> DeviceListOfLines(const QStringList& lines);

// The New dialog's OK: the entry of the selected item, or when none is
// selected the entry whose name is `text`; else a refusal (text 99).
std::optional<kvx::TRefusal> ChooseModel(const std::vector<TRxArray>& models, int selected,
                                         const QString& text, QString& chosen);

// Both readers on the lines of a file already read; `withEraseBlock`
// selects the ReadRxDef reading.
bool ReadModelEntry(const QStringList& lines, TDevice& device, const PopisType& languageTable,
                    bool withEraseBlock);

// The checks an entry's lines must pass.
bool IsValidEmptyPattern(QStringView pattern);
// `encode` allows only the field letters S, B, O, K, T and E.
bool IsValidTemplate(QStringView tmpl, qsizetype recordDigits, bool encode);
