/*
 * Tests the communication settings dialog, both on its own and through TKomunikace::Nastav. The
 * fixture fills the dialog's public fields the way Nastav does and shows it without a modal loop,
 * so tests can read labels, combo texts and visibility and press OK directly. Parameterised cases
 * cover the OK checks: their order, which message each gives, and where the focus lands. The last
 * test runs Nastav modally and answers the dialog from zero-delay timers. It then checks which of
 * the link's settings are kept after OK or Cancel.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "LinkWorld.h"
#include "link/forms/CommSetupForm.h"
#include "platform/Texts.h"

using namespace kvx::test;
namespace txt = kvx::txt;

namespace {

// The dialog as TKomunikace::Nastav fills it, shown (not modally) for the test.
class CommSetupFormTest : public testing::Test {
 protected:
  // The link is set up first so that InitForm can fill the dialog's texts. The dialog's fields are
  // then copied from the link, and the dialog is shown last, because the combos and visibility are
  // filled from these fields when the dialog is shown.
  void SetUp() override {
    link.ConnectionType = 0;
    link.ComNumber = 3;
    link.ComSpeed = 19200;
    link.IPAddress = QStringLiteral("192.168.1.1");
    link.IPPort = QStringLiteral("10001");
    link.InitForm(form);
    // Three ports, so a ComNumber of 3 matches "COM 3", 12 matches "COM 12", and a number outside
    // the list matches nothing.
    form.SetPortList({QStringLiteral("COM 1"), QStringLiteral("COM 3"), QStringLiteral("COM 12")});
    form.ConnectionType = link.ConnectionType;
    form.ComNumber = link.ComNumber;
    form.ComSpeed = link.ComSpeed;
    // DumpRead is set to true here so the tests can show that the hidden box still comes up
    // unticked.
    form.DumpRead = true;
    form.IPAddress = link.IPAddress;
    form.IPPort = link.IPPort;
    form.show();
  }
  // Returns a reference into UsTable, so the expected texts come from the same table the link was
  // built with.
  const QString& Text(int n) const { return UsTable()[n]; }

  TKomunikace link{UsTable()};
  TCommSetupForm form;
  MessageRecorder messages;
};

TEST_F(CommSetupFormTest, ShowsTheSettingsWithTheLanguagesTexts) {
  EXPECT_EQ(form.windowTitle(), Text(40));
  EXPECT_EQ(form.findChild<QLabel*>("NumLabel")->text(), Text(41));
  EXPECT_EQ(form.findChild<QLabel*>("SpeedLabel")->text(), Text(42));
  EXPECT_EQ(form.findChild<QGroupBox*>("ConnTypeRadio")->title(), Text(147));
  EXPECT_EQ(form.findChild<QLabel*>("IPAddressLabel")->text(), Text(148));
  EXPECT_EQ(form.findChild<QLabel*>("IPPortLabel")->text(), Text(149));
  EXPECT_EQ(form.ComboPortNum()->currentText(), QStringLiteral("COM 3"));
  EXPECT_EQ(form.ComboPortSpeed()->currentText(), QStringLiteral("19200"));
  // Seven speeds are offered; 19200 is one of them and is selected.
  EXPECT_EQ(form.ComboPortSpeed()->count(), 7);
  // The dump box stays unticked and hidden even though DumpRead was set to true in SetUp.
  EXPECT_FALSE(form.DumpReadBox()->isChecked());
  EXPECT_FALSE(form.DumpReadBox()->isVisible());
  EXPECT_TRUE(form.ComboPortNum()->isVisible());
  EXPECT_FALSE(form.IPAddressEdit()->isVisible());
  // Index 1 is the TCP type: the serial controls and their label are hidden, and the address and
  // port edits are shown.
  form.SetConnTypeIndex(1);
  EXPECT_FALSE(form.ComboPortNum()->isVisible());
  EXPECT_FALSE(form.findChild<QWidget*>(QStringLiteral("Label1"))->isVisible());
  EXPECT_TRUE(form.IPAddressEdit()->isVisible());
  EXPECT_TRUE(form.IPPortEdit()->isVisible());
}

TEST_F(CommSetupFormTest, AnAbsentPortOrSpeedShowsEmpty) {
  form.hide();
  // Hiding and showing again makes the dialog reload its fields: port 7 is not in the list and
  // 115200 is not among the speeds, so both combos show an empty text.
  form.ComNumber = 7;
  form.ComSpeed = 115200;
  form.show();
  EXPECT_EQ(form.ComboPortNum()->currentText(), QString());
  EXPECT_EQ(form.ComboPortSpeed()->currentText(), QString());
  // With the port combo empty, OK gives the bad-port text and nothing else.
  form.OKButtonClick();
  EXPECT_EQ(messages.Texts(), QStringList{Text(txt::kCommSetupBadPort)});
}

// Each case gives the four texts typed into the dialog, the expected message index, and the
// objectName of the control that should take the focus.
struct CheckCase {
  const char* name;
  const char* port;
  const char* speed;
  const char* address;
  const char* tcpPort;
  int text;           // refused with it; 0: accepted
  const char* focus;  // the faulty control
  int type = 0;       // connection type chosen
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class CommSetupChecksTest : public CommSetupFormTest, public testing::WithParamInterface<CheckCase> {};

// Sets the connection type first, so its visibility changes apply before the texts are typed and
// OK is pressed.
TEST_P(CommSetupChecksTest, InTheirOrder) {
  const CheckCase& c = GetParam();
  form.SetConnTypeIndex(c.type);
  form.ComboPortNum()->setEditText(QString::fromLatin1(c.port));
  form.ComboPortSpeed()->setEditText(QString::fromLatin1(c.speed));
  form.IPAddressEdit()->setText(QString::fromLatin1(c.address));
  form.IPPortEdit()->setText(QString::fromLatin1(c.tcpPort));
  form.OKButtonClick();
  // An accepted case must produce no message at all and must end the dialog with Accepted.
  if (c.text == 0) {
    EXPECT_TRUE(messages.Texts().isEmpty());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    return;
  }
  // A refused case gives exactly one error box, and the dialog stays open so the user can correct
  // it.
  const auto got = messages.Messages();
  ASSERT_EQ(got.size(), 1);
  EXPECT_EQ(got[0].text, Text(c.text));
  EXPECT_EQ(got[0].caption, QStringLiteral("Varnel"));
  EXPECT_EQ(got[0].icon, kvx::MsgIcon::Error);
  EXPECT_TRUE(form.isVisible());
  // The control is looked up by objectName, so each case's focus string must match a child's name
  // exactly.
  QWidget* focus = form.findChild<QWidget*>(QLatin1String(c.focus));
  // A control of the other connection type is hidden and cannot take the focus.
  if (!focus->isVisible()) return;
  QWidget* focused = form.focusWidget();
  EXPECT_TRUE(focused && (focus == focused || focus->isAncestorOf(focused)))
      << "focus on " << (focused ? focused->objectName().toStdString() : "nothing");
  // A refused line edit has its whole text selected, so typing replaces it. For a combo the focus
  // may be on its inner line edit, which is why isAncestorOf is accepted above.
  if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
    EXPECT_EQ(edit->selectedText(), edit->text());
  }
}

// Refusals come in a fixed order: port, speed, address, TCP port. The IP checks run on the serial
// type too (see TwoDots), but the serial checks do not run on TCP. "..." with "ab" is accepted,
// and "1" is refused, so these cases show the checks look at dots and length, not at digits.
INSTANTIATE_TEST_SUITE_P(
    Checks, CommSetupChecksTest,
    testing::Values(
        CheckCase{"Accepted", "COM 12", "115200", "10.0.0.1", "23", 0, ""},
        CheckCase{"NoBlank", "COM3", "19200", "10.0.0.1", "23", txt::kCommSetupBadPort, "ComboPortNum"},
        CheckCase{"NoPort", "", "19200", "10.0.0.1", "23", txt::kCommSetupBadPort, "ComboPortNum"},
        CheckCase{"SpeedText", "COM 3", "fast", "10.0.0.1", "23", txt::kCommSetupBadSpeed, "ComboPortSpeed"},
        // Port before speed before address before TCP port.
        CheckCase{"AllWrong", "COM", "", "1.2", "1", txt::kCommSetupBadPort, "ComboPortNum"},
        CheckCase{"SpeedAndAddress", "COM 3", "", "1.2", "1", txt::kCommSetupBadSpeed, "ComboPortSpeed"},
        CheckCase{"TwoDots", "COM 3", "9600", "10.0.1", "10001", txt::kCommSetupBadAddress, "IPAddressEdit"},
        CheckCase{"FourDots", "COM 3", "9600", "10.0.0.1.2", "10001", txt::kCommSetupBadAddress,
                  "IPAddressEdit"},
        CheckCase{"OneCharacterPort", "COM 3", "9600", "10.0.0.1", "1", txt::kCommSetupBadTcpPort,
                  "IPPortEdit"},
        CheckCase{"TwoDotsOnTcp", "COM 3", "9600", "10.0.1", "10001", txt::kCommSetupBadAddress,
                  "IPAddressEdit", 1},
        CheckCase{"OneCharacterPortOnTcp", "COM 3", "9600", "10.0.0.1", "1", txt::kCommSetupBadTcpPort,
                  "IPPortEdit", 1},
        // The serial fields do not stop a TCP connection.
        CheckCase{"NoPortOnTcp", "", "9600", "10.0.0.1", "10001", 0, "", 1},
        CheckCase{"NoPortNorSpeedOnTcp", "COM", "", "10.0.0.1", "10001", 0, "", 1},
        CheckCase{"ThreeDotsAnything", "COM 3", "9600", "...", "ab", 0, ""},
        // What the settings file could not give back.
        CheckCase{"AddressOutsideTheCodePage", "COM 3", "9600", "host.\xF1.0.1", "10001",
                  txt::kEditCharNotStorable, "IPAddressEdit", 1},
        CheckCase{"PortOutsideTheCodePage", "COM 3", "9600", "10.0.0.1", "1\xF1", txt::kEditCharNotStorable,
                  "IPPortEdit", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The Escape key sent to the port edit rejects and closes the dialog. After it is shown again,
// Return in the speed combo's line edit acts as the default OK.
TEST_F(CommSetupFormTest, EscapeCancelsAndEnterConfirms) {
  QTest::keyClick(form.IPPortEdit(), Qt::Key_Escape);
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_FALSE(form.isVisible());
  form.show();
  QTest::keyClick(form.ComboPortSpeed()->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

// Nastav end to end: the dialog runs modally and is answered from a timer.
TEST(CommSetupNastavTest, OkStoresTheSixSettingsAndCancelNone) {
  MessageRecorder messages;
  TKomunikace link(UsTable());
  link.ComNumber = 3;
  link.ComSpeed = 9600;
  link.DumpRead = true;
  link.IPAddress = QStringLiteral("192.168.1.1");
  link.IPPort = QStringLiteral("10001");
  TCommSetupForm form;
  // Nastav gets this dialog from the factory, so the test keeps access to its controls while the
  // modal loop runs.
  link.SetSetupForm([&] { return &form; });

  // A zero-delay timer fires only once Nastav has entered the dialog's modal loop, so the edits
  // and the click happen inside it.
  QTimer::singleShot(0, [&] {
    form.ComboPortNum()->setEditText(QStringLiteral("COM 12"));
    form.ComboPortSpeed()->setEditText(QStringLiteral("57600"));
    form.SetConnTypeIndex(1);
    form.IPAddressEdit()->setText(QStringLiteral("127.0.0.1"));
    form.IPPortEdit()->setText(QStringLiteral("5000"));
    form.OKButton()->click();
  });
  // After OK, all six settings are taken from the dialog, and ConnectionText is rebuilt from the
  // TCP address and port.
  EXPECT_TRUE(link.Nastav());
  EXPECT_EQ(link.ConnectionType, 1);
  EXPECT_EQ(link.ComNumber, 12);
  EXPECT_EQ(link.ComSpeed, 57600);
  // DumpRead is copied back from the hidden box, which is never ticked, so a true value is lost on
  // OK.
  EXPECT_FALSE(link.DumpRead);  // the hidden box is never ticked
  EXPECT_EQ(link.IPAddress, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(link.IPPort, QStringLiteral("5000"));
  EXPECT_EQ(link.ConnectionText, QStringLiteral("IP 127.0.0.1:5000"));

  link.DumpRead = true;
  QTimer::singleShot(0, [&] {
    form.IPPortEdit()->setText(QStringLiteral("6000"));
    form.CancelButton()->click();
  });
  // Cancel returns false and stores nothing: the port typed before the click and the DumpRead
  // value stay as they were.
  EXPECT_FALSE(link.Nastav());
  EXPECT_EQ(link.IPPort, QStringLiteral("5000"));
  EXPECT_TRUE(link.DumpRead);

  // No serial port to show (as on a machine without any): TCP settings
  // are still taken, and the serial ones stay as they were.
  link.ComNumber = 31;
  // Neither 31 nor 115200 appears in the dialog's lists, so both combos open empty.
  link.ComSpeed = 115200;
  // The connection type is still TCP from the first OK, so empty serial combos must not block
  // acceptance.
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(form.ComboPortNum()->currentText(), QString());
    EXPECT_EQ(form.ComboPortSpeed()->currentText(), QString());
    form.IPPortEdit()->setText(QStringLiteral("6000"));
    form.OKButton()->click();
    // If OK did not close the dialog, Cancel ends the modal loop so the test fails on its checks
    // instead of hanging.
    if (form.isVisible()) form.CancelButton()->click();
  });
  // The TCP port is taken, and the serial settings the dialog could not show keep their old
  // values.
  EXPECT_TRUE(link.Nastav());
  EXPECT_EQ(messages.Texts(), QStringList());
  EXPECT_EQ(link.ConnectionType, 1);
  EXPECT_EQ(link.ComNumber, 31);
  EXPECT_EQ(link.ComSpeed, 115200);
  EXPECT_EQ(link.ConnectionText, QStringLiteral("IP 127.0.0.1:6000"));

  link.ConnectionType = 0;
  link.ComNumber = 3;
  link.ComSpeed = 19200;
  // NastavIni rebuilds ConnectionText from the settings alone, without a dialog, as "COM" port ":"
  // speed.
  link.NastavIni();
  EXPECT_EQ(link.ConnectionText, QStringLiteral("COM 3:19200"));
  EXPECT_TRUE(messages.Texts().isEmpty());
}

}  // namespace
