#pragma once

#include <QString>

// The maker's addresses behind the About box's links; empty, the links show nothing and do nothing.
inline const QString kMakerWebAddress;
inline const QString kMakerMailAddress;

// The program's version as four numbers, "major.minor.patch.tweak".
QString GetFileVersionText();
