/*
 * Checks how TDataFileDialogs sets up its file dialogs and the New dialog, without showing any of
 * them. NotingDialogs overrides the two Run hooks: it records the dialog's filters, suffix,
 * folder, mode and proposed file, then answers with a queued path. An empty answer acts as a
 * cancel. The test also follows LastFolder across calls.
 */
#include <gtest/gtest.h>

#include <QFileDialog>

#include "app/forms/DataFileDialogs.h"
#include "app/forms/NewForm.h"
#include "support/FormTest.h"
#include "support/NumberedLanguage.h"

namespace {

// Notes how each dialog was set up and answers with a path.
class NotingDialogs : public TDataFileDialogs {
 public:
  using TDataFileDialogs::TDataFileDialogs;
  QString answer;
  QStringList filters;
  QString suffix, folder, proposed;
  QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
  QString rxDefPath;

 protected:
  // Returns false for an empty answer, as a cancelled dialog does. `proposed` is the first
  // preselected file, if there is one.
  bool Run(QFileDialog& dialog, QString& path) override {
    filters = dialog.nameFilters();
    suffix = dialog.defaultSuffix();
    folder = dialog.directory().absolutePath();
    mode = dialog.acceptMode();
    proposed = dialog.selectedFiles().value(0);
    path = answer;
    return !answer.isEmpty();
  }
  // Records the definition path the New dialog was given and picks a model without showing the
  // form.
  bool Run(TNewForm& form) override {
    rxDefPath = form.RxDefPath;
    form.ChosenModel = "MK4STD";
    return true;
  }
};

TEST(DataFileDialogs, FiltersSuffixAndFolders) {
  const PopisType texts = kvx::test::NumberedLanguage();
  TLazyWindow<TNewForm> newForm([&] { return std::make_unique<TNewForm>(texts); });
  NotingDialogs d(newForm, nullptr);
  const QString data = kvx::test::DataDir();
  const QString fixtures = kvx::test::FixtureDir();

  d.answer = data + "/a.kvt";
  QString path;
  ASSERT_TRUE(d.ChooseOpenFile(path));
  EXPECT_EQ(path, data + "/a.kvt");
  EXPECT_EQ(d.filters, (QStringList{"Varnel files (*.kvt)", "All files (*)"}));
  EXPECT_EQ(d.mode, QFileDialog::AcceptOpen);
  // Choosing a file to open moves LastFolder to that file's folder.
  EXPECT_EQ(d.LastFolder, data);

  // The backup dialog starts in its folder and leaves the last one alone.
  d.answer = fixtures + "/b.kvt";
  ASSERT_TRUE(d.ChooseBackupFile(fixtures, path));
  EXPECT_EQ(d.folder, fixtures);
  EXPECT_EQ(d.LastFolder, data);

  d.answer.clear();
  path.clear();
  // A cancelled save with no proposed path still opens in LastFolder (`data`), with "kvt" as its
  // default suffix.
  EXPECT_FALSE(d.ChooseSaveFile(path));
  EXPECT_EQ(d.folder, data);
  EXPECT_EQ(d.suffix, "kvt");
  EXPECT_EQ(d.mode, QFileDialog::AcceptSave);

  path = fixtures + "/proposed.kvt";
  d.answer = fixtures + "/c.kvt";
  // A proposed path is preselected, and the chosen file's folder becomes LastFolder.
  ASSERT_TRUE(d.ChooseSaveFile(path));
  EXPECT_EQ(d.proposed, fixtures + "/proposed.kvt");
  EXPECT_EQ(path, fixtures + "/c.kvt");
  EXPECT_EQ(d.LastFolder, fixtures);

  QString model;
  ASSERT_TRUE(d.ChooseNewModel(data + "/Rx.def", model));
  EXPECT_EQ(model, "MK4STD");
  EXPECT_EQ(d.rxDefPath, data + "/Rx.def");
}

}  // namespace
