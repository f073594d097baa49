/*
 * Drives the monitor's dialogs and windows through their widgets: the message and event edit
 * dialogs, the pick window, the message windows that TMonitor opens on Prijem, and the alarm
 * sound's start-up of threads. Each fixture builds its form over a numbered language, so captions
 * and message boxes are compared as text numbers, and a MessageRecorder collects the messages the
 * form shows. Modal tests queue a WhenModal callback before Execute; the callback acts on the open
 * dialog and closes it with a button or key. Window tests use a WindowWorld whose TMonitor joins
 * the recording sound, fixed clock, recording page and scripted dialogs to real TMessageWindows
 * with a fixed work area.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "MonitorWorld.h"
#include "monitor/forms/AlarmMedia.h"
#include "monitor/forms/MessageWindows.h"
#include "monitor/forms/MonitorAddForm.h"
#include "monitor/forms/MonitorEditForm.h"
#include "monitor/forms/MonitorEventEditForm.h"
#include "monitor/forms/MonitorMessageForm.h"
#include "platform/Texts.h"
#include "support/FileBytes.h"
#include "support/FormTest.h"
#include "support/Metafiles.h"
#include "support/NumberedLanguage.h"
#include "support/TestPaths.h"

namespace {

using kvx::test::Child;
using kvx::test::WhenModal;
using monitor_test::Ev;
using monitor_test::Msg;

// --- The message dialog

class MonitorEditFormTest : public ::testing::Test {
 protected:
  // Clears any result left by an earlier close, so a test can tell whether OK or Cancel ran since
  // this show. Showing non-modally lets the test drive the widgets directly.
  void Show(const TMessageFields& fields) {
    form_.Fields = fields;
    form_.setResult(0);
    form_.show();
  }
  // Finds a child of the form by object name and widget type.
  template <class W>
  W* C(const char* name) {
    return Child<W>(form_, name);
  }

  // Declared before form_ because members are built in declaration order and form_ is built from
  // texts_. One test reassigns texts_ and shows again, and expects the next show to use the new
  // texts.
  PopisType texts_ = kvx::test::NumberedLanguage();
  // Collects the messages the form would show, so a refusal can be checked by its text number
  // without a modal box.
  kvx::test::MessageRecorder messages_;
  TMonitorEditForm form_{texts_};
};

// Three shows over the same fields. The item counts after the last show (9 sizes, 7 colours) prove
// that the lists are rebuilt on each show rather than appended to.
TEST_F(MonitorEditFormTest, TextsListsAndValuesOnEveryShow) {
  TMessageFields f;
  f.Text = "Door open";
  f.ColorType = 2;
  f.FontSize = 14;
  f.SoundKind = 6;
  f.SoundFile = "/snd/own.wav";
  for (int show = 0; show < 2; ++show) {
    Show(f);
    form_.hide();
  }
  Show(f);
  kvx::test::ExpectTexts(form_, TMonitorEditForm::Texts(), texts_);
  EXPECT_EQ(C<QComboBox>("SizeCombo")->count(), 9);
  EXPECT_EQ(C<QComboBox>("ColorCombo")->count(), 7);
  EXPECT_EQ(C<QComboBox>("SoundCombo")->itemText(5), "T265");
  EXPECT_EQ(C<QComboBox>("SoundCombo")->itemText(6), "T264");
  EXPECT_EQ(C<QLineEdit>("TextEdit")->text(), "Door open");
  EXPECT_EQ(C<QComboBox>("ColorCombo")->currentIndex(), 2);
  EXPECT_EQ(C<QComboBox>("SizeCombo")->currentText(), "14");
  // Play is enabled by SoundKind 6 with a file. The picture path stays off because these fields
  // leave the window option unticked.
  EXPECT_TRUE(C<QPushButton>("PlayButton")->isEnabled());
  EXPECT_FALSE(C<QLineEdit>("PictureEdit")->isEnabled());
  EXPECT_EQ(form_.focusWidget(), C<QLineEdit>("TextEdit"));
  // Shipped texts replace the numbered ones before a fresh show, so the screenshot has real
  // captions. processEvents lets the layout settle before the grab.
  texts_ = kvx::test::ShippedTexts();
  form_.hide();
  Show(f);
  QApplication::processEvents();
  kvx::test::SaveScreenshot(form_, "MonitorEditForm");
}

// The cases trace what the typed size becomes on OK: 40 is kept, 3 and the non-number "x" both
// give 8, and 500 gives 200.
TEST_F(MonitorEditFormTest, SizeTypedIsConvertedOnOk) {
  for (const auto& [typed, size] :
       std::vector<std::pair<QString, int>>{{"3", 8}, {"40", 40}, {"x", 8}, {"500", 200}}) {
    Show(TMessageFields{});
    C<QComboBox>("SizeCombo")->setEditText(typed);
    form_.OKButtonClick();
    EXPECT_EQ(form_.result(), kvx::IdOk);
    EXPECT_EQ(form_.Fields.FontSize, size) << typed.toStdString();
  }
}

// Ticking the window option checks Active and locks it. Unticking unlocks Active and puts back the
// value from the shown fields (false), not the true the user set before ticking.
TEST_F(MonitorEditFormTest, WindowTicksAndLocksActivationAndRestoresTheShownValue) {
  Show(TMessageFields{});
  auto* active = C<QCheckBox>("ActiveCheck");
  auto* window = C<QCheckBox>("WindowCheck");
  active->setChecked(true);
  window->click();
  EXPECT_TRUE(active->isChecked());
  EXPECT_FALSE(active->isEnabled());
  EXPECT_TRUE(C<QLineEdit>("PictureEdit")->isEnabled());
  window->click();
  EXPECT_FALSE(active->isChecked());  // the value shown, not the one the user set
  EXPECT_TRUE(active->isEnabled());
}

// Picking a built-in sound turns off the own-file controls but keeps the stored file name. An edit
// text that is not in the list ends as SoundKind 0.
TEST_F(MonitorEditFormTest, BuiltInSoundDisablesTheFileControlsAndKeepsTheName) {
  TMessageFields f;
  f.SoundKind = 6;
  f.SoundFile = "/snd/own.wav";
  Show(f);
  C<QComboBox>("SoundCombo")->setCurrentIndex(2);
  EXPECT_FALSE(C<QLineEdit>("SoundFileEdit")->isEnabled());
  EXPECT_FALSE(C<QPushButton>("OpenSoundButton")->isEnabled());
  C<QComboBox>("SoundCombo")->setEditText("not in the list");
  form_.OKButtonClick();
  EXPECT_EQ(form_.Fields.SoundKind, 0);
  EXPECT_EQ(form_.Fields.SoundFile, "/snd/own.wav");
}

// Escape cancels without writing the edited text back. Return, even from the size box, confirms.
TEST_F(MonitorEditFormTest, EscCancelsAndEnterConfirms) {
  Show(TMessageFields{});
  C<QLineEdit>("TextEdit")->setText("changed");
  QTest::keyClick(C<QLineEdit>("TextEdit"), Qt::Key_Escape);
  EXPECT_EQ(form_.result(), kvx::IdCancel);
  EXPECT_EQ(form_.Fields.Text, "");
  Show(TMessageFields{});
  C<QLineEdit>("TextEdit")->setText("changed");
  QTest::keyClick(C<QComboBox>("SizeCombo"), Qt::Key_Return);
  EXPECT_EQ(form_.result(), kvx::IdOk);
  EXPECT_EQ(form_.Fields.Text, "changed");
}

// A '#' in the text refuses OK: the result stays 0, the form stays open, message T294 is shown and
// focus returns to the text box. The same check guards each path coming from ChooseFile, which
// takes the place of the file dialog here. A refused picture path leaves the old one in place,
// while a refused sound path leaves the box empty.
TEST_F(MonitorEditFormTest, TextsTheFileCannotKeepAreRefusedInTheTextAndInAChosenPath) {
  Show(TMessageFields{});
  C<QLineEdit>("TextEdit")->setText("a#b");
  C<QComboBox>("SizeCombo")->setFocus();
  form_.OKButtonClick();
  EXPECT_EQ(form_.result(), 0);
  EXPECT_TRUE(form_.isVisible());
  EXPECT_EQ(messages_.Texts(), QStringList{"T294"});
  EXPECT_EQ(form_.focusWidget(), C<QLineEdit>("TextEdit"));

  messages_.Clear();
  C<QCheckBox>("WindowCheck")->click();
  C<QLineEdit>("PictureEdit")->setText("/pic/old.bmp");
  form_.ChooseFile = [](TMonitorEditForm::TFileKind, const QString&) { return QString("/pic/a#b.bmp"); };
  form_.OpenPictureButtonClick();
  EXPECT_EQ(C<QLineEdit>("PictureEdit")->text(), "/pic/old.bmp");
  EXPECT_EQ(messages_.Texts(), QStringList{"T294"});
  form_.ChooseFile = [](TMonitorEditForm::TFileKind, const QString&) { return QString("/pic/new.bmp"); };
  form_.OpenPictureButtonClick();
  EXPECT_EQ(C<QLineEdit>("PictureEdit")->text(), "/pic/new.bmp");

  // A sound whose path the file would keep with "?" in place of a letter.
  messages_.Clear();
  C<QComboBox>("SoundCombo")->setCurrentIndex(6);
  form_.ChooseFile = [](TMonitorEditForm::TFileKind, const QString&) {
    return QString::fromUtf8("/snd/se\u00F1al.wav");
  };
  form_.OpenSoundButtonClick();
  EXPECT_EQ(C<QLineEdit>("SoundFileEdit")->text(), "");
  EXPECT_EQ(messages_.Texts(), QStringList{"T294"});
}

// Execute works on its own copy of the fields. The caller's fields change only when OK closes the
// dialog.
TEST_F(MonitorEditFormTest, ExecuteWritesBackOnlyOnOk) {
  TMessageFields f;
  f.Text = "before";
  WhenModal([this](QWidget&) {
    C<QLineEdit>("TextEdit")->setText("after");
    C<QPushButton>("StornoButton")->click();
  });
  EXPECT_EQ(form_.Execute(f), kvx::IdCancel);
  EXPECT_EQ(f.Text, "before");
  WhenModal([this](QWidget&) {
    C<QLineEdit>("TextEdit")->setText("after");
    C<QPushButton>("OKButton")->click();
  });
  EXPECT_EQ(form_.Execute(f), kvx::IdOk);
  EXPECT_EQ(f.Text, "after");
}

// --- The event dialog

class MonitorEventEditFormTest : public ::testing::Test {
 protected:
  // AppDir points at the test data. The five captions label the user fields; Label1 is expected to
  // show the second caption.
  MonitorEventEditFormTest() {
    form_.Editor().AppDir = kvx::test::DataDir();
    form_.SetUserCaptions({"Number", "Name", "Flat", "Phone", "Note"});
  }
  template <class W>
  W* C(const char* name) {
    return Child<W>(form_, name);
  }

  PopisType texts_ = kvx::test::NumberedLanguage();
  kvx::test::MessageRecorder messages_;
  TMonitorEventEditForm form_{texts_};
};

// Code "A312345" with "A=1,B=0" opens as an input type: the button group is hidden and InputRadio1
// is checked. Clicking InputRadio3 turns the buttons into "A=1,B=1", and the user fields come back
// unchanged.
TEST_F(MonitorEventEditFormTest, InputTypeRoundTripThroughTheDialog) {
  TEvent event = Ev("A312345", "A=1,B=0");
  event.UserID = 7;
  event.User = {"Novak", "", "", ""};
  WhenModal([this](QWidget&) {
    kvx::test::ExpectTexts(form_, TMonitorEventEditForm::Texts(), texts_);
    EXPECT_EQ(C<QLineEdit>("EditID")->text(), "7");
    EXPECT_EQ(C<QLabel>("Label1")->text(), "Name");
    EXPECT_TRUE(C<QWidget>("BtnGroup")->isHidden());
    EXPECT_TRUE(C<QRadioButton>("InputRadio1")->isChecked());
    kvx::test::ApplyShippedTexts(form_, TMonitorEventEditForm::Texts());
    kvx::test::SaveScreenshot(form_, "MonitorEventEditForm_input");
    C<QRadioButton>("InputRadio3")->click();
    C<QPushButton>("OKButton")->click();
  });
  EXPECT_EQ(form_.Execute(event), kvx::IdOk);
  EXPECT_EQ(event.Code, "A312345");
  EXPECT_EQ(event.Buttons, "A=1,B=1");
  EXPECT_EQ(event.User[0], "Novak");
}

// Buttons "8" ticks BtnBox1. Ticking BtnBox4 as well gives 9, and in the second run ticking
// BtnBox2 on top of 8 gives 12, which is written "C". The typed "0a1b2" is upper-cased and ends as
// the seven characters "100A1B2". Cancel leaves the event as it was.
TEST_F(MonitorEventEditFormTest, ButtonTypeTicksGiveTheDigitAndCancelKeepsTheEvent) {
  TEvent event = Ev("1012345", "8");
  WhenModal([this](QWidget&) {
    EXPECT_EQ(C<QComboBox>("TypCombo")->currentText(), "Remote control 4 buttons");
    EXPECT_TRUE(C<QCheckBox>("BtnBox1")->isChecked());
    C<QCheckBox>("BtnBox4")->click();
    EXPECT_EQ(C<QComboBox>("BtnCombo")->currentText(), "9");
    C<QLineEdit>("KodEdit")->setText("0a1b2");
    form_.KodEditExit();
    EXPECT_EQ(C<QLineEdit>("KodEdit")->text(), "100A1B2");
    kvx::test::ApplyShippedTexts(form_, TMonitorEventEditForm::Texts());
    kvx::test::SaveScreenshot(form_, "MonitorEventEditForm_buttons");
    C<QPushButton>("StornoButton")->click();
  });
  EXPECT_EQ(form_.Execute(event), kvx::IdCancel);
  EXPECT_EQ(event.Code, "1012345");
  EXPECT_EQ(event.Buttons, "8");

  WhenModal([this](QWidget&) {
    C<QCheckBox>("BtnBox2")->click();
    QTest::keyClick(C<QLineEdit>("KodEdit"), Qt::Key_Return);
  });
  EXPECT_EQ(form_.Execute(event), kvx::IdOk);
  EXPECT_EQ(event.Buttons, "C");
}

// Leaving the box with the too-short "12" shows T138, puts back the last valid code and returns
// focus to the box even though OK had the focus.
TEST_F(MonitorEventEditFormTest, AnInvalidCodeIsRefusedWithTheFocusBackInTheBox) {
  TEvent event = Ev("x012345", "1");
  WhenModal([this](QWidget&) {
    C<QLineEdit>("KodEdit")->setText("12");
    C<QPushButton>("OKButton")->setFocus();
    form_.KodEditExit();
    EXPECT_EQ(messages_.Texts(), QStringList{"T138"});
    EXPECT_EQ(C<QLineEdit>("KodEdit")->text(), "x012345");
    EXPECT_EQ(form_.focusWidget(), C<QLineEdit>("KodEdit"));
    QTest::keyClick(C<QLineEdit>("KodEdit"), Qt::Key_Escape);
  });
  EXPECT_EQ(form_.Execute(event), kvx::IdCancel);
}

// --- The pick window

TEST(MonitorAddForm, TextsOkCancelAndBlink) {
  // The pick window is a child of main that does not keep the application running. OK emits Picked
  // and Closed and hides the window, while Storno emits only Closed. BlinkLabel flips the label's
  // underline on each call. After shipped texts replace the numbered ones, the window is at least
  // 273 by 81.
  PopisType texts = kvx::test::NumberedLanguage();
  QWidget main;
  main.setGeometry(100, 100, 800, 600);
  TMonitorAddForm form(texts, &main);
  QSignalSpy picked(&form, &TMonitorAddForm::Picked);
  QSignalSpy closed(&form, &TMonitorAddForm::Closed);
  form.show();
  kvx::test::ExpectTexts(form, TMonitorAddForm::Texts(), texts);
  EXPECT_TRUE(form.testAttribute(Qt::WA_QuitOnClose) == false);
  const bool before = form.LabelUnderlined();
  form.BlinkLabel();
  EXPECT_NE(form.LabelUnderlined(), before);
  texts = kvx::test::ShippedTexts();
  form.hide();
  form.show();
  EXPECT_GE(form.width(), 273);
  EXPECT_GE(form.height(), 81);
  kvx::test::SaveScreenshot(form, "MonitorAddForm");
  Child<QPushButton>(form, "OKButton")->click();
  EXPECT_EQ(picked.count(), 1);
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(form.isVisible());
  form.show();
  Child<QPushButton>(form, "StornoButton")->click();
  EXPECT_EQ(picked.count(), 1);
  EXPECT_EQ(closed.count(), 2);
}

// --- Message windows

struct WindowWorld {
  // A fixed work area makes window placement independent of the screen the tests run on.
  WindowWorld() { windows.FixedWorkArea = QSize(1024, 768); }
  PopisType texts = kvx::test::NumberedLanguage();
  // The font function makes every window use the "Sans" family.
  TMessageWindows windows{nullptr, [] { return QStringLiteral("Sans"); }};
  monitor_test::RecordingSound sound;
  monitor_test::FixedClock clock;
  monitor_test::RecordingPage page;
  monitor_test::ScriptedDialogs dialogs;
  // Declared after every member it is built from, since members are built in declaration order.
  TMonitor monitor{texts, windows, sound, clock, page, dialogs};

  // Every message activates on event x012345 with buttons "1", so one Prijem with that event opens
  // them all. Number is the message's 1-based position.
  void Add(const QString& text, int scheme, bool blink, const QString& picture = {}) {
    TMonitorData m = Msg(text, {Ev("x012345", "1")});
    m.ColorType = scheme;
    m.Blink = blink;
    m.ShowWindow = true;
    m.FontSize = 12;
    m.PictureFile = picture;
    m.Number = static_cast<int>(monitor.Messages.size()) + 1;
    monitor.Messages.push_back(m);
  }
};

// The first window sits at 10,10 and each next one sits one pixel right of the frame before it.
// Window 0 uses scheme 1 with blink: red background, then black on red once BlikniOkna runs in the
// blink phase.
TEST(MessageWindows, OpenInTheirSlotsWithTheirSchemesAndBlink) {
  WindowWorld w;
  w.Add("Door open", 1, true);
  w.Add("Window broken", 2, false);
  w.Add("Fire in the kitchen", 6, true);
  w.monitor.Prijem("x012345", "1");
  ASSERT_EQ(w.windows.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    TMonitorMessageForm* f = w.windows.Window(i);
    ASSERT_NE(f, nullptr);
    // Side by side, each right after the frame of the one before.
    EXPECT_EQ(f->pos(),
              i == 0 ? QPoint(10, 10) : w.windows.Window(i - 1)->frameGeometry().topRight() + QPoint(1, 0));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("T232 %1").arg(i + 1));
    EXPECT_FALSE(f->testAttribute(Qt::WA_QuitOnClose));
    kvx::test::SaveScreenshot(*f, QStringLiteral("MonitorMessageForm_%1").arg(i + 1));
  }
  EXPECT_EQ(w.windows.Window(0)->Style().BackColor, QColor(255, 0, 0));
  w.monitor.BlinkPhase = true;
  w.monitor.BlikniOkna();
  EXPECT_EQ(w.windows.Window(0)->Style().BackColor, QColor(0, 0, 0));
  EXPECT_EQ(w.windows.Window(0)->Style().TextColor, QColor(255, 0, 0));
  EXPECT_EQ(w.windows.Window(1)->Style().BackColor, QColor(0, 0, 255));
  EXPECT_EQ(w.windows.Window(2)->Style().BackColor, QColor(255, 255, 255));
  kvx::test::SaveScreenshot(*w.windows.Window(0), "MonitorMessageForm_1_blink");
}

// Windows with a large picture are larger than the steps of 200 and 150 pixels: each takes the room
// beside or below the ones before, and none covers another, over two rows.
TEST(MessageWindows, WindowsWithLargePicturesDoNotCoverEachOther) {
  // With a 1000-pixel work area and 300 by 180 pictures, three windows fit in a row. The fourth
  // starts again at x 10, below the first.
  WindowWorld w;
  w.windows.FixedWorkArea = QSize(1000, 768);
  QTemporaryDir dir;
  QImage picture(300, 180, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  const QString path = dir.filePath("large.bmp");
  ASSERT_TRUE(picture.save(path));
  for (int i = 0; i < 5; ++i) w.Add(QStringLiteral("Alarm %1").arg(i + 1), 1, false, path);
  w.monitor.Prijem("x012345", "1");
  ASSERT_EQ(w.windows.Count(), 5);
  std::vector<QRect> frames;
  for (int i = 0; i < 5; ++i) frames.push_back(w.windows.Window(i)->frameGeometry());
  ASSERT_GT(frames[0].width(), 200);
  EXPECT_EQ(frames[0].topLeft(), QPoint(10, 10));
  for (int i = 0; i < 5; ++i)
    for (int j = i + 1; j < 5; ++j)
      EXPECT_FALSE(frames[i].intersects(frames[j])) << i + 1 << " and " << j + 1;
  // Three fit in a row of 1000 pixels; the next row starts below them.
  EXPECT_EQ(frames[3].left(), 10);
  EXPECT_GT(frames[3].top(), frames[0].bottom());
}

// One letter and 400 wide letters test the lower and the upper size limits.
TEST(MessageWindows, SizeStaysWithinItsLimits) {
  for (const QString& text : {QString("A"), QString(400, u'W')}) {
    TMonitorMessageForm f;
    TMessageWindowLook look;
    look.Text = text;
    look.Style = SchemeStyle(4);
    look.Style.FontSize = 16;
    f.Setup(look, "Sans", QImage());
    EXPECT_GE(f.width(), TMonitorMessageForm::kMinWidth);
    EXPECT_LE(f.width(), TMonitorMessageForm::kMaxWidth);
    EXPECT_GE(f.height(), TMonitorMessageForm::kMinHeight);
    EXPECT_LE(f.height(), TMonitorMessageForm::kMaxHeight);
  }
}

// The label is expected to be as wide as the contents rect after the first show and after every
// later repaint.
TEST(MessageWindows, EveryPaintingMakesTheTextAsWideAsTheWindow) {
  TMonitorMessageForm f;
  TMessageWindowLook look;
  look.Text = "Gate open";
  look.Style = SchemeStyle(4);
  f.Setup(look, "Sans", QImage());
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  auto* label = Child<QLabel>(f, "TextLabel");
  ASSERT_EQ(label->width(), f.contentsRect().width());
  // Whatever narrowed the text since, the next painting widens it again.
  label->resize(40, label->height());
  f.repaint();
  EXPECT_EQ(label->width(), f.contentsRect().width());
}

// Closing only hides the window: the QPointer stays valid, the message stays active with order 1,
// and blinking still recolours it. DeactivateAll deletes the window, which the QPointer then
// reports as null.
TEST(MessageWindows, CloseBoxHidesTheWindowAndTheMessageStaysActive) {
  WindowWorld w;
  w.Add("Door open", 1, true);
  w.monitor.Prijem("x012345", "1");
  QPointer<TMonitorMessageForm> f = w.windows.Window(0);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->close());
  EXPECT_TRUE(f);
  EXPECT_TRUE(f->isHidden());
  EXPECT_EQ(w.monitor.Messages[0].ActiveOrder, 1);
  w.monitor.BlinkPhase = true;
  w.monitor.BlikniOkna();
  EXPECT_EQ(f->Style().BackColor, QColor(0, 0, 0));  // still blinked while hidden
  w.monitor.DeactivateAll();
  EXPECT_FALSE(f);
  EXPECT_EQ(w.windows.Count(), 0);
}

TEST(MessageWindows, APictureThatCannotBeDecodedLeavesTheDefaultOne) {
  QTemporaryDir dir;
  // Writes bytes to a file in the temporary dir and returns its path.
  const auto write = [&dir](const char* name, const QByteArray& bytes) {
    kvx::test::WriteBytes(dir.filePath(name), bytes);
    return dir.filePath(name);
  };
  QImage good(40, 30, QImage::Format_RGB32);
  good.fill(Qt::green);
  ASSERT_TRUE(good.save(dir.filePath("good.bmp")));
  // 70 bytes whose header claims 4096 x 4096 pixels of 24 bits: the rows are not there.
  QByteArray header(70, '\0');
  // Each row gives a byte offset, a value and a size in bytes. The loop below stores the value low
  // byte first.
  const quint32 fields[][3] = {{2, 70, 4},    {10, 54, 4}, {14, 40, 4}, {18, 4096, 4},
                               {22, 4096, 4}, {26, 1, 2},  {28, 24, 2}};
  header[0] = 'B';
  header[1] = 'M';
  for (const auto& [at, value, size] : fields)
    for (quint32 i = 0; i < size; ++i) header[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
  // Test metafiles, each drawing a red rectangle and a blue circle.
  const QByteArray emf = kvx::test::RedAndBlueEmf();
  const QByteArray wmf = kvx::test::RedAndBlueWmf();
  // Each case pairs a picture file with the pixmap size shown for it. A file that cannot be
  // decoded, is missing or is cut short leaves the default 125 by 41 picture. A whole metafile is
  // drawn at 120 by 60.
  const struct Case {
    const char* text;
    QString picture;
    QSize shown;
  } cases[] = {
      {"Bad", write("bad.jpg", "\xFF\xD8\xFF\xE0 this is not a picture"), {125, 41}},
      {"Good", dir.filePath("good.bmp"), {40, 30}},
      {"Missing", dir.filePath("missing.jpg"), {125, 41}},
      {"Cut", write("cut.bmp", header), {125, 41}},
      {"Enhanced metafile", write("shapes.emf", emf), {120, 60}},
      {"Metafile", write("shapes.wmf", wmf), {120, 60}},
      {"Cut enhanced metafile", write("cut.emf", emf.left(emf.size() - 30)), {125, 41}},
      {"Cut metafile", write("cut.wmf", wmf.left(wmf.size() - 10)), {125, 41}},
  };
  WindowWorld w;
  for (const Case& c : cases) w.Add(c.text, 0, false, c.picture);
  w.monitor.Prijem("x012345", "1");
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    const Case& c = cases[i];
    ASSERT_NE(w.windows.Window(i), nullptr) << c.text;
    const QLabel* image = Child<QLabel>(*w.windows.Window(i), "Image1");
    EXPECT_EQ(image->pixmap().size(), c.shown) << c.text;
  }
  // The metafiles' shapes in their colours, as the window shows them.
  for (int i : {4, 5}) {
    // Samples the centres of the drawn shapes to check that the metafiles were rendered, not just
    // sized.
    const QImage shown = Child<QLabel>(*w.windows.Window(i), "Image1")->pixmap().toImage();
    EXPECT_EQ(shown.pixelColor(kvx::test::kRedRectangle.center()), QColor(Qt::red)) << cases[i].text;
    EXPECT_EQ(shown.pixelColor(kvx::test::kBlueCircle.center()), QColor(Qt::blue)) << cases[i].text;
  }
  // A picture that fails to load does not stop the message from activating.
  EXPECT_EQ(w.monitor.ActiveCount, static_cast<int>(std::size(cases)));
}

// The text keeps the height it needs; a picture larger than the room below
// it is scaled down there, its proportions kept, and never over the text.
TEST(MessageWindows, APictureLargerThanItsRoomIsScaledBelowTheWholeText) {
  // One case per size: a picture that fits, a large one, a very wide one, a very tall one, one
  // under two lines of text, and one under a text too long for the largest window.
  QTemporaryDir dir;
  struct Case {
    const char* name;
    QSize picture;
    int fontSize;
    QString text;
    bool room = true;  // false: the text takes the whole window
  };
  const Case cases[] = {
      {"fits", {125, 41}, 12, "Gate open"},
      {"300x190", {300, 190}, 12, "Gate open"},
      {"1200x800", {1200, 800}, 12, "Gate open"},
      {"wide", {1500, 60}, 12, "Gate open"},
      {"tall", {40, 900}, 12, "Gate open"},
      {"two-lines", {1200, 800}, 16, "The gate of the north yard is open " + QString(20, u'W')},
      {"no-room", {1200, 800}, 24, QStringLiteral("Fire in the hall ").repeated(20), false},
  };
  WindowWorld w;
  for (const Case& c : cases) {
    QImage picture(c.picture, QImage::Format_RGB32);
    picture.fill(QColor(0, 160, 0));
    const QString path = dir.filePath(QLatin1String(c.name) + ".bmp");
    ASSERT_TRUE(picture.save(path)) << c.name;
    w.Add(c.text, 4, false, path);
    // Add fixes the font at 12, so the case's size is set afterwards.
    w.monitor.Messages.back().FontSize = c.fontSize;
  }
  w.monitor.Prijem("x012345", "1");
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    const Case& c = cases[i];
    TMonitorMessageForm* f = w.windows.Window(i);
    ASSERT_NE(f, nullptr) << c.name;
    const QLabel* label = Child<QLabel>(*f, "TextLabel");
    const QLabel* image = Child<QLabel>(*f, "Image1");
    EXPECT_EQ(label->width(), f->contentsRect().width()) << c.name;
    EXPECT_LE(f->width(), TMonitorMessageForm::kMaxWidth) << c.name;
    EXPECT_LE(f->height(), TMonitorMessageForm::kMaxHeight) << c.name;
    kvx::test::SaveScreenshot(*f, QStringLiteral("MonitorMessageForm_picture_%1").arg(c.name));
    // An ASSERT, because the checks below assume the picture is visible.
    ASSERT_EQ(image->isVisibleTo(f), c.room) << c.name;
    // A text longer than the largest window fills it, and there is no room left.
    if (!c.room) continue;
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << c.name;
    EXPECT_FALSE(image->geometry().intersects(label->geometry())) << c.name;
    EXPECT_TRUE(f->contentsRect().contains(image->geometry())) << c.name;
    const QSize shown = image->pixmap().size();
    EXPECT_EQ(shown, image->size()) << c.name;
    EXPECT_LE(shown.width(), c.picture.width()) << c.name;
    // Proportions kept to a pixel.
    EXPECT_LE(std::abs(shown.width() * c.picture.height() - shown.height() * c.picture.width()),
              std::max(c.picture.width(), c.picture.height()))
        << c.name;
    if (QLatin1String(c.name) == "fits") {
      EXPECT_EQ(shown, c.picture);
    }
  }
}

// Closing main must end exec with 0 and fire lastWindowClosed once while a message window is still
// open. The 5-second timer exits with 1 if the open message window keeps the loop running.
TEST(MessageWindows, TheProgramEndsWithTheMainWindowWhileMessageWindowsAreOpen) {
  WindowWorld w;
  QWidget main;
  main.show();
  w.Add("Door open", 1, false);
  w.monitor.Prijem("x012345", "1");
  ASSERT_TRUE(w.windows.Window(0)->isVisible());
  QSignalSpy last(qApp, &QGuiApplication::lastWindowClosed);
  QTimer::singleShot(0, &main, &QWidget::close);
  QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_EQ(last.count(), 1);
}

// --- The alarm sound

// The threads of this process.
int Threads() {
  // Counts the entries under /proc/self/task, so it works only on Linux.
  return static_cast<int>(
      QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// A start makes no sound threads: the first sound makes the worker and its
// device.
TEST(AlarmOutputs, TheWorkerAndItsDeviceComeWithTheFirstSound) {
  // The device is set to "null" so that no real audio device is opened. The saved value is put
  // back after the block.
  const QByteArray saved = qgetenv("KVX_ALSA_DEVICE");
  qputenv("KVX_ALSA_DEVICE", "null");
  {
    // The inner block destroys sound, and with it any worker, before the environment is restored.
    const int before = Threads();
    kvx::TAlarmOutputs sound;
    sound.SetSound(1, QString());
    EXPECT_EQ(Threads(), before) << "silent before Start";
    sound.Start(kvx::test::DataDir(), false, true);
    sound.SetOutputs(true, false);
    sound.Silence();
    // SetSound(0) makes no thread. Only SetSound(1) after Start creates the worker.
    sound.SetSound(0, QString());
    EXPECT_EQ(Threads(), before);
    sound.SetSound(1, QString());
    EXPECT_GT(Threads(), before);
    sound.Silence();
  }
  if (saved.isNull())
    qunsetenv("KVX_ALSA_DEVICE");
  else
    qputenv("KVX_ALSA_DEVICE", saved);
}

}  // namespace
