#include "app/Welcome.h"

#include <QRegularExpression>

QString RecentFileText(const QString& lastFilePath) {
  if (lastFilePath.isEmpty()) return QStringLiteral("-");
  return lastFilePath.mid(lastFilePath.lastIndexOf(QRegularExpression(QStringLiteral("[/\\\\]"))) + 1);
}
