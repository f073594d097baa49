#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The maker's addresses behind the About box's links; empty, the links show nothing and do nothing.
inline const QString kMakerWebAddress;
inline const QString kMakerMailAddress;

// The program's version as four numbers, "major.minor.patch.tweak".
QString GetFileVersionText();

// One entry of the model list: identifier, display name and the line that shows the name.
struct TRxArray {
  QString Model;
  QString Name;
  int ListIndex = 0;
};

// Every entry of the lines of a model definition file in file order, malformed ones too; anything after
// the last end line is a further entry.
std::vector<TRxArray> RxListOfLines(const QStringList& lines);
