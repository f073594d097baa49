#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <deque>
#include <functional>
#include <vector>

#include "receiver/FileCommands.h"
#include "receiver/RecordCommands.h"

namespace kvx::test {

// Answers the file choosers from a script: an empty answer cancels.
class ScriptedFiles : public TFileDialogs {
 public:
  std::deque<QString> answers;
  QStringList calls;

  bool Next(const QString& call, QString& out) {
    calls << call;
    const QString answer = answers.empty() ? QString() : answers.front();
    if (!answers.empty()) answers.pop_front();
    if (answer.isEmpty()) return false;
    out = answer;
    return true;
  }
  bool ChooseNewModel(const QString&, QString& model) override { return Next("New", model); }
  bool ChooseOpenFile(QString& path) override { return Next("Open", path); }
  bool ChooseBackupFile(const QString& folder, QString& path) override {
    return Next("Backup " + folder, path);
  }
  bool ChooseSaveFile(QString& path) override { return Next("Save", path); }
};

// Answers each showing of the editor from a script (Cancel when it runs out).
class ScriptedEditor : public TEditorRunner {
 public:
  struct Step {
    int result;
    std::function<void(TData&)> change = [](TData&) {};
  };
  std::deque<Step> script;
  std::vector<int> positions;
  std::vector<QString> buttons;
  std::vector<bool> captionsGiven;

  int Edit(const TEditorSetup&, const std::array<QString, 5>* captions, TData& record) override {
    positions.push_back(record.Position);
    buttons.push_back(record.Buttons);
    captionsGiven.push_back(captions != nullptr);
    if (script.empty()) return 2;
    const Step step = script.front();
    script.pop_front();
    if (step.result == 1) step.change(record);
    return step.result;
  }
};

inline auto SetSerial(const QString& serial) {
  return [serial](TData& r) { r.Serial = serial; };
}

}  // namespace kvx::test
