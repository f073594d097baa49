#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>

#include "monitor/Monitor.h"
#include "platform/PopisType.h"
#include "support/MessageRecorder.h"
#include "support/NumberedLanguage.h"
#include "support/QtPrint.h"

namespace monitor_test {

class RecordingWindows : public TMonitorWindows {
 public:
  QSize Area{1024, 768};
  QStringList Calls;
  std::map<int, TMessageWindowLook> Open;
  std::map<int, TMessageStyle> Styles;
  TGridRows Grid;

  // The room each window opened next takes, frame included; none when empty.
  std::deque<QSize> Extents;
  std::map<int, QSize> OpenExtents;

  QSize WorkArea() const override { return Area; }
  void OpenMessageWindow(int index, const TMessageWindowLook& look) override {
    Open[index] = look;
    Calls << QStringLiteral("Open %1 at %2,%3").arg(index).arg(look.Left).arg(look.Top);
    OpenExtents[index] = Extents.empty() ? QSize() : Extents.front();
    if (!Extents.empty()) Extents.pop_front();
  }
  QSize MessageWindowExtent(int index) const override {
    const auto it = OpenExtents.find(index);
    return it == OpenExtents.end() ? QSize() : it->second;
  }
  void CloseMessageWindow(int index) override {
    Open.erase(index);
    Calls << QStringLiteral("Close %1").arg(index);
  }
  void RaiseMessageWindow(int index) override { Calls << QStringLiteral("Raise %1").arg(index); }
  void StyleMessageWindow(int index, const TMessageStyle& style) override { Styles[index] = style; }
  void BringApplicationToFront() override { Calls << QStringLiteral("Front"); }
  void ShowMessageGrid(const TGridRows& rows) override { Grid = rows; }
};

class RecordingSound : public TAlarmSound {
 public:
  QStringList Calls;
  void SetSound(int kind, const QString& file) override {
    Calls << QStringLiteral("Sound %1 %2").arg(kind).arg(file).trimmed();
  }
  void Silence() override { Calls << QStringLiteral("Silence"); }
};

class FixedClock : public TClock {
 public:
  QDateTime Time{QDate(2026, 3, 4), QTime(5, 6, 7)};
  QDateTime Now() const override { return Time; }
};

class RecordingPage : public TMonitorPage {
 public:
  QStringList Calls;
  const TRecords* Records = nullptr;
  void RequestStatusRefresh() override { Calls << QStringLiteral("Status"); }
  void MonitorGridChanged() override { Calls << QStringLiteral("MonitorGrid"); }
  void EventGridChanged(bool activation) override {
    Calls << (activation ? QStringLiteral("ActiveGrid") : QStringLiteral("DeactiveGrid"));
  }
  const TRecords* OpenRecords() const override { return Records; }
};

// Answers the dialogs from scripts; an empty script cancels.
class ScriptedDialogs : public TMonitorDialogs {
 public:
  std::deque<std::function<int(TMessageFields&)>> MessageAnswers;
  std::deque<std::function<int(TEvent&)>> EventAnswers;
  std::optional<QString> SaveChoice;
  QStringList Seen;  // the texts or codes each dialog opened with

  int RunMessageDialog(TMessageFields& fields) override {
    Seen << fields.Text;
    if (MessageAnswers.empty()) return kvx::IdCancel;
    auto answer = MessageAnswers.front();
    MessageAnswers.pop_front();
    return answer(fields);
  }
  int RunEventDialog(TEvent& event) override {
    Seen << event.Code;
    if (EventAnswers.empty()) return kvx::IdCancel;
    auto answer = EventAnswers.front();
    EventAnswers.pop_front();
    return answer(event);
  }
  std::optional<QString> ChooseSaveFile(const QString& fileName) override {
    Seen << fileName;
    return SaveChoice;
  }
};

inline TEvent Ev(const QString& code, const QString& buttons) {
  TEvent e;
  e.Code = code;
  e.Buttons = buttons;
  return e;
}

inline TMonitorData Msg(const QString& text, std::vector<TEvent> activation = {},
                        std::vector<TEvent> deactivation = {}) {
  TMonitorData m;
  m.Text = text;
  m.Activation = std::move(activation);
  m.Deactivation = std::move(deactivation);
  return m;
}

struct MonitorWorld {
  PopisType Texts = kvx::test::NumberedLanguage();
  RecordingWindows Windows;
  RecordingSound Sound;
  FixedClock Clock;
  RecordingPage Page;
  ScriptedDialogs Dialogs;
  kvx::test::MessageRecorder Messages;
  TMonitor Monitor{Texts, Windows, Sound, Clock, Page, Dialogs};

  void SetMessages(std::vector<TMonitorData> messages) {
    for (std::size_t i = 0; i < messages.size(); ++i) messages[i].Number = static_cast<int>(i) + 1;
    Monitor.Messages = std::move(messages);
  }
  // The active orders of all messages, in index order.
  std::vector<int> Orders() const {
    std::vector<int> orders;
    for (const TMonitorData& m : Monitor.Messages) orders.push_back(m.ActiveOrder);
    return orders;
  }
  QStringList MessageTexts() const {
    QStringList texts;
    for (const TMonitorData& m : Monitor.Messages) texts << m.Text;
    return texts;
  }
};

}  // namespace monitor_test
