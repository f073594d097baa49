#pragma once

#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>

#include "LinkWorld.h"
#include "link/LinkCommands.h"
#include "link/forms/ChangePassForm.h"
#include "link/forms/CommForm.h"
#include "link/forms/LoginForm.h"
#include "receiver/Workspace.h"
#include "support/DataWorkspace.h"

namespace kvx::test {

// Answers a modal dialog from a script: one entry each time it is up.
// An entry is a text typed and confirmed with Enter, "<esc>" or "<cancel>".
template <class Form>
int RunScripted(Form& form, std::deque<QStringList>& script) {
  QTimer tick;
  int idle = 0;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (!form.isVisible()) return;
    if (script.empty()) {
      if (++idle > 50) {
        ADD_FAILURE() << "the dialog waits for an answer the script lacks";
        form.done(kPasswordCancelled);
      }
      return;
    }
    const QStringList entry = script.front();
    script.pop_front();
    QList<QLineEdit*> edits = form.template findChildren<QLineEdit*>();
    std::sort(edits.begin(), edits.end(), [](QLineEdit* a, QLineEdit* b) { return a->y() < b->y(); });
    if (entry.value(0) == QStringLiteral("<cancel>")) {
      form.template findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
    } else if (entry.value(0) == QStringLiteral("<esc>")) {
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : edits.back(),
                      Qt::Key_Escape);
    } else {
      // The texts fill the visible edits from the top.
      int i = 0;
      for (QLineEdit* e : edits)
        if (e->isVisible()) e->setText(entry.value(i++));
      QTest::keyClick(edits.back(), Qt::Key_Return);
    }
  });
  tick.start(5);
  return form.exec();
}

// The main window as the link commands see it: every call recorded, the
// dialogs the real ones answered from a script, the progress window real.
class ScriptShell : public TLinkShell {
 public:
  explicit ScriptShell(TWorkspace& ws) : ws_(ws) { progress.LanguageTable = &UsTable(); }

  QStringList calls;
  bool commEnabled = true;
  std::deque<QStringList> loginScript;
  std::deque<QStringList> changeScript;
  int loginShown = 0;
  int changeShown = 0;
  // What Close does with the open data file: true closes it, false keeps
  // it (its save prompt was cancelled).
  bool closeCloses = true;
  // The answer to the Memory view's save question before a logout: true
  // lets the records go, false keeps the login.
  bool dropMemory = true;
  int memoryQueries = 0;
  // The answer to the save question before a download replaces the
  // records: true lets them go, false keeps them and stops the download.
  bool dropRecords = true;
  int recordQueries = 0;
  // Presses Cancel in the progress window once the bar reaches it.
  int cancelAt = -1;
  TCommForm progress;

  int RunLoginForm(const QString& rxType, QString& password) override {
    ++loginShown;
    calls << "LoginForm";
    return RunPasswordForm<TLoginForm>(rxType, password, loginScript);
  }
  int RunChangePassForm(const QString& rxType, QString& password) override {
    ++changeShown;
    calls << "ChangePassForm";
    return RunPasswordForm<TChangePassForm>(rxType, password, changeScript);
  }
  template <class Form>
  int RunPasswordForm(const QString& rxType, QString& password, std::deque<QStringList>& script) {
    Form form;
    form.RxTypeText = rxType;
    form.Password = password;
    form.LanguageTable = &UsTable();
    const int result = RunScripted(form, script);
    password = form.Password;
    return result;
  }
  void ShowInfo(const QString& text) override { calls << "ShowInfo " + text; }
  void CloseInfo() override {}
  TProgressWindow& CommForm(const QString& label) override {
    calls << "CommForm " + label;
    progress.SetLabelText(label);
    if (cancelAt >= 0) {
      auto* timer = new QTimer(&progress);
      QObject::connect(timer, &QTimer::timeout, timer, [this, timer] {
        if (progress.isVisible() && progress.ProgressBar1()->value() >= cancelAt) {
          progress.CancelButton()->click();
          timer->deleteLater();
        }
      });
      timer->start(2);
    }
    return progress;
  }
  void EnableCommCommands() override { commEnabled = true; }
  void DisableCommCommands(TLinkHold hold) override {
    calls << (hold == TLinkHold::All ? QStringLiteral("Disable all") : QStringLiteral("Disable transfers"));
    commEnabled = false;
  }
  void ShowLoginState(bool loggedIn) override { calls << (loggedIn ? "LoginLook in" : "LoginLook out"); }
  void HideMemoryView() override { calls << "HideMemoryView"; }
  void RefreshViews() override { calls << "RefreshViews"; }
  void RefreshBatteryUserInfo() override { calls << "RefreshBatteryUserInfo"; }
  void ShowPage(kvx::MainPage page) override { calls << QStringLiteral("ShowPage %1").arg(page); }
  void MenuCloseClick() override {
    calls << "MenuCloseClick";
    if (closeCloses) {
      ws_.DataFile.DataFileOpen = false;
      ws_.DataFile.DataFilePath.clear();
    }
  }
  bool MemoryDropQuery() override {
    ++memoryQueries;
    return dropMemory;
  }
  bool RecordsDropQuery() override {
    ++recordQueries;
    return dropRecords;
  }
  void StopOnline() override {
    calls << "StopOnline";
    ws_.Link.Online = false;
  }
  void MenuOnlineClick() override {
    calls << "MenuOnlineClick";
    ws_.Link.Online = true;
  }
  void ProcessEvents() override {}

 private:
  TWorkspace& ws_;
};

// The simulator behind the link, a program folder, the shared state and
// the commands over a scripted window.
class CommandWorld : public LinkWorld {
 public:
  explicit CommandWorld(Via via = Via::Serial) : LinkWorld(via) {
    for (const char* name : {"Rx.def", "RxFncUS.def", "Tx.def", "US.lng"})
      QFile::copy(DataDir() + u'/' + QLatin1String(name), dir.filePath(QLatin1String(name)));
    QDir(dir.path()).mkdir(QStringLiteral("Backup"));
    ws.LanguageTable = UsTable();
    SetProgramFolder(ws, dir.path());
    ws.Settings.Backup = false;
    rx->AppDir = dir.path();
  }

  void SetPassword(const std::string& password) {
    auto layout = sim.GetLayout();
    layout.password = password;
    sim.SetLayout(layout);
  }
  // Records [0, used) of the receiver filled with data.
  void FillRecords(int used, unsigned seed = 7) {
    const auto layout = sim.GetLayout();
    std::vector<std::uint8_t> memory(layout.memoryEnd - layout.memoryStart + 1, 0xFF);
    unsigned v = seed;
    for (int i = 0; i < used * layout.recordSize && i < static_cast<int>(memory.size()); ++i) {
      v = v * 1103515245u + 12345u;
      memory[i] = static_cast<std::uint8_t>((v >> 16) % 0xF0);
    }
    sim.WriteMemory(layout.memoryStart, memory);
  }
  std::vector<std::uint8_t> PasswordArea() const {
    return sim.ReadMemory(sim.GetLayout().passwordAddress, 16);
  }
  // The used records' raw digits and second user texts, for comparing.
  QStringList RecordTexts() const {
    QStringList texts;
    for (const TData& d : ws.Records)
      if (!d.Empty) texts << d.Raw + u'|' + d.User[1];
    return texts;
  }

  QTemporaryDir dir;
  TWorkspace ws;
  ScriptShell shell{ws};
  TLinkCommands commands{ws, *link, *rx, shell};
};

}  // namespace kvx::test
