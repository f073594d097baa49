/*
 * Drives the link commands (login, logout, password change, communication setup, download and
 * upload) through a CommandWorld that joins a workspace, a receiver simulator, a scripted shell
 * and a scripted message box. Each case sets the world's state and queues the answers and typed
 * passwords the dialogs will use. It then calls one menu handler and checks the flags, the
 * messages shown, the shell's call log and the simulator's memory. ExpectEnded holds the
 * conditions every command must leave behind whatever its outcome. Most cases are tables run
 * through gtest parameter suites named after each row, while the pure password checks are called
 * directly without a world.
 */
#include <QFileInfo>

#include "LinkWorkspace.h"
#include "link/PasswordChecks.h"
#include "platform/TextFile.h"
#include "platform/Texts.h"
#include "receiver/DataFile.h"
#include "receiver/MemoryCodec.h"
#include "support/FileBytes.h"

using namespace kvx::test;
namespace txt = kvx::txt;

namespace {

// Maps text numbers to the strings the US language table holds for them, so an expected message
// list compares directly with what the message box recorded.
QStringList Texts(std::initializer_list<int> numbers) {
  QStringList texts;
  for (int n : numbers) texts << UsTable()[n];
  return texts;
}

// Builds the password area the receiver is expected to hold: one byte per char of the std::string,
// cut or zero-padded to exactly 16 by resize. For example, "secret" gives six bytes and ten zeros,
// and an empty password gives sixteen zeros.
std::vector<std::uint8_t> PasswordBytes(const std::string& password) {
  std::vector<std::uint8_t> bytes(password.begin(), password.end());
  bytes.resize(16, 0);
  return bytes;
}

// A data file's model and number of positions.
std::string FileHead(const QString& path) {
  kvx::LineReader reader;
  // mid(0, 2) takes at most two lines, so a shorter file still yields what it has. A file that
  // cannot be opened yields an empty string; the result only labels failure output.
  return reader.Open(path) ? reader.Lines().mid(0, 2).join(u' ').toStdString() : std::string();
}

// Every command ends this way, whatever happened.
void ExpectEnded(CommandWorld& w) {
  // The link must be closed and the communication commands enabled again, so no command may leave
  // a connection behind, even on error or cancel.
  EXPECT_FALSE(w.link->Connected);
  EXPECT_TRUE(w.shell.commEnabled);
  EXPECT_FALSE(w.commands.Running());
  // Kom is non-null exactly when logged in, so a failed login must release it and a logout must
  // clear it.
  EXPECT_EQ(w.rx->Kom != nullptr, w.ws.Link.LoggedIn);
}

TEST(PasswordChecks, LoginAndChangeAsTheDialogsCheckThem) {
  // Each login row gives the typed text, the receiver's stored password, the expected result and
  // the expected message number (0 for none).
  struct Case {
    const char *typed, *password;
    TPasswordResult result;
    int text;
  } login[] = {
      {"secret", "secret", kPasswordAccepted, 0},
      {"", "", kPasswordAccepted, 0},
      {"first", "", kPasswordFirst, 0},
      {"Secret", "secret", kPasswordStay, txt::kWrongPassword},
      {"12345678901234567", "secret", kPasswordStay, txt::kLoginPasswordTooLong},
      {"1234567890123456", "1234567890123456", kPasswordAccepted, 0},
      // A first password must read back as typed.
      {"ab ", "", kPasswordStay, txt::kPasswordEndsWithBlank},
      {" ", "", kPasswordStay, txt::kPasswordEndsWithBlank},
      {" ab", "", kPasswordFirst, 0},
      {"\xe4\xb8\xad", "", kPasswordStay, txt::kNameNotInCodePage},
      {"a#b", "", kPasswordFirst, 0},                // a "#" is a character like any other
      {"P\xc5\x99\xc3\xad", "", kPasswordFirst, 0},  // in the code page
      // A typed password is only compared.
      {"secret ", "secret", kPasswordStay, txt::kWrongPassword},
  };
  // The rows pin the rules: sixteen characters are accepted and seventeen refused, comparison is
  // case-sensitive, and a stored empty password turns any non-empty typed text into a first
  // password. A leading blank is allowed, but a trailing one is refused only when the typed text
  // would become the stored password.
  for (const Case& c : login) {
    const TPasswordCheck r = CheckLoginPassword(QString::fromUtf8(c.typed), QString::fromUtf8(c.password));
    EXPECT_EQ(r.Result, c.result) << c.typed;
    EXPECT_EQ(r.Text, c.text) << c.typed;
  }
  // A change row adds the old text and the name of the edit the dialog should focus after a
  // refusal. Focus is nullptr where no field is to be marked, including the silent refusal of an
  // unchanged password.
  struct ChangeCase {
    const char *oldText, *newText, *password;
    TPasswordResult result;
    int text;
    const char* focus;
  } change[] = {
      {"secret", "abcd", "secret", kPasswordAccepted, 0, nullptr},
      {"", "abcd", "", kPasswordAccepted, 0, nullptr},
      {"secret", "", "secret", kPasswordAccepted, 0, nullptr},  // removes the password
      {"wrong", "abcd", "secret", kPasswordStay, txt::kWrongPassword, "EditOldPass"},
      {"secret", "12345678901234567", "secret", kPasswordStay, txt::kLoginPasswordTooLong, "EditNewPass"},
      {"secret", "secret", "secret", kPasswordStay, 0, nullptr},  // the same: stays without a word
      {"secret", "ab  ", "secret", kPasswordStay, txt::kPasswordEndsWithBlank, "EditNewPass"},
      {"", "    ", "", kPasswordStay, txt::kPasswordEndsWithBlank, "EditNewPass"},
      {"secret", "a b", "secret", kPasswordAccepted, 0, nullptr},
      {"secret",
       "\xe4\xb8\xad"
       "1",
       "secret", kPasswordStay, txt::kNameNotInCodePage, "EditNewPass"},
      {"secret", "#1", "secret", kPasswordAccepted, 0, nullptr},
      {"secret", "secret ", "secret", kPasswordStay, txt::kPasswordEndsWithBlank, "EditNewPass"},
  };
  for (const ChangeCase& c : change) {
    // The old text is checked against the stored password first, so a wrong old password is
    // reported on the old edit before the new text is examined.
    const TPasswordCheck r = CheckNewPassword(QString::fromUtf8(c.oldText), QString::fromUtf8(c.newText),
                                              QString::fromUtf8(c.password));
    EXPECT_EQ(r.Result, c.result) << c.newText;
    EXPECT_EQ(r.Text, c.text) << c.newText;
    // EXPECT_STREQ treats two null pointers as equal and a null against a name as a failure, so
    // nullptr rows demand that no focus be returned.
    EXPECT_STREQ(r.Focus, c.focus) << c.newText;
  }
}

// One row of the login table. Defaults describe a receiver without a file open, where no question
// is asked and nothing is typed.
struct LoginCase {
  const char* name;
  std::string password;         // the receiver's
  bool otherModelFile = false;  // a data file of MK8TRA-S is open
  int answer77 = 0;             // 0: no question expected
  bool closeCloses = true;      // the file's Close really closes it
  // One QStringList per entry the login prompt consumes, in order. A refused entry keeps the
  // prompt up, so one prompt can consume several entries.
  std::deque<QStringList> typed{};
  bool silent = false;  // the receiver does not answer
  bool loggedIn = false;
  // Expected count of login prompts shown, compared with loginShown; it stays 0 when the login
  // ends before prompting.
  int prompts = 0;
  QStringList messages{};
};
// Lets gtest print a row by its name instead of a byte dump.
void PrintTo(const LoginCase& c, std::ostream* os) { *os << c.name; }

class LoginTable : public testing::TestWithParam<LoginCase> {};

TEST_P(LoginTable, EndsWithTheLinkClosedAndTheCommandsEnabled) {
  const LoginCase& c = GetParam();
  CommandWorld w;
  w.SetPassword(c.password);
  // Only the open-file flags, path and current model are set; nothing is written at that path, so
  // the case exercises the question, not the file's contents.
  if (c.otherModelFile) {
    w.ws.DataFile.DataFileOpen = true;
    w.ws.DataFile.DataFilePath = w.dir.filePath(QStringLiteral("other.kvt"));
    w.rx->Device.Model = QStringLiteral("MK8TRA-S");
  }
  // A zero answer77 queues nothing, and the message box then has no answer to give.
  if (c.answer77) w.messages.Answer(c.answer77);
  w.shell.closeCloses = c.closeCloses;
  w.shell.loginScript = c.typed;
  // A status fault covering all frames, so the receiver never gives a usable answer and the
  // identity cannot be read.
  if (c.silent) w.sim.AddFault({kvx::RxSim::FaultKind::Status, 1, kvx::rxsim::kAllFrames, 'X', 0});

  w.commands.MenuLoginClick();

  EXPECT_EQ(w.ws.Link.LoggedIn, c.loggedIn);
  ExpectEnded(w);
  EXPECT_EQ(w.shell.loginShown, c.prompts);
  // Every scripted entry must have been consumed; a leftover means the prompt closed sooner than
  // the row expects.
  EXPECT_TRUE(w.shell.loginScript.empty());
  const QStringList shown = w.messages.Texts();
  if (c.silent) {
    ASSERT_EQ(shown.size(), 1);
    // Only the start is compared because the communication error text may carry details after it.
    EXPECT_TRUE(shown[0].startsWith(w.Text(txt::kCommError)));
  } else {
    EXPECT_EQ(shown, c.messages);
  }
  if (c.loggedIn) {
    EXPECT_EQ(w.rx->Device.Model, QStringLiteral("MK1TRA-S"));
    EXPECT_EQ(w.rx->Device.Password, QString::fromStdString(c.password));
    EXPECT_TRUE(w.ws.RxFunctions.Load(QStringLiteral("MK1TRA-S")));
    // The workspace holds one record more than the receiver has positions. Loops over records
    // elsewhere in this file start at index 1.
    EXPECT_EQ(static_cast<int>(w.ws.Records.size()), w.rx->Device.Positions + 1);
    // "LoginLook in" appears in the call log only after a successful login, and "LoginLook out"
    // after a logout.
    EXPECT_TRUE(w.shell.calls.contains("LoginLook in"));
  } else {
    // The receiver's identity never becomes the current model.
    EXPECT_EQ(w.rx->Device.Model, c.otherModelFile ? QStringLiteral("MK8TRA-S") : QString());
    EXPECT_FALSE(w.shell.calls.contains("LoginLook in"));
  }
  if (c.otherModelFile) {
    // The file stays open unless the answer is Yes and the shell's close really closes it. For
    // example, OtherModelYesSaveCancelled answers Yes with closeCloses false, so the file stays
    // open.
    EXPECT_EQ(w.ws.DataFile.DataFileOpen, !c.closeCloses || c.answer77 != kvx::IdYes);
  }
  // MenuCloseClick is called exactly when the question is answered Yes, even when the close is
  // then cancelled.
  EXPECT_EQ(w.shell.calls.contains("MenuCloseClick"), c.answer77 == kvx::IdYes);
}

// Shared one-entry scripts: the correct password, and the entries used to leave the prompt in the
// Escape and SeventeenThenCancel rows.
const QStringList kSecret{QStringLiteral("secret")};
const QStringList kEsc{QStringLiteral("<esc>")};
const QStringList kCancel{QStringLiteral("<cancel>")};

// NoPassword logs in without a prompt. OtherModelNo and OtherModelYesSaveCancelled end at the
// question, before any prompt. IdentityUnreadable fails before prompting, so its prompt count
// stays 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginTable,
    testing::Values(
        LoginCase{.name = "NoPassword", .password = "", .loggedIn = true},
        LoginCase{
            .name = "Correct", .password = "secret", .typed = {kSecret}, .loggedIn = true, .prompts = 1},
        LoginCase{.name = "WrongThenCorrect",
                  .password = "secret",
                  .typed = {{QStringLiteral("Secret")}, kSecret},
                  .loggedIn = true,
                  .prompts = 1,
                  .messages = Texts({txt::kWrongPassword})},
        LoginCase{.name = "SeventeenThenCancel",
                  .password = "secret",
                  .typed = {{QStringLiteral("12345678901234567")}, kCancel},
                  .prompts = 1,
                  .messages = Texts({txt::kLoginPasswordTooLong})},
        LoginCase{.name = "Escape", .password = "secret", .typed = {kEsc}, .prompts = 1},
        LoginCase{.name = "OtherModelNo",
                  .password = "secret",
                  .otherModelFile = true,
                  .answer77 = kvx::IdNo,
                  .messages = Texts({txt::kAskCloseOtherModelFile})},
        LoginCase{.name = "OtherModelYesSaveCancelled",
                  .password = "secret",
                  .otherModelFile = true,
                  .answer77 = kvx::IdYes,
                  .closeCloses = false,
                  .messages = Texts({txt::kAskCloseOtherModelFile})},
        LoginCase{.name = "OtherModelYesClosed",
                  .password = "secret",
                  .otherModelFile = true,
                  .answer77 = kvx::IdYes,
                  .typed = {kSecret},
                  .loggedIn = true,
                  .prompts = 1,
                  .messages = Texts({txt::kAskCloseOtherModelFile})},
        LoginCase{.name = "IdentityUnreadable", .password = "secret", .silent = true}),
    [](const testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.name); });

