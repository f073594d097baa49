#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <thread>

#include "platform/MessageBox.h"
#include "platform/forms/QtMessageBox.h"
#include "support/MessageRecorder.h"

using namespace kvx;

TEST(MessageBox, RecorderCapturesAndAnswersFromAnyThread) {
  test::MessageRecorder rec;
  rec.Answer(IdNo);
  EXPECT_EQ(ShowMessage("Varnel", "Save?", MsgIcon::Question, MsgButtons::YesNoCancel), IdNo);
  int answer = 0;
  std::thread([&] { answer = ShowMessage("Varnel", "again", MsgIcon::Question, MsgButtons::YesNo); }).join();
  EXPECT_EQ(answer, IdYes);
  ShowError("boom");
  ShowError("Cannot open", "Rx.def");
  ASSERT_EQ(rec.Messages().size(), 4);
  EXPECT_EQ(rec.Messages()[3].caption, "Varnel");
  EXPECT_EQ(rec.Messages()[3].icon, MsgIcon::Error);
  EXPECT_EQ(rec.Texts(), (QStringList{"Save?", "again", "boom", "Cannot open - Rx.def"}));
}

TEST(MessageBox, TheDefaultButtonIsTheFirstUnlessNamedAndAnswersUnscriptedBoxes) {
  const struct {
    MsgButtons buttons;
    std::optional<MsgResult> named;
    MsgResult expected;
  } cases[] = {
      {MsgButtons::Ok, std::nullopt, IdOk},
      {MsgButtons::YesNo, std::nullopt, IdYes},
      {MsgButtons::YesNo, IdNo, IdNo},
      {MsgButtons::YesNoCancel, IdCancel, IdCancel},
      {MsgButtons::RetryCancel, std::nullopt, IdRetry},
      {MsgButtons::AbortRetryIgnore, IdIgnore, IdIgnore},
      // A button the box does not have cannot be its default.
      {MsgButtons::YesNo, IdOk, IdYes},
  };
  for (const auto& c : cases) {
    test::MessageRecorder rec;
    EXPECT_EQ(ShowMessage("Varnel", "?", MsgIcon::Question, c.buttons, c.named), c.expected);
    ASSERT_EQ(rec.Messages().size(), 1);
    EXPECT_EQ(rec.Messages()[0].defaultButton, c.expected);
  }
  // Without any handler the default answers too.
  const MessageHandler previous = SetMessageHandler({});
  EXPECT_EQ(ShowMessage("Varnel", "unattended", MsgIcon::Question, MsgButtons::YesNo, IdNo), IdNo);
  SetMessageHandler(previous);
}

// The windowed program's box: Enter presses the default button, Escape the
// box's way out.
TEST(MessageBox, TheWindowedBoxTakesEnterAsTheDefaultButton) {
  const MessageHandler previous = SetMessageHandler({});
  InstallQtMessageHandler();
  const struct {
    MsgButtons buttons;
    std::optional<MsgResult> named;
    Qt::Key key;
    int answer;
  } cases[] = {
      {MsgButtons::YesNo, IdNo, Qt::Key_Return, IdNo},
      {MsgButtons::YesNo, std::nullopt, Qt::Key_Return, IdYes},
      {MsgButtons::YesNoCancel, std::nullopt, Qt::Key_Enter, IdYes},
      {MsgButtons::YesNo, IdNo, Qt::Key_Escape, IdNo},
      {MsgButtons::YesNoCancel, std::nullopt, Qt::Key_Escape, IdCancel},
  };
  for (const auto& c : cases) {
    QString shown;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      shown = box->text();
      QTest::keyClick(box, c.key);
      // Never leave the test hanging on a box the key did not close.
      if (box->isVisible()) box->done(0);
    });
    EXPECT_EQ(ShowMessage("Varnel", "Import?", MsgIcon::Question, c.buttons, c.named), c.answer)
        << static_cast<int>(c.buttons) << " key " << c.key;
    EXPECT_EQ(shown, "Import?");
  }
  SetMessageHandler(previous);
}
