#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include "app/forms/AboutForm.h"
#include "support/FileBytes.h"
#include "support/FormTest.h"
#include "support/MessageRecorder.h"
#include "support/NumberedLanguage.h"

using namespace kvx::test;

namespace {

TEST(AboutVersion, FourNumbersOfTheBuildsVersion) {
  QStringList parts = QStringLiteral(KVX_PROJECT_VERSION).split(u'.');
  while (parts.size() < 4) parts << QStringLiteral("0");
  EXPECT_EQ(GetFileVersionText(), parts.join(u'.'));
}

class AboutFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.RxDefPath = dir.filePath("Rx.def");
    WriteBytes(form.RxDefPath,
               "MKB\r\nBeta receiver\r\n1\r\n00\r\nT\r\nT\r\n#E\r\n"
               "MKA\r\nAlpha receiver\r\n2\r\n00\r\nT\r\nT\r\n2048\r\n#E\r\n"
               "MKC\r\nCharlie receiver\r\n8\r\n00\r\nT\r\nT\r\n#E\r\n");
  }
  QString RxText() { return Child<QTextEdit>(form, "RxEdit")->toPlainText(); }

  PopisType texts = NumberedLanguage();
  QTemporaryDir dir;
  MessageRecorder messages;
  TAboutForm form{texts};
};

TEST_F(AboutFormTest, ShowsTextsVersionAndModels) {
  form.show();
  ExpectTexts(form, TAboutForm::Texts(), texts);
  EXPECT_EQ(Child<QLabel>(form, "Label1")->text(), QStringLiteral("Korvenix"));
  EXPECT_EQ(Child<QLabel>(form, "NumberLabel")->text(), GetFileVersionText());
  EXPECT_EQ(RxText(), QStringLiteral("Beta receiver\nAlpha receiver\nCharlie receiver"));
  ASSERT_EQ(form.RxList.size(), 3u);
  EXPECT_EQ(form.RxList[2].Model, QStringLiteral("MKC"));
  EXPECT_EQ(form.RxList[2].ListIndex, 2);
  EXPECT_EQ(form.focusWidget(), Child<QPushButton>(form, "CloseButton"));
  // No addresses are configured: the links show nothing.
  EXPECT_EQ(Child<QLabel>(form, "WebLabel")->text(), QString());
  EXPECT_EQ(Child<QLabel>(form, "MailLabel")->text(), QString());
  form.WebLabelClick();
  form.MailLabelClick();
  EXPECT_TRUE(messages.Texts().isEmpty());
  ApplyShippedTexts(form, TAboutForm::Texts());
  QApplication::processEvents();  // the labels' new texts laid out
  SaveScreenshot(form, "about_box");
}

TEST_F(AboutFormTest, ReloadsEachTimeItShows) {
  form.show();
  form.hide();
  // One more empty line after the last end line is one more, empty, entry.
  WriteBytes(form.RxDefPath, "MKZ\r\nZulu\r\n#E\r\n\r\n");
  form.show();
  EXPECT_EQ(RxText(), QStringLiteral("Zulu\n"));
  EXPECT_EQ(form.RxList.size(), 2u);
}

// A list longer than the box opens at its first line, each time.
TEST_F(AboutFormTest, TheModelListOpensAtItsFirstLine) {
  QByteArray def;
  for (int i = 0; i < 40; ++i)
    def += "MK" + QByteArray::number(i) + "\r\nReceiver " + QByteArray::number(i) + "\r\n#E\r\n";
  WriteBytes(form.RxDefPath, def);
  auto* list = Child<QTextEdit>(form, "RxEdit");
  for (int show = 0; show < 2; ++show) {
    form.show();
    QApplication::processEvents();
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(list->verticalScrollBar()->value(), 0) << show;
    EXPECT_EQ(list->textCursor().position(), 0) << show;
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    form.hide();
  }
}

TEST_F(AboutFormTest, MissingDefinitionFileShowsTheMessageAndOpensAllTheSame) {
  form.show();
  form.hide();
  QFile::remove(form.RxDefPath);
  form.AboutVersionText = QStringLiteral("9.9.9.9");
  form.show();
  EXPECT_EQ(messages.Texts(), QStringList{"T80 - " + form.RxDefPath});
  EXPECT_EQ(messages.Messages()[0].icon, kvx::MsgIcon::Error);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(Child<QLabel>(form, "NumberLabel")->text(), QStringLiteral("9.9.9.9"));
  EXPECT_EQ(form.RxList.size(), 3u);
  EXPECT_EQ(RxText(), QStringLiteral("Beta receiver\nAlpha receiver\nCharlie receiver"));
}

TEST_F(AboutFormTest, EscapeEnterAndCloseEndTheBox) {
  for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
    form.show();
    QTest::keyClick(Child<QTextEdit>(form, "RxEdit"), static_cast<Qt::Key>(key));
    EXPECT_FALSE(form.isVisible()) << key;
    EXPECT_EQ(form.result(), QDialog::Rejected);
  }
  form.show();
  Child<QPushButton>(form, "CloseButton")->click();
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