TEST(LoginCommand, WhileLoggedInLogsOutAndShowsTheFileView) {
  CommandWorld w;
  // No password is set, so this first click logs in without a prompt.
  w.commands.MenuLoginClick();
  ASSERT_TRUE(w.ws.Link.LoggedIn);
  w.ws.DataFile.DataFileOpen = true;
  w.ws.Memory.MemoryChanged = true;
  // The call log is cleared so that only the logout's calls are compared, in exact order.
  w.shell.calls.clear();
  w.commands.MenuLoginClick();
  EXPECT_FALSE(w.ws.Link.LoggedIn);
  // Logging out clears MemoryChanged even though a data file is marked open.
  EXPECT_FALSE(w.ws.Memory.MemoryChanged);
  EXPECT_EQ(w.shell.calls, (QStringList{"HideMemoryView", "LoginLook out", "ShowPage 1"}));
  ExpectEnded(w);
}

TEST(LoginCommand, AnotherCommandWaitsUntilTheRunningOneEnds) {
  CommandWorld w;
  w.SetPassword("secret");
  // The prompt of the first login is up: a second command must not start.
  w.shell.loginScript = {kSecret};
  bool tried = false;
  // A zero-delay single shot runs from the event loop that the login prompt waits in. Both calls
  // must be ignored while the login runs: no transfer form appears, and the login still ends
  // logged in.
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(w.commands.Running());
    w.commands.MenuDownloadClick();
    w.commands.Logout();
    tried = true;
  });
  w.commands.MenuLoginClick();
  // tried proves the lambda ran inside MenuLoginClick; otherwise the checks inside it would never
  // have been made.
  EXPECT_TRUE(tried);
  EXPECT_TRUE(w.ws.Link.LoggedIn);
  EXPECT_EQ(w.shell.loginShown, 1);
  EXPECT_FALSE(w.shell.calls.join(u',').contains("CommForm"));
  ExpectEnded(w);
}

