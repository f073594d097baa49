#pragma once

#include <QPixmap>

// The program's picture for the start panel and the About box: a receiver with its antenna and waves,
// drawn at `size` pixels square.
QPixmap ProductPicture(int size);
