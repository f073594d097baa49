#include "app/forms/ToolIcons.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <map>

#include "app/forms/ToolIconPixels.h"

QIcon ToolIcon(TToolGlyph glyph, bool lit) {
  // Made once a run: the start panel shows pictures of the tool bar. Let go with the application,
  // while pixmaps can still be let go.
  static std::map<std::pair<TToolGlyph, bool>, QIcon>* made = nullptr;
  if (!made) {
    made = new std::map<std::pair<TToolGlyph, bool>, QIcon>;
    qAddPostRoutine([] {
      delete made;
      made = nullptr;
    });
  }
  QIcon& icon = (*made)[{glyph, lit}];
  if (!icon.isNull()) return icon;
  // The pixmap may share the constant pixels: a painter on it would work on a copy.
  const QImage picture(reinterpret_cast<const uchar*>(ToolIconPixels(glyph, lit)), kToolIconSize,
                       kToolIconSize, kToolIconSize * sizeof(std::uint32_t),
                       QImage::Format_ARGB32_Premultiplied);
  icon = QIcon(QPixmap::fromImage(picture));
  return icon;
}
