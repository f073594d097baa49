#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <deque>

#include "receiver/FileCommands.h"

namespace kvx::test {

// Answers the file commands' choosers from a script and notes each call ("New", "Open", "Backup <folder>",
// "Save <proposed path>"): an empty answer, or none left, cancels.
class ScriptedFileDialogs : public TFileDialogs {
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

}  // namespace kvx::test
