#include <gtest/gtest.h>

#include <thread>

#include "platform/MessageBox.h"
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