struct PassCase {
  const char* name;
  // Whether the world logs in with the receiver's password before the change is clicked.
  bool loggedIn = false;  // before the change
  std::string password;   // the receiver's
  // One QStringList per entry the change dialog consumes. A first password has a single field, and
  // a change of an existing password has the old and the new text.
  std::deque<QStringList> typed{};
  const char* fault = "";  // a simulator fault after the login: 's' status, 'w' write
  bool loggedInAfter = false;
  std::string passwordAfter;  // the receiver's afterwards
  QStringList messages{};
};
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class PassChangeTable : public testing::TestWithParam<PassCase> {};

TEST_P(PassChangeTable, EndsWithTheLinkClosedAndTheCommandsEnabled) {
  const PassCase& c = GetParam();
  CommandWorld w;
  w.SetPassword(c.password);
  if (c.loggedIn) {
    // Logs in with the receiver's own password so that the change starts from a logged-in state.
    w.shell.loginScript = {{QString::fromStdString(c.password)}};
    w.commands.MenuLoginClick();
    ASSERT_TRUE(w.ws.Link.LoggedIn);
  }
  // The log is cleared so that the checks below see only the change's messages.
  w.ClearLog();
  if (*c.fault == 's') w.sim.AddFault({kvx::RxSim::FaultKind::Status, 1, kvx::rxsim::kAllFrames, 'X', 0});
  // The 'w' fault differs from the 's' fault only in its last argument; the rows expect it to
  // break the write while the identity check passes.
  if (*c.fault == 'w') w.sim.AddFault({kvx::RxSim::FaultKind::Status, 1, kvx::rxsim::kAllFrames, 'X', 'A'});
  w.shell.changeScript = c.typed;
  // changeScript is set before the calls are cleared, and the calls are cleared after the login,
  // so that the login's calls do not count.
  w.shell.calls.clear();

  w.commands.MenuPassChangeClick();

  EXPECT_EQ(w.ws.Link.LoggedIn, c.loggedInAfter);
  ExpectEnded(w);
  EXPECT_TRUE(w.shell.changeScript.empty());
  // The area read from the simulator must match the expected password padded to 16 bytes, so a
  // change is checked where the receiver stores it.
  EXPECT_EQ(w.PasswordArea(), PasswordBytes(c.passwordAfter));
  const QStringList shown = w.messages.Texts();
  if (*c.fault) {
    // With a fault, only the first message is checked, because the failure may add more messages
    // after it.
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown[0].startsWith(w.Text(txt::kCommError)));
  } else {
    EXPECT_EQ(shown, c.messages);
  }
  if (w.ws.Link.LoggedIn) {
    EXPECT_EQ(w.rx->Device.Password, QString::fromStdString(c.passwordAfter));
    EXPECT_EQ(w.rx->Device.Model, QStringLiteral("MK1TRA-S"));
  } else if (!c.loggedIn) {
    EXPECT_EQ(w.rx->Device.Model, QString());
  }
}

// Same content as kCancel, used as the entry that leaves the change dialog.
const QStringList kCancelChange{QStringLiteral("<cancel>")};

// WrongOldThenRight consumes two entries in one dialog, because a refusal keeps it open.
// SameStaysThenEscape shows no message for an unchanged password and then leaves logged out. Both
// IdentityUnreadable rows keep whatever login state they started with. WriteFailsLogsOut ends
// logged out with the old password still stored.
INSTANTIATE_TEST_SUITE_P(Cases, PassChangeTable,
                         testing::Values(PassCase{.name = "FirstPasswordLogsIn",
                                                  .password = "",
                                                  .typed = {{QStringLiteral("abcd")}},
                                                  .loggedInAfter = true,
                                                  .passwordAfter = "abcd"},
                                         PassCase{.name = "LoggedInChange",
                                                  .loggedIn = true,
                                                  .password = "secret",
                                                  .typed = {{"secret", "abcd"}},
                                                  .loggedInAfter = true,
                                                  .passwordAfter = "abcd"},
                                         PassCase{.name = "LoggedOutChange",
                                                  .password = "secret",
                                                  .typed = {{"secret", "abcd"}},
                                                  .loggedInAfter = true,
                                                  .passwordAfter = "abcd"},
                                         PassCase{.name = "EmptyRemovesThePassword",
                                                  .loggedIn = true,
                                                  .password = "secret",
                                                  .typed = {{"secret", ""}},
                                                  .loggedInAfter = true,
                                                  .passwordAfter = ""},
                                         PassCase{.name = "WrongOldThenRight",
                                                  .loggedIn = true,
                                                  .password = "secret",
                                                  .typed = {{"nope", "abcd"}, {"secret", "abcd"}},
                                                  .loggedInAfter = true,
                                                  .passwordAfter = "abcd",
                                                  .messages = Texts({txt::kWrongPassword})},
                                         PassCase{.name = "SeventeenThenCancel",
                                                  .loggedIn = true,
                                                  .password = "secret",
                                                  .typed = {{"secret", "12345678901234567"}, kCancelChange},
                                                  .loggedInAfter = true,
                                                  .passwordAfter = "secret",
                                                  .messages = Texts({txt::kLoginPasswordTooLong})},
                                         PassCase{.name = "SameStaysThenEscape",
                                                  .password = "secret",
                                                  .typed = {{"secret", "secret"}, {QStringLiteral("<esc>")}},
                                                  .passwordAfter = "secret"},
                                         PassCase{.name = "CancelLoggedOut",
                                                  .password = "secret",
                                                  .typed = {kCancelChange},
                                                  .passwordAfter = "secret"},
                                         PassCase{.name = "IdentityUnreadableLoggedIn",
                                                  .loggedIn = true,
                                                  .password = "secret",
                                                  .fault = "s",
                                                  .loggedInAfter = true,
                                                  .passwordAfter = "secret"},
                                         PassCase{.name = "IdentityUnreadableLoggedOut",
                                                  .password = "secret",
                                                  .fault = "s",
                                                  .passwordAfter = "secret"},
                                         PassCase{.name = "WriteFailsLogsOut",
                                                  .loggedIn = true,
                                                  .password = "secret",
                                                  .typed = {{"secret", "abcd"}},
                                                  .fault = "w",
                                                  .passwordAfter = "secret"}),
                         [](const testing::TestParamInfo<PassCase>& info) {
                           // Every name in the table is plain letters, as gtest parameter names
                           // require.
                           return std::string(info.param.name);
                         });

