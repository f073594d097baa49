#include "monitor/MonitorFile.h"

#include "platform/StrUtils.h"

namespace {

// Font sizes outside this range would break the windows and grid rows.
constexpr int kMinFontSize = 1;
constexpr int kMaxFontSize = 200;
constexpr int kDefaultFontSize = 8;

// A "#" inside a field would end it when the file is read back.
QString Field(const QString& text) { return kvx::OneLine(text).replace(u'#', u' ') + u'#'; }

QString Flag(bool value) { return value ? QStringLiteral("1#") : QStringLiteral("0#"); }

QString EventLine(const QString& prefix, const std::vector<TEvent>& events) {
  QString line = prefix;
  for (const TEvent& e : events) line += Field(e.Code) + Field(e.Buttons) + QStringLiteral("n#");
  return line + QStringLiteral("end");
}

// The fields of a line that end in "#"; text after the last "#" is dropped.
QStringList Fields(const QString& text) {
  QStringList fields = text.split(u'#');
  fields.removeLast();
  return fields;
}

TMonitorData ParseMessage(const QString& line) {
  TMonitorData m;
  const QStringList f = Fields(line);
  auto at = [&f](int n) { return n < f.size() ? f[n] : QString(); };
  m.Text = at(1);
  m.ColorType = kvx::StrToIntDef(at(2), 0);
  const int size = kvx::StrToIntDef(at(3), kDefaultFontSize);
  m.FontSize = size >= kMinFontSize && size <= kMaxFontSize ? size : kDefaultFontSize;
  m.SoundKind = kvx::StrToIntDef(at(4), 0);
  m.SoundFile = at(5);
  m.PictureFile = at(6);
  m.Blink = at(7) == u"1";
  m.BringToFront = at(8) == u"1";
  m.ShowWindow = at(9) == u"1";
  return m;
}

// Code, buttons and "n" per event; an event whose third field is not "n"
// stays as it is and ends the list.
std::vector<TEvent> ParseEvents(const QString& rest) {
  std::vector<TEvent> events;
  const QStringList f = Fields(rest);
  for (qsizetype i = 0; i < f.size(); i += 3) {
    TEvent e;
    e.Code = f[i];
    if (i + 1 < f.size()) e.Buttons = f[i + 1];
    events.push_back(e);
    if (i + 2 < f.size() && f[i + 2] != u"n") break;
  }
  return events;
}

}  // namespace

QStringList MonitorFileLines(const std::vector<TMonitorData>& messages) {
  QStringList lines{QString::fromUtf16(kMonitorMagic)};
  int number = 0;
  for (const TMonitorData& m : messages) {
    lines << QString::number(++number) + u'#' + Field(m.Text) + QString::number(m.ColorType) + u'#' +
                 QString::number(m.FontSize) + u'#' + QString::number(m.SoundKind) + u'#' +
                 Field(m.SoundFile) + Field(m.PictureFile) + Flag(m.Blink) + Flag(m.BringToFront) +
                 Flag(m.ShowWindow);
    lines << EventLine(QStringLiteral("Active:"), m.Activation);
    lines << EventLine(QStringLiteral("Deactive:"), m.Deactivation);
  }
  return lines;
}

TMonitorFileContent ReadMonitorFile(kvx::LineReader& reader) {
  TMonitorFileContent content;
  if (reader.ReadLine() != QStringView(kMonitorMagic)) {
    content.Result = TMonitorReadResult::BadMagic;
    return content;
  }
  while (!reader.Eof()) {
    const QString line = reader.ReadLine();
    if (line.isEmpty()) continue;
    TMonitorData m = ParseMessage(line);
    m.Number = static_cast<int>(content.Messages.size()) + 1;
    const QString active = reader.ReadLine();
    if (!active.startsWith(u"Active:")) {
      content.Result = TMonitorReadResult::MissingEvents;
      return content;
    }
    m.Activation = ParseEvents(active.mid(7));
    const QString deactive = reader.ReadLine();
    if (!deactive.startsWith(u"Deactive:")) {
      content.Result = TMonitorReadResult::MissingEvents;
      return content;
    }
    m.Deactivation = ParseEvents(deactive.mid(9));
    content.Messages.push_back(std::move(m));
  }
  return content;
}
