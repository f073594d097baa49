#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <array>
#include <deque>
#include <functional>
#include <vector>

#include "platform/MessageBox.h"
#include "receiver/FileCommands.h"
#include "receiver/RecordCommands.h"

namespace kvx::test {

// Answers the file commands' choosers from a script and notes each call ("New", "Open", "Backup <folder>",
// "Save <proposed path>"): an empty answer, or none left, cancels.
class ScriptedFiles : public TFileDialogs {
 public:
  std::deque<QString> answers;
  QStringList calls;

  bool ChooseNewModel(const QString& rxDefPath, QString& model) override {
    EXPECT_TRUE(rxDefPath.endsWith("/Rx.def")) << rxDefPath.toStdString();
    return Next("New", model);
  }
  bool ChooseOpenFile(QString& path) override { return Next("Open", path); }
  bool ChooseBackupFile(const QString& folder, QString& path) override {
    return Next("Backup " + folder, path);
  }
  bool ChooseSaveFile(QString& path) override { return Next("Save " + path, path); }

 private:
  bool Next(const QString& call, QString& out) {
    calls << call;
    const QString answer = answers.empty() ? QString() : answers.front();
    if (!answers.empty()) answers.pop_front();
    if (answer.isEmpty()) return false;
    out = answer;
    return true;
  }
};

// Answers each showing of the record editor from a script (Cancel when it runs out) and notes what it
// was shown.
class ScriptedEditor : public TEditorRunner {
 public:
  struct Step {
    int result;
    // What OK wrote into the record.
    std::function<void(TData&)> change = [](TData&) {};
  };
  std::deque<Step> script;
  std::vector<int> positions;
  std::vector<QString> buttons;
  std::vector<bool> captionsGiven;

  int Edit(const TEditorSetup& setup, const std::array<QString, 5>* captions, TData& record) override {
    EXPECT_NE(setup.RxFnc, nullptr);
    positions.push_back(record.Position);
    buttons.push_back(record.Buttons);
    captionsGiven.push_back(captions != nullptr);
    if (script.empty()) return IdCancel;
    const Step step = script.front();
    script.pop_front();
    if (step.result == IdOk) step.change(record);
    return step.result;
  }
};

// A step's change that gives the record `serial`.
inline std::function<void(TData&)> SetSerial(const QString& serial) {
  return [serial](TData& r) { r.Serial = serial; };
}

}  // namespace kvx::test