TEST(PassChangeCommand, TheNextLoginAsksForTheNewPassword) {
  CommandWorld w;
  // No password is set, so a single field is typed and the change stores a first password.
  w.shell.changeScript = {{QStringLiteral("abcd")}};
  w.commands.MenuPassChangeClick();
  ASSERT_TRUE(w.ws.Link.LoggedIn);
  // Checked byte by byte as sixteen bytes, four typed and the tail zero-filled as PasswordBytes
  // pads.
  EXPECT_EQ(w.PasswordArea(),
            (std::vector<std::uint8_t>{0x61, 0x62, 0x63, 0x64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  w.commands.MenuLoginClick();  // logs out
  ASSERT_FALSE(w.ws.Link.LoggedIn);
  // The old password is refused with one message, and the new one then opens the login within the
  // same prompt.
  w.shell.loginScript = {{QStringLiteral("secret")}, {QStringLiteral("abcd")}};
  w.commands.MenuLoginClick();
  EXPECT_TRUE(w.ws.Link.LoggedIn);
  EXPECT_EQ(w.messages.Texts(), Texts({txt::kWrongPassword}));
  ExpectEnded(w);
}

// A new password that the receiver would not read back as typed (it drops
// trailing blanks and keeps one code-page byte per character) is refused by
// the change, also as a first password; the receiver keeps its password,
// and after a logout the login takes that one and no other.
TEST(PassChangeCommand, RefusesAPasswordThatWouldNotReadBackAsTyped) {
  struct Case {
    QString typed;
    int text;
  } cases[] = {
      {QStringLiteral("ab  "), txt::kPasswordEndsWithBlank},
      {QStringLiteral("    "), txt::kPasswordEndsWithBlank},
      {QString::fromUtf8("中1"), txt::kNameNotInCodePage},
      {QString::fromUtf8("abжd"), txt::kNameNotInCodePage},
  };
  // Each refused text runs twice: against an existing password changed after a login, and as a
  // first password with none stored.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    {
      SCOPED_TRACE("with a password");
      CommandWorld w;
      w.SetPassword("secret");
      w.shell.loginScript = {kSecret};
      w.commands.MenuLoginClick();
      ASSERT_TRUE(w.ws.Link.LoggedIn);
      // The dialog stays up after refusing the new text, so the cancel entry is consumed by that
      // same dialog.
      w.shell.changeScript = {{QStringLiteral("secret"), c.typed}, kCancel};
      w.commands.MenuPassChangeClick();
      EXPECT_EQ(w.messages.Texts(), Texts({c.text}));
      EXPECT_TRUE(w.shell.changeScript.empty());
      EXPECT_EQ(w.PasswordArea(), PasswordBytes("secret"));
      EXPECT_EQ(w.rx->Device.Password, QStringLiteral("secret"));
      w.commands.MenuLoginClick();  // logs out
      ASSERT_FALSE(w.ws.Link.LoggedIn);
      w.messages.Clear();
      // Logging in with the refused text must fail with one wrong-password message, and the old
      // password must then succeed.
      w.shell.loginScript = {{c.typed}, kSecret};
      w.commands.MenuLoginClick();
      EXPECT_TRUE(w.ws.Link.LoggedIn);
      EXPECT_EQ(w.messages.Texts(), Texts({txt::kWrongPassword}));
      ExpectEnded(w);
    }
    {
      SCOPED_TRACE("first password");
      CommandWorld w;
      // With no password stored, the single field is the new password, and the refusal must not
      // log in.
      w.shell.changeScript = {{c.typed}, kCancel};
      w.commands.MenuPassChangeClick();
      EXPECT_EQ(w.messages.Texts(), Texts({c.text}));
      EXPECT_FALSE(w.ws.Link.LoggedIn);
      // The area stays all zeros: nothing was written for the refused first password.
      EXPECT_EQ(w.PasswordArea(), PasswordBytes(""));
      ExpectEnded(w);
    }
  }
}

// A password change without a login takes the login's way past an open
// data file of another model: question 77. No, or Yes with the file's save
// question cancelled, leave the file open, its model current and nothing
// logged in; Yes that closes the file goes on to the change, which logs in.
// The file saves as it was whatever the answer, also after a login, a
// logout and a further login.
TEST(PassChangeCommand, AsksLikeTheLoginWithAFileOfAnotherModelOpen) {
  struct Case {
    const char* name;
    int answer;
    bool closeCloses;
  } cases[] = {
      {"No", kvx::IdNo, true}, {"YesSaveCancelled", kvx::IdYes, false}, {"YesClosed", kvx::IdYes, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This world is built with the Tcp variant of Via.
    CommandWorld w(Via::Tcp);
    w.SetPassword("secret");
    kvx::DataContext ctx = w.ws.Context(w.rx->Device, w.rx->Image, w.rx->EncodedImage);
    // A blank memory of the other model is created and one record filled, so the saved file has
    // content whose bytes can be compared later.
    ASSERT_TRUE(CreateBlankMemory(ctx, QStringLiteral("MK8TRA-S")));
    TData& record = w.ws.Records[2];
    record.Empty = false;
    record.Serial = QStringLiteral("12345");
    record.Function = QStringLiteral("02");
    record.User[1] = QStringLiteral("Hall");
    const QString file = w.dir.filePath(QStringLiteral("site.kvt"));
    ASSERT_TRUE(SaveDataFile(ctx, file));
    // The file just saved is opened again with Otevri and marked open with its path, as if the
    // user had opened it.
    ASSERT_TRUE(Otevri(ctx, file));
    w.ws.DataFile.DataFileOpen = true;
    w.ws.DataFile.DataFilePath = file;
    const QByteArray bytes = kvx::test::ReadBytes(file);
    // Only a Yes whose close really closes the file lets the change go on; every other row stops
    // at the question.
    const bool closes = c.answer == kvx::IdYes && c.closeCloses;
    // While the file stays open, its model must still be current, and saving again must reproduce
    // the first save byte for byte. FileHead labels a mismatch.
    auto expectFileSaves = [&] {
      if (!w.ws.DataFile.DataFileOpen) return;
      EXPECT_EQ(w.rx->Device.Model, QStringLiteral("MK8TRA-S"));
      EXPECT_TRUE(SaveDataFile(ctx, file));
      EXPECT_TRUE(kvx::test::ReadBytes(file) == bytes) << FileHead(file);
    };

    w.messages.Answer(c.answer);
    w.shell.closeCloses = c.closeCloses;
    // The change dialog is scripted only when it is expected to show; otherwise changeShown must
    // stay 0.
    if (closes) w.shell.changeScript = {{QStringLiteral("secret"), QStringLiteral("abcd")}};
    w.commands.MenuPassChangeClick();
    EXPECT_EQ(w.messages.Texts(), Texts({txt::kAskCloseOtherModelFile}));
    EXPECT_EQ(w.shell.changeShown, closes ? 1 : 0);
    EXPECT_EQ(w.ws.Link.LoggedIn, closes);
    EXPECT_EQ(w.ws.DataFile.DataFileOpen, !closes);
    // The new password reaches the receiver only when the file was closed and the change ran.
    EXPECT_EQ(w.PasswordArea(), PasswordBytes(closes ? "abcd" : "secret"));
    ExpectEnded(w);
    expectFileSaves();

    // Log in (past the same question, answered alike), out, and in again.
    const QString password = QString::fromLatin1(closes ? "abcd" : "secret");
    for (int login = 0; login < 2; ++login) {
      if (!w.ws.Link.LoggedIn) {
        w.messages.Clear();
        // While the file is open, each login is answered No, so it stops at the question and the
        // prompt never consumes its script.
        if (w.ws.DataFile.DataFileOpen) w.messages.Answer(kvx::IdNo);
        w.shell.loginScript = {{password}};
        w.commands.MenuLoginClick();
        EXPECT_EQ(w.ws.Link.LoggedIn, !w.ws.DataFile.DataFileOpen);
        // The unused script is dropped so that the next pass does not start with a stale entry.
        if (w.ws.DataFile.DataFileOpen) w.shell.loginScript.clear();
      }
      expectFileSaves();
      // Logs out only when logged in, because a click while logged out would start a login.
      if (w.ws.Link.LoggedIn) w.commands.MenuLoginClick();
      EXPECT_FALSE(w.ws.Link.LoggedIn);
      expectFileSaves();
      ExpectEnded(w);
    }
  }
}

TEST(CommSetupCommand, StopsOnlineAndRestartsItAfterCancel) {
  CommandWorld w;
  // A setup form whose Execute returns false, as a cancelled dialog would; the port and speed
  // lists are ignored.
  struct Cancelled : TCommSetupView {
    void SetPortList(const QStringList&) override {}
    void SetSpeedList(const QStringList&) override {}
    bool Execute() override { return false; }
  } form;
  // The factory returns the local form, which outlives the command because both live in this
  // scope.
  w.link->SetSetupForm([&] { return &form; });
  w.ws.Link.Online = true;
  w.commands.MenuCommSetupClick();
  // Online mode is stopped before the form opens and started again after the cancel, in that order
  // and with nothing else logged.
  EXPECT_EQ(w.shell.calls, (QStringList{"StopOnline", "MenuOnlineClick"}));
  EXPECT_TRUE(w.ws.Link.Online);
}

enum class Outcome { Success, Failure, Cancel };

struct TransferCase {
  bool upload;
  bool onlineBefore;
  Outcome outcome;
};

std::string TransferCaseName(const TransferCase& c) {
  // The order here must match the enumerators of Outcome, because the array is indexed by the
  // enum's value.
  const char* outcome[] = {"Success", "Failure", "Cancel"};
  // For example, {true, true, Outcome::Cancel} is named UploadOnlineCancel.
  return std::string(c.upload ? "Upload" : "Download") + (c.onlineBefore ? "Online" : "Offline") +
         outcome[static_cast<int>(c.outcome)];
}
void PrintTo(const TransferCase& c, std::ostream* os) { *os << TransferCaseName(c); }
std::string TransferName(const testing::TestParamInfo<TransferCase>& info) {
  return TransferCaseName(info.param);
}

class TransferTable : public testing::TestWithParam<TransferCase> {};

TEST_P(TransferTable, FlagsRecordsAndOnlineAfter) {
  const TransferCase& c = GetParam();
  CommandWorld w;
  // Twelve records are filled before the login, so the transfers below have used records to move.
  w.FillRecords(12);
  w.commands.MenuLoginClick();
  ASSERT_TRUE(w.ws.Link.LoggedIn);
  if (c.upload) {
    // Records of another receiver, to be written.
    w.commands.MenuDownloadClick();
    // After the download, the simulator is given different records, so an upload must overwrite
    // what the receiver now holds.
    w.FillRecords(5, 99);
    w.ws.Memory.MemoryChanged = true;
  } else {
    // A comment typed into the shown records, which a successful download must discard and every
    // other outcome must keep.
    w.ws.Records[1].User[1] = QStringLiteral("kept");
    w.ws.Memory.MemoryChanged = true;
  }
  const QStringList recordsBefore = w.RecordTexts();
  const std::string memoryBefore = w.sim.RecordImage();
  w.ws.Link.Online = c.onlineBefore;
  // The flags are reset so that each outcome's changes to them can be seen.
  w.ws.Memory.MemoryDownloaded = false;
  w.ws.DataFile.FileSaved = true;
  w.ClearLog();
  w.shell.calls.clear();
  // Answers the upload question. A cancelled upload queues a second Yes below for the stop
  // question.
  if (c.upload) w.messages.Answer(kvx::IdYes);
  if (c.outcome == Outcome::Failure) {
    // The identity check passes (two reads), the transfer's reads then fail.
    w.sim.AddFault({kvx::RxSim::FaultKind::Status, w.sim.FrameCount() + 5, kvx::rxsim::kAllFrames, 'X', 0});
  }
  if (c.outcome == Outcome::Cancel) {
    // Slow enough for Cancel to come in time.
    if (!c.upload) w.FillRecords(100000);
    w.sim.SetBaud(c.upload ? 9600 : 57600);
    // An upload writes only the used records: its bar passes 10 to 17 while it writes.
    w.shell.cancelAt = c.upload ? 12 : 20;
    if (c.upload) w.messages.Answer(kvx::IdYes);  // stop the upload
  }

  if (c.upload)
    w.commands.MenuUploadClick();
  else
    w.commands.MenuDownloadClick();

  ExpectEnded(w);
  EXPECT_TRUE(w.ws.Link.LoggedIn);
  EXPECT_TRUE(w.shell.calls.contains(c.upload ? "CommForm " + w.Text(txt::kProgressUpload)
                                              : "CommForm " + w.Text(txt::kProgressDownload)));
  // Online mode comes back after every outcome except a failed download. For example,
  // DownloadOnlineFailure ends offline while UploadOnlineFailure ends online.
  const bool onlineAfter = c.onlineBefore && (c.upload || c.outcome != Outcome::Failure);
  EXPECT_EQ(w.ws.Link.Online, onlineAfter);
  // StopOnline is called exactly when online mode was on before the transfer.
  EXPECT_EQ(w.shell.calls.contains("StopOnline"), c.onlineBefore);
  if (c.upload) {
    // A successful upload clears MemoryChanged. An upload never sets MemoryDownloaded and never
    // alters the shown records.
    EXPECT_EQ(w.ws.Memory.MemoryChanged, c.outcome != Outcome::Success);
    EXPECT_FALSE(w.ws.Memory.MemoryDownloaded);
    EXPECT_TRUE(w.RecordTexts() == recordsBefore);
    if (c.outcome == Outcome::Success) {
      // The first 2 * 12 * 16 = 384 characters of the simulator's image must equal the workspace's
      // encoded image, so the upload sent the records it holds.
      EXPECT_TRUE(w.sim.RecordImage().substr(0, 2 * 12 * 16) ==
                  w.rx->EncodedImage.toStdString().substr(0, 2 * 12 * 16));
      EXPECT_FALSE(w.sim.RecordImage() == memoryBefore);
    }
  } else if (c.outcome == Outcome::Success) {
    // A successful download replaces the shown records, drops the typed comment, leaves FileSaved
    // set and shows page 0.
    EXPECT_FALSE(w.ws.Memory.MemoryChanged);
    EXPECT_TRUE(w.ws.Memory.MemoryDownloaded);
    // The receiver's records leave nothing to save.
    EXPECT_TRUE(w.ws.DataFile.FileSaved);
    EXPECT_FALSE(w.RecordTexts() == recordsBefore);
    EXPECT_EQ(w.ws.Records[1].User[1], QString());
    EXPECT_TRUE(w.shell.calls.contains("ShowPage 0"));
  } else {
    // A failed or cancelled download keeps the records, MemoryChanged and FileSaved as they were.
    EXPECT_TRUE(w.ws.Memory.MemoryChanged);
    EXPECT_FALSE(w.ws.Memory.MemoryDownloaded);
    EXPECT_TRUE(w.ws.DataFile.FileSaved);
    EXPECT_TRUE(w.RecordTexts() == recordsBefore);
  }
  const QStringList shown = w.messages.Texts();
  if (c.outcome == Outcome::Failure) {
    ASSERT_FALSE(shown.isEmpty());
    // The last message is checked because earlier messages of the command may come before the
    // communication error.
    EXPECT_TRUE(shown.last().startsWith(w.Text(txt::kCommError)));
  }
}

// All twelve combinations of direction, online state and outcome.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransferTable,
    testing::Values(TransferCase{false, false, Outcome::Success},
                    TransferCase{false, false, Outcome::Failure}, TransferCase{false, false, Outcome::Cancel},
                    TransferCase{false, true, Outcome::Success}, TransferCase{false, true, Outcome::Failure},
                    TransferCase{false, true, Outcome::Cancel}, TransferCase{true, false, Outcome::Success},
                    TransferCase{true, false, Outcome::Failure}, TransferCase{true, false, Outcome::Cancel},
                    TransferCase{true, true, Outcome::Success}, TransferCase{true, true, Outcome::Failure},
                    TransferCase{true, true, Outcome::Cancel}),
    TransferName);

TEST(DownloadCommand, LogsInFirstAndWritesAReadOnlyBackup) {
  CommandWorld w;
  w.FillRecords(3);
  w.ws.Settings.Backup = true;
  // Now is fixed so that the backup name, the model followed by the date and time from Now, is
  // known in advance.
  w.commands.Now = [] { return QDateTime(QDate(2025, 12, 24), QTime(14, 5, 9)); };
  w.commands.MenuDownloadClick();
  ASSERT_TRUE(w.ws.Memory.MemoryDownloaded);
  const QString backup = w.dir.filePath(QStringLiteral("Backup/MK1TRA-S_251224_140509.kvt"));
  EXPECT_EQ(w.commands.LastBackupPath, backup);
  ASSERT_TRUE(QFileInfo::exists(backup));
  // No write bit may remain on the backup for owner, group or others.
  EXPECT_FALSE(QFile::permissions(backup) & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
  // The backup holds the downloaded records.
  TWorkspace other;
  other.LanguageTable = UsTable();
  SetProgramFolder(other, w.dir.path());
  TDevice device;
  QString image, encoded;
  kvx::DataContext ctx = other.Context(device, image, encoded);
  ASSERT_TRUE(Otevri(ctx, backup));
  ASSERT_EQ(other.Records.size(), w.ws.Records.size());
  int used = 0;
  for (std::size_t i = 1; i < other.Records.size(); ++i) {
    EXPECT_EQ(other.Records[i].Empty, w.ws.Records[i].Empty) << i;
    if (w.ws.Records[i].Empty) continue;
    ++used;
    EXPECT_EQ(other.Records[i].Raw, w.ws.Records[i].Raw) << i;
  }
  // At least one used record was compared, so the loop above did not pass on empty records alone.
  EXPECT_GT(used, 0);
  ExpectEnded(w);
}

// The backup's name is made new: whatever stands there already, a link
// planted there included, is neither written nor made read-only, and the
// download still counts.
TEST(DownloadCommand, ABackupNameThatExistsIsNotWrittenThrough) {
  // Link plants a symbolic link to the user's file, DanglingLink a link to a file that does not
  // exist, and File an ordinary earlier backup with the same name.
  enum Kind { Link, DanglingLink, File };
  struct Case {
    const char* name;
    Kind kind;
    const char* after;
  } cases[] = {
      {"a link to the user's file", Link, "MK1TRA-S_251224_140509.kvt->site.kvt"},
      {"a dangling link", DanglingLink, "MK1TRA-S_251224_140509.kvt->missing.kvt"},
      {"an earlier backup of that second", File, "MK1TRA-S_251224_140509.kvt=earlier"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandWorld w;
    w.FillRecords(3);
    w.ws.Settings.Backup = true;
    w.commands.Now = [] { return QDateTime(QDate(2025, 12, 24), QTime(14, 5, 9)); };
    const QString site = w.dir.filePath(QStringLiteral("site.kvt"));
    WriteBytes(site, "the user's");
    const QString backup = w.dir.filePath(QStringLiteral("Backup/MK1TRA-S_251224_140509.kvt"));
    switch (c.kind) {
      // QFile::link creates a symbolic link at the backup path.
      case Link: QFile::link(site, backup); break;
      case DanglingLink: QFile::link(w.dir.filePath(QStringLiteral("Backup/missing.kvt")), backup); break;
      case File: WriteBytes(backup, "earlier"); break;
    }
    w.commands.MenuDownloadClick();
    EXPECT_TRUE(w.ws.Memory.MemoryDownloaded);
    // The clash is reported once as kCannotOpen, and the download still counts as done.
    EXPECT_EQ(w.messages.Texts(), Texts({txt::kCannotOpen}));
    // The Backup folder must hold only the planted entry, unchanged, as the row's after text
    // shows.
    EXPECT_EQ(FolderPicture(w.dir.filePath(QStringLiteral("Backup"))).toStdString(), c.after);
    EXPECT_EQ(ReadBytes(site), "the user's");
    // The user's file keeps its contents and its owner write bit, so nothing was written or made
    // read-only through the link.
    EXPECT_TRUE(QFile::permissions(site) & QFile::WriteOwner);
    ExpectEnded(w);
  }
}

TEST(DownloadCommand, BackupNamesStayInTheBackupFolder) {
  const QDateTime t(QDate(2025, 12, 24), QTime(14, 5, 9));
  const QString app = QStringLiteral("/opt/kvx");
  const struct {
    const char* model;
    const char* name;
  } cases[] = {
      {"MK1TRA-S", "MK1TRA-S_251224_140509.kvt"},
      {"../../etc/x", ".._.._etc_x_251224_140509.kvt"},
      {"..", ".._251224_140509.kvt"},
      {"a\\b:c", "a_b_c_251224_140509.kvt"},
      {"", "_251224_140509.kvt"},
  };
  for (const auto& c : cases) {
    // In these rows, slash, backslash and colon all become underscores while dots stay. For
    // example, "../../etc/x" gives ".._.._etc_x" before the time suffix, and an empty model gives
    // a name starting with the underscore.
    const QString path = TLinkCommands::BackupFile(app, QString::fromUtf8(c.model), t);
    EXPECT_EQ(path, app + QStringLiteral("/Backup/") + QLatin1String(c.name)) << c.model;
    // The directory of every path must be the Backup folder itself, so no model string can reach
    // outside it.
    EXPECT_EQ(QFileInfo(path).absolutePath(), app + QStringLiteral("/Backup")) << c.model;
  }
}

TEST(DownloadCommand, KeepsTheCommentsShownWithADataFileOpen) {
  CommandWorld w;
  w.FillRecords(4);
  w.commands.MenuDownloadClick();
  ASSERT_TRUE(w.ws.Memory.MemoryDownloaded);
  w.ws.Records[2].User[1] = QStringLiteral("on disk");
  const QString file = w.dir.filePath(QStringLiteral("site.kvt"));
  kvx::DataContext ctx = w.ws.Context(w.rx->Device, w.rx->Image, w.rx->EncodedImage);
  // The file is saved with "on disk" so that the named pass differs from what is typed afterwards.
  ASSERT_TRUE(SaveDataFile(ctx, file));
  // named covers a file with a path that was saved before, and false covers a new file with no
  // path.
  for (const bool named : {true, false}) {
    // A comment typed since the save, in a saved file and in a new one.
    w.ws.DataFile.DataFileOpen = true;
    w.ws.DataFile.DataFilePath = named ? file : QString();
    w.ws.Records[2].User[1] = named ? QStringLiteral("typed") : QStringLiteral("new");
    w.ws.DataFile.FileSaved = false;
    w.shell.calls.clear();
    // With a data file open, the download must not touch the shown records or show page 0, and
    // FileSaved stays false.
    w.commands.MenuDownloadClick();
    EXPECT_EQ(w.ws.Records[2].User[1], named ? QStringLiteral("typed") : QStringLiteral("new"));
    EXPECT_FALSE(w.shell.calls.contains("ShowPage 0"));
    // The typed comment is still to be saved.
    EXPECT_FALSE(w.ws.DataFile.FileSaved);
  }
}

// The question comes once a receiver is logged in (a login may close the
// data file) and before anything is sent; a No to it keeps every record
// and online mode as they were.
TEST(DownloadCommand, AsksBeforeTheShownRecordsAreReplaced) {
  for (const bool loggedIn : {true, false}) {
    SCOPED_TRACE(loggedIn ? "logged in" : "logging in first");
    CommandWorld w;
    w.FillRecords(4);
    // Only the logged-in pass logs in first; the other pass leaves the download to log in.
    if (loggedIn) w.commands.MenuLoginClick();
    w.ws.Link.Online = loggedIn;
    const QStringList before = w.RecordTexts();
    // Answering the record question with keep must stop the download before anything is sent.
    w.shell.dropRecords = false;
    w.shell.calls.clear();
    w.commands.MenuDownloadClick();
    // The question is asked once, after the login, in both passes.
    EXPECT_EQ(w.shell.recordQueries, 1);
    EXPECT_TRUE(w.ws.Link.LoggedIn);
    EXPECT_FALSE(w.ws.Memory.MemoryDownloaded);
    EXPECT_EQ(w.RecordTexts(), before);
    EXPECT_TRUE(w.shell.calls.filter("CommForm").isEmpty());
    EXPECT_TRUE(w.shell.calls.filter("StopOnline").isEmpty());
    ExpectEnded(w);

    // Answering drop lets the same command download, and the question is counted a second time.
    w.shell.dropRecords = true;
    w.commands.MenuDownloadClick();
    EXPECT_EQ(w.shell.recordQueries, 2);
    EXPECT_TRUE(w.ws.Memory.MemoryDownloaded);
    EXPECT_FALSE(w.RecordTexts().isEmpty());
  }
}

TEST(LogoutCommand, AsksAboutTheMemoryFirstAndCancelKeepsTheLogin) {
  CommandWorld w;
  w.commands.MenuLoginClick();
  ASSERT_TRUE(w.ws.Link.LoggedIn);
  // Refusing to drop the memory cancels the logout, and the login stays.
  w.shell.dropMemory = false;
  w.commands.MenuLoginClick();
  EXPECT_TRUE(w.ws.Link.LoggedIn);
  EXPECT_EQ(w.shell.memoryQueries, 1);
  // Another receiver: the logout that follows asks too.
  w.SetPassword("changed");
  w.commands.MenuDownloadClick();
  EXPECT_TRUE(w.ws.Link.LoggedIn);
  EXPECT_EQ(w.shell.memoryQueries, 2);
  w.shell.dropMemory = true;
  // Once the memory may be dropped, the logout goes through after a third question.
  w.commands.MenuLoginClick();
  EXPECT_FALSE(w.ws.Link.LoggedIn);
  EXPECT_EQ(w.shell.memoryQueries, 3);
  ExpectEnded(w);
}

TEST(UploadCommand, NoToTheQuestionOpensNoConnection) {
  CommandWorld w;
  w.commands.MenuLoginClick();
  ASSERT_TRUE(w.ws.Link.LoggedIn);
  // Records to send: the receiver's own.
  w.commands.MenuDownloadClick();
  w.ClearLog();
  w.ws.Link.Online = true;
  w.ws.Memory.MemoryChanged = true;
  w.messages.Answer(kvx::IdNo);
  w.commands.MenuUploadClick();
  EXPECT_EQ(w.messages.Texts(), Texts({txt::kAskUpload}));
  // No input chunks reach the simulator, so a No sends nothing. Online mode and MemoryChanged stay
  // as they were.
  EXPECT_TRUE(w.sim.InputChunks().empty());
  EXPECT_TRUE(w.shell.calls.filter("StopOnline").isEmpty());
  EXPECT_TRUE(w.ws.Link.Online);
  EXPECT_TRUE(w.ws.Memory.MemoryChanged);
  ExpectEnded(w);
}

// A data file of a larger memory than the receiver's, opened before the
// login: the login takes none of its records away, a save writes them all,
// and an upload sends what the receiver holds, saying so when that is not
// every record.
TEST(LoginCommand, KeepsEveryRecordOfADataFileLargerThanTheReceiver) {
  // 1000 records do not fit the halved memory and 40 do; the assertion below checks this split.
  for (const int filled : {1000, 40}) {
    SCOPED_TRACE(filled);
    CommandWorld w(Via::Tcp);
    w.FillRecords(filled);
    w.commands.MenuDownloadClick();
    const int full = w.rx->Device.Positions;
    // digits is the length of the empty record pattern, the characters one record takes in the
    // image.
    const int digits = static_cast<int>(w.rx->Device.EmptyPattern.size());
    ASSERT_EQ(static_cast<int>(w.ws.Records.size()), full + 1);
    const int used = w.rx->Device.UsedCount;
    // The last used record gets a comment, so the saved file's end can be seen in comparisons.
    w.ws.Records[std::size_t(used - 1)].User[1] = QStringLiteral("typed");
    const QString file = w.dir.filePath(QStringLiteral("site.kvt"));
    kvx::DataContext ctx = w.ws.Context(w.rx->Device, w.rx->Image, w.rx->EncodedImage);
    ASSERT_TRUE(SaveDataFile(ctx, file));
    const QByteArray bytes = kvx::test::ReadBytes(file);
    // This click logs out, because the download above logged in.
    w.commands.MenuLoginClick();
    ASSERT_FALSE(w.ws.Link.LoggedIn);

    // A receiver of half that memory, with a mark after it that no write may reach.
    auto layout = w.sim.GetLayout();
    // Halves the memory. For example, start 0 and end 999 give a size of 1000, and the new end is
    // 0 + 500 - 1 = 499.
    layout.memoryEnd = layout.memoryStart + (layout.memoryEnd - layout.memoryStart + 1) / 2 - 1;
    w.sim.SetLayout(layout);
    // Each record takes digits / 2 bytes, so capacity counts the records the halved memory holds.
    const int capacity = (layout.memoryEnd - layout.memoryStart + 1) / (digits / 2);
    const bool fits = used <= capacity;
    ASSERT_EQ(fits, filled != 1000);
    w.FillRecords(3, 11);
    // 32 bytes are written just past the new end; the upload must leave them unchanged.
    const std::vector<std::uint8_t> mark(32, 0x5A);
    w.sim.WriteMemory(layout.memoryEnd + 1, mark);
    // The file is opened while no receiver is logged in, so its larger record count is accepted.
    ASSERT_TRUE(Otevri(ctx, file));
    w.ws.DataFile.DataFileOpen = true;
    w.ws.DataFile.DataFilePath = file;
    const QStringList records = w.RecordTexts();
    ASSERT_EQ(records.size(), used);

    w.commands.MenuLoginClick();
    ASSERT_TRUE(w.ws.Link.LoggedIn);
    EXPECT_TRUE(w.RecordTexts() == records);
    ASSERT_TRUE(SaveDataFile(ctx, file));
    EXPECT_TRUE(kvx::test::ReadBytes(file) == bytes) << FileHead(file);
    // Opened now, the same file is one the receiver cannot hold.
    w.ClearLog();
    // Opening the same file while logged in is refused with kFileMorePositions, and the shown
    // records stay as they were.
    EXPECT_FALSE(Otevri(ctx, file));
    EXPECT_EQ(w.messages.Texts(), Texts({txt::kFileMorePositions}));
    EXPECT_TRUE(w.RecordTexts() == records);

    w.ClearLog();
    // The Ok answers the more-positions notice, which appears only when the records do not fit;
    // the Yes answers the upload question.
    if (!fits) w.messages.Answer(kvx::IdOk);
    w.messages.Answer(kvx::IdYes);
    w.ws.Memory.MemoryChanged = true;
    w.commands.MenuUploadClick();
    ExpectEnded(w);
    EXPECT_EQ(w.messages.Texts(),
              fits ? Texts({txt::kAskUpload}) : Texts({txt::kFileMorePositions, txt::kAskUpload}));
    const QString sent = QString::fromStdString(w.sim.RecordImage());
    // The receiver's image spans the whole halved memory, at two characters per byte.
    EXPECT_EQ(sent.size(), (layout.memoryEnd - layout.memoryStart + 1) * 2);
    // Only the first min(used, capacity) records are compared with the file's third line, which
    // holds the record data.
    const int shared = std::min(used, capacity) * digits;
    kvx::LineReader reader;
    ASSERT_TRUE(reader.Open(file));
    EXPECT_TRUE(sent.left(shared) == reader.Lines().value(2).left(shared));
    if (fits) {
      // When all records fit, the slot after the last one must read as an empty record of 'F'
      // characters.
      EXPECT_EQ(sent.mid(shared, digits), QString(digits, u'F'));
    }
    EXPECT_EQ(w.sim.ReadMemory(layout.memoryEnd + 1, 32), mark);
    // Unless every record fits, the receiver holds only part of them.
    EXPECT_EQ(w.ws.Memory.MemoryChanged, !fits);
    EXPECT_TRUE(w.RecordTexts() == records);
    ASSERT_TRUE(SaveDataFile(ctx, file));
    EXPECT_TRUE(kvx::test::ReadBytes(file) == bytes) << FileHead(file);

    // A download brings the receiver's memory, no more positions.
    w.commands.MenuDownloadClick();
    // A download afterwards brings only the receiver's capacity of positions.
    EXPECT_EQ(w.rx->Device.Positions, capacity);
    EXPECT_EQ(static_cast<int>(w.ws.Records.size()), capacity + 1);
  }
}

TEST(DownloadCommand, AnotherReceiverLogsOutBeforeAnyTransfer) {
  CommandWorld w;
  w.commands.MenuLoginClick();
  ASSERT_TRUE(w.ws.Link.LoggedIn);
  // Changing the password makes the simulator differ from the receiver that was logged in.
  w.SetPassword("changed");
  w.shell.calls.clear();
  w.commands.MenuDownloadClick();
  EXPECT_FALSE(w.ws.Link.LoggedIn);
  // The command logs out with kOtherReceiver and opens no transfer form.
  EXPECT_EQ(w.messages.Texts(), Texts({txt::kOtherReceiver}));
  EXPECT_TRUE(w.shell.calls.filter("CommForm").isEmpty());
  ExpectEnded(w);
}

}  // namespace
