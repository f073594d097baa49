#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QStringList>

#include "app/forms/LinkController.h"
#include "app/forms/Program.h"
#include "platform/Texts.h"
#include "support/FormTest.h"
#include "support/ProgramFolder.h"

namespace {

// The program started without the start panel, its main window shown offscreen.
class ProgramStart : public kvx::test::ProgramFolder {
 public:
  ProgramStart() {
    WriteSettings({"[Setup]", "Welcome=0"});
    program = std::make_unique<TProgram>(dir.path(), QStringList());
    program->MainForm.show();
    QCoreApplication::processEvents();
  }
  ~ProgramStart() {
    program->MainForm.close();
    program.reset();
  }

  // The classes of the dialogs made so far.
  QStringList Dialogs() const {
    QStringList made;
    for (const QDialog* d : program->MainForm.findChildren<QDialog*>())
      made << QString::fromLatin1(d->metaObject()->className());
    return made;
  }

  std::unique_ptr<TProgram> program;
};

// A start without the start panel makes no dialog; each is made at its
// first use and comes up in the program's language as before.
TEST(ProgramStart, DialogsAreMadeAtTheirFirstUse) {
  ProgramStart start;
  EXPECT_TRUE(start.Dialogs().isEmpty()) << start.Dialogs().join(u' ').toStdString();

  const PopisType& texts = start.program->MainForm.Workspace().LanguageTable;
  const struct {
    const char* dialog;
    int caption;
    int (TLinkController::*run)(const QString&, QString&);
  } uses[] = {{"TLoginForm", kvx::txt::kLoginCaption, &TLinkController::RunLoginForm},
              {"TChangePassForm", kvx::txt::kPassChangeCaption, &TLinkController::RunChangePassForm}};
  for (const auto& use : uses) {
    QString shown, title;
    kvx::test::WhenModal<QDialog>([&](QDialog& d) {
      shown = QString::fromLatin1(d.metaObject()->className());
      title = d.windowTitle();
      d.reject();
    });
    QString password = QStringLiteral("secret");
    (start.program->MainForm.Link().*use.run)(QStringLiteral("MK1TRA-S"), password);
    EXPECT_EQ(shown, QLatin1String(use.dialog));
    EXPECT_FALSE(texts[use.caption].isEmpty()) << use.dialog;
    EXPECT_EQ(title, texts[use.caption]) << use.dialog;
    EXPECT_TRUE(start.Dialogs().contains(QLatin1String(use.dialog)));
  }
  auto& progress =
      dynamic_cast<QDialog&>(start.program->MainForm.Link().CommForm(QStringLiteral("Download")));
  progress.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(progress.windowTitle(), texts[kvx::txt::kMenuComm]);
  progress.close();
  EXPECT_TRUE(start.Dialogs().contains(QStringLiteral("TCommForm")));
}

}  // namespace
