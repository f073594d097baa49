/*
 * Drives the model-choosing form shown offscreen: each test points it at a model definition file,
 * shows it, works its combo box and buttons, then checks the dialog result, the chosen model and
 * any recorded message.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include "app/forms/NewForm.h"
#include "support/FormTest.h"
#include "support/MessageRecorder.h"
#include "support/NumberedLanguage.h"

namespace {

using kvx::test::Child;

class NewFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path must be set before show(), since showing is what fills the combo; the missing-file
    // test hides and shows again to reload it.
    form_.RxDefPath = kvx::test::DataDir() + "/Rx.def";
    form_.show();
  }
  QComboBox* Combo() { return Child<QComboBox>(form_, "ComboRxTyp"); }

  // Declared before form_ on purpose: members are built in declaration order, and the form takes
  // this table in its constructor.
  PopisType texts_ = kvx::test::NumberedLanguage();
  TNewForm form_{texts_};
  kvx::test::MessageRecorder messages_;
};

TEST_F(NewFormTest, ListsTheModelsWithTheFirstChosen) {
  kvx::test::ExpectTexts(form_, TNewForm::Texts(), texts_);
  // ASSERT rather than EXPECT, so an empty list stops the test before the index and click checks.
  ASSERT_EQ(Combo()->count(), int(form_.Models.size()));
  EXPECT_GE(Combo()->count(), 11);
  EXPECT_EQ(Combo()->currentIndex(), 0);
  Child<QPushButton>(form_, "OKButton")->click();
  EXPECT_EQ(form_.result(), kvx::IdOk);
  EXPECT_EQ(form_.ChosenModel, "MK1TRA-S");
}

TEST_F(NewFormTest, ATypedNameChoosesItsModel) {
  // The whole line as the combo lists it, description included; only the leading model name ends
  // up in ChosenModel.
  Combo()->setEditText("MK4RELE 4 relays, own time each");
  Child<QPushButton>(form_, "OKButton")->click();
  EXPECT_EQ(form_.result(), kvx::IdOk);
  EXPECT_EQ(form_.ChosenModel, "MK4RELE");
}

TEST_F(NewFormTest, AnUnknownNameIsRefusedWithText99) {
  Combo()->setEditText("no such model");
  Child<QPushButton>(form_, "OKButton")->click();
  EXPECT_EQ(messages_.Texts(), QStringList{"T99"});
  EXPECT_TRUE(form_.isVisible());
  EXPECT_TRUE(form_.ChosenModel.isEmpty());
  // Focus goes back to the combo so the user can retype at once.
  EXPECT_EQ(form_.focusWidget(), Combo());
  // The screenshot is taken with the shipped wording in place of the numbered test texts.
  kvx::test::ApplyShippedTexts(form_, TNewForm::Texts());
  kvx::test::SaveScreenshot(form_, "NewForm");
}

TEST_F(NewFormTest, CancelClosesWithTwo) {
  Child<QPushButton>(form_, "CancelButton")->click();
  EXPECT_EQ(form_.result(), kvx::IdCancel);
  EXPECT_TRUE(form_.ChosenModel.isEmpty());
}

TEST_F(NewFormTest, AMissingFileIsReportedWithItsPath) {
  // Hidden first, because only showing reads the file again.
  form_.hide();
  form_.RxDefPath = "/nonexistent/Rx.def";
  form_.show();
  EXPECT_EQ(messages_.Texts(), QStringList{"T80 - /nonexistent/Rx.def"});
  EXPECT_EQ(Combo()->count(), 0);
  // With nothing listed, OK must leave the form open.
  Child<QPushButton>(form_, "OKButton")->click();
  EXPECT_TRUE(form_.isVisible());
}

}  // namespace
