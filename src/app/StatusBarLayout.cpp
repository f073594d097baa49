#include "app/StatusBarLayout.h"

#include <algorithm>
#include <numeric>

namespace {

const QString kEllipsis(QChar(0x2026));

qsizetype NameStart(const QString& path) { return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')); }

// The longest text made of a start of `text`, "…" and the same number of its last characters (one
// more at the start when odd) that fits; "…" alone when none does.
QString ElideMiddle(const QString& text, int width, const TTextWidth& measure) {
  for (qsizetype keep = text.size() - 1; keep > 0; --keep) {
    const qsizetype left = (keep + 1) / 2;
    const QString shown = text.left(left) + kEllipsis + text.right(keep - left);
    if (measure(shown) <= width) return shown;
  }
  return kEllipsis;
}

}  // namespace

std::array<int, kStatusPanelCount> StatusPanelWidths(
    int available, const std::array<TStatusPanelNeed, kStatusPanelCount>& needs) {
  std::array<int, kStatusPanelCount> widths{};
  int left = available;
  for (int p = 0; p < kStatusPanelCount; ++p) {
    widths[p] = needs[p].Design;
    left -= widths[p];
  }
  const auto grow = [&](int p, int need) {
    const int more = std::clamp(need - widths[p], 0, std::max(left, 0));
    widths[p] += more;
    left -= more;
  };
  grow(kStatusPathPanel, needs[kStatusPathPanel].Least);
  std::array<int, kStatusPathPanel> order{};
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&needs](int a, int b) {
    return needs[a].Text - needs[a].Design < needs[b].Text - needs[b].Design;
  });
  for (int p : order) grow(p, needs[p].Text);
  if (left > 0) widths[kStatusPathPanel] += left;
  return widths;
}

QString PathNamePart(const QString& path) {
  const qsizetype start = NameStart(path);
  return start < 0 ? path : kEllipsis + path.mid(start);
}

QString ElidePath(const QString& path, int width, const TTextWidth& measure) {
  if (measure(path) <= width) return path;
  const qsizetype start = NameStart(path);
  if (start >= 0) {
    const QString name = path.mid(start);
    if (measure(kEllipsis + name) <= width) {
      // The longest start of the folders that fits before "…" and the name.
      qsizetype fits = 0, tooLong = start;
      while (tooLong - fits > 1) {
        const qsizetype mid = (fits + tooLong) / 2;
        if (measure(path.left(mid) + kEllipsis + name) <= width)
          fits = mid;
        else
          tooLong = mid;
      }
      return path.left(fits) + kEllipsis + name;
    }
  }
  const QString name = path.mid(start + 1);
  return measure(name) <= width ? name : ElideMiddle(name, width, measure);
}
