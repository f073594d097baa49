/*
 * Drives one reproducible run per seed: Sequence builds the receiver image and the data files,
 * starts the program, then alternates Step and Differences until a step leaves a difference or the
 * steps run out. Every random draw comes from the one generator rng_, so a seed always replays the
 * same commands, answers and receptions. In each step the model performs the command first and
 * draws every answer, file choice and typed password through callbacks that also record them.
 * Those records are then queued, in the same order, for Answerer, PasswordDialogs, the file
 * chooser and the record editor before the program's command is triggered. Differences then
 * compares flags, views, the online panel, the list files, the receiver's memory and every file
 * written with what the model holds.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <iostream>
#include <random>
#include <set>

#include "SequenceModel.h"
#include "app/forms/OnlineController.h"
#include "link/Komunikace.h"
#include "platform/Texts.h"
#include "support/ProgramRun.h"

// Random sequences of the commands a user takes with files and a receiver,
// online mode and its receptions included, run through the real main window
// against the simulator. After every command the program must show what a
// model of its own says, the receiver must hold what was uploaded last and
// the password last set, every file written must read back as what was
// shown, a saved data file must equal what is shown, and the battery list
// and the history must hold, in their files and on their pages, the
// receptions that reached them.
//
// KVX_SEQUENCE_SEEDS ("7" or "100-399") and KVX_SEQUENCE_STEPS choose other
// seeds (one test each) and lengths than the fixed ones, for long runs by hand;
// KVX_SEQUENCE_LOG prints every sequence's commands, passed or not.

namespace {

namespace txt = kvx::txt;
namespace seq = kvx::test::seq;
using kvx::IdCancel;
using kvx::IdNo;
using kvx::IdOk;
using kvx::IdYes;
using kvx::test::ProgramRun;
using kvx::test::PumpUntil;
using seq::Cell;
using seq::Change;
using seq::FileData;
using seq::Slot;
using seq::Tx;

// Records every message and answers the questions from a queue (Cancel when
// it runs out).
class Answerer {
 public:
  // Installs itself as the message handler and keeps the handler it replaced. Every message text
  // is recorded for comparison with the model's messages. A message offering only OK is answered
  // OK without taking anything from the queue, so the queue holds answers to real questions only.
  Answerer() {
    previous_ = kvx::SetMessageHandler([this](const kvx::MessageRequest& r) {
      texts << r.text;
      if (r.buttons == kvx::MsgButtons::Ok) return int(IdOk);
      if (queue.empty()) return int(IdCancel);
      const int a = queue.front();
      queue.pop_front();
      return a;
    });
  }
  // Puts the replaced handler back, so the handler that captures this object cannot be called
  // after the object is gone; copying is deleted for the same captured address.
  ~Answerer() { kvx::SetMessageHandler(previous_); }
  Answerer(const Answerer&) = delete;
  Answerer& operator=(const Answerer&) = delete;

  // Compared in Differences with the messages the model expects for the step.
  QStringList texts;
  // Filled at each step with the answers the model drew, in the order it drew them.
  std::deque<int> queue;

 private:
  kvx::MessageHandler previous_;
};

// Answers the login prompt and the password change from a queue, one OK or
// Cancel each time it finds one of them up (Cancel when the queue has run out).
class PasswordDialogs {
 public:
  // Polls every 5 ms because a modal dialog runs its own event loop, and the timer keeps firing
  // inside it, so the dialog can be answered while the command that opened it is still waiting.
  PasswordDialogs() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start(5);
  }
  // For each OK or Cancel in turn: the dialog ("Login", "Change") and what is typed (none: Cancel).
  std::deque<std::pair<QString, std::optional<seq::Typed>>> queue;
  // The dialogs answered, one entry per OK or Cancel.
  QStringList answered;

 private:
  // Acts only on the login and password-change dialogs; any other modal is left alone. Each dialog
  // found takes one queue entry, and it is answered from that entry only when the entry names the
  // same dialog, otherwise it is cancelled; either way "answered" records it, so a dialog the
  // model did not expect shows up as a difference.
  void Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    const QString name = modal->objectName();
    const bool login = name == u"TLoginForm";
    if (!login && name != u"TChangePassForm") return;
    const QString dialog = login ? QStringLiteral("Login") : QStringLiteral("Change");
    answered << dialog;
    std::optional<seq::Typed> typed;
    // A queue entry for the other dialog is still popped on the next line, so a mismatch cancels
    // this dialog and drops that entry rather than keeping it for later.
    if (!queue.empty() && queue.front().first == dialog) typed = queue.front().second;
    if (!queue.empty()) queue.pop_front();
    if (!typed) {
      modal->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
      return;
    }
    auto* edit =
        modal->findChild<QLineEdit*>(login ? QStringLiteral("EditPassword") : QStringLiteral("EditNewPass"));
    // The change dialog also needs the old password, filled before the new one; Return then
    // accepts the dialog as the user would.
    if (!login) modal->findChild<QLineEdit*>(QStringLiteral("EditOldPass"))->setText(typed->old);
    edit->setText(typed->text);
    QTest::keyClick(edit, Qt::Key_Return);
  }

  QTimer timer_;
};

// The order of the values is the index into the arrays of Name and Action, so a new command must
// be added at the same place in both.
enum class Command {
  New,
  Open,
  OpenBackup,
  Close,
  Save,
  SaveAs,
  Import,
  Login,
  Download,
  Upload,
  Add,
  Edit,
  Delete,
  Online,
  PassChange,
  Receive,
  AddReceived,
  Lists
};

// Indexes the array by the enum's value; the strings appear in the step log and nowhere else.
const char* Name(Command c) {
  static const char* names[] = {"New",    "Open",   "OpenBackup", "Close",   "Save",        "SaveAs",
                                "Import", "Login",  "Download",   "Upload",  "Add",         "Edit",
                                "Delete", "Online", "PassChange", "Receive", "AddReceived", "Lists"};
  return names[static_cast<int>(c)];
}

// The menu item of a command; null for those that have none.
const char* Action(Command c) {
  // Receive, AddReceived and Lists have no menu item: Step drives them through the simulator, the
  // panel's Add button and the list pages instead.
  static const char* actions[] = {
      "MenuNew",    "MenuOpen",   "MenuOpenBackup", "MenuClose",  "MenuSave", "MenuSaveAs",
      "MenuImport", "MenuLogin",  "MenuDownload",   "MenuUpload", "MenuAdd",  "MenuEdit",
      "MenuDelete", "MenuOnline", "MenuPassChange", nullptr,      nullptr,    nullptr};
  return actions[static_cast<int>(c)];
}

// The commands that must be enabled between two commands: none is left held.
const char* const kCommCommands[] = {"MenuLogin",  "MenuPassChange", "MenuDownload",
                                     "MenuUpload", "MenuOnline",     "MenuCommSetup"};

// Any value other than IdYes and IdNo prints as Cancel.
const char* AnswerName(int a) { return a == IdYes ? "Yes" : a == IdNo ? "No" : "Cancel"; }

// Each digit is drawn uniformly from the sixteen upper-case hex digits, e.g. 5 digits for a serial
// and 2 for a prefix.
QString Hex(std::mt19937& rng, int digits) {
  QString s;
  for (int i = 0; i < digits; ++i)
    s += QStringLiteral("0123456789ABCDEF")[std::uniform_int_distribution(0, 15)(rng)];
  return s;
}

// Letters, digits, blanks inside and letters that the code page writes as
// one byte above 7Fh.
QString Word(std::mt19937& rng, int most, int least = 0) {
  // Word takes the longest length first and the shortest second, the reverse of PasswordWord;
  // Word(rng, 16) gives 0 to 16 letters.
  static const QString letters =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 \u00E1\u00E9\u00ED\u00F3\u00FD\u00C4\u00F6");
  const int n = std::uniform_int_distribution(least, most)(rng);
  QString s;
  for (int i = 0; i < n; ++i)
    s += letters[std::uniform_int_distribution<qsizetype>(0, letters.size() - 1)(rng)];
  // A trailing blank becomes Z, so a word never ends in a blank, though it may start with one.
  if (s.endsWith(u' ')) s.back() = u'Z';
  return s;
}

// True with probability p; each call takes one draw from the generator.
bool Chance(std::mt19937& rng, double p) { return std::bernoulli_distribution(p)(rng); }

// Letters of a password: blanks inside, and letters of the code page above
// 7Fh, where it differs from Latin-1 too.
QString PasswordWord(std::mt19937& rng, int least, int most) {
  // PasswordWord takes the shortest length first, unlike Word.
  static const QString letters = QStringLiteral("abcXYZ0189 \u00E1\u00F6\u010D\u0159\u0161\u017E");
  const int n = std::uniform_int_distribution(least, most)(rng);
  QString s;
  for (int i = 0; i < n; ++i)
    s += letters[std::uniform_int_distribution<qsizetype>(0, letters.size() - 1)(rng)];
  // As in Word, a trailing blank is turned into Z; blanks stay possible at the start and inside.
  if (s.endsWith(u' ')) s.back() = u'Z';
  return s;
}

// The clock as the lists keep it: the local time without a time zone.
QDateTime ListClock() {
  // The wall-clock fields are labelled UTC so they compare field by field with the times
  // WithinStamp reads from the list files, which carry no zone either.
  const QDateTime now = QDateTime::currentDateTime();
  return QDateTime(now.date(), now.time(), Qt::UTC);
}

// A list file's lines as the model reads them.
std::optional<QStringList> ListLines(const QString& path) {
  // A missing file gives nullopt, which ListDifferences compares with the model's flag for whether
  // the list was written.
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  // Lines end in CRLF, so the final line break leaves an empty last entry that is removed; an
  // empty file therefore yields no lines.
  QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
  if (lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// A list line's time lies within the step that set it (the file keeps whole seconds).
bool WithinStamp(const QString& text, const seq::Stamp& stamp) {
  // Parses the dd.MM.yyyy hh:mm:ss form first; if that fails the date-only form is tried, and text
  // that parses as neither is out of range.
  QDateTime time = QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy hh:mm:ss"));
  // Midnight is the date alone.
  if (!time.isValid()) time = QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy"));
  if (!time.isValid()) return false;
  const QDateTime at(time.date(), time.time(), Qt::UTC);
  // The step's start is cut to whole seconds because the file drops the milliseconds: a step begun
  // at 10:00:05.730 must accept an entry written as 10:00:05.
  const QDateTime from = stamp.from.addMSecs(-stamp.from.time().msec());
  return from <= at && at <= stamp.to;
}

template <class T>
const T& Pick(std::mt19937& rng, const std::vector<T>& from) {
  // The vector must not be empty; the index is drawn uniformly from 0 to size - 1.
  return from[std::size_t(std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng))];
}

// One slot as text for the failure messages, with the four user fields between bars.
QString Show(const Slot& s) {
  if (!s) return QStringLiteral("empty");
  return QStringLiteral("%1 %2 %3 %4 %5 h%6 [%7|%8|%9|%10] id%11 %12 %13")
      .arg(s->function, s->serial, s->buttons, s->channels, s->time, s->head)
      .arg(s->user[0], s->user[1], s->user[2], s->user[3])
      .arg(s->userId)
      .arg(s->txType, s->prefix);
}

// Turns a record the program holds into the model's form; an empty record is an empty slot, and
// the head is copied only when the model has one, so models without a head compare equal.
Slot ShownSlot(const TData& r, bool head) {
  if (r.Empty) return Slot();
  Tx tx;
  tx.function = r.Function;
  tx.serial = r.Serial;
  tx.buttons = r.Buttons;
  tx.channels = r.Channels;
  tx.time = r.Time;
  if (head) tx.head = r.Data.left(1);
  tx.userId = r.UserID;
  tx.user = r.User;
  tx.txType = r.TxType;
  tx.prefix = r.SerialPrefix;
  return tx;
}

// The records a data file holds, with their comments, by position.
std::vector<Slot> SlotsOf(const FileData& file) {
  // Index 0 is left empty so that indices equal positions; only Record cells get a slot.
  std::vector<Slot> onFile(std::size_t(file.n) + 1);
  for (int i = 1; i <= file.n; ++i) {
    const Cell& c = file.cells[std::size_t(i)];
    if (c.kind != Cell::Record) continue;
    Tx tx = c.tx;
    const Tx& k = file.comments[std::size_t(i)];
    // The image keeps only a stored name, so the user fields, ID, type and prefix come from the
    // comments at the same position, as the program shows them after opening the file.
    tx.userId = k.userId;
    tx.user = k.user;
    tx.txType = k.txType;
    tx.prefix = k.prefix;
    onFile[std::size_t(i)] = tx;
  }
  return onFile;
}

// A receiver that has a password from the start now and then.
std::string FirstPassword(std::mt19937& rng) { return Chance(rng, 0.25) ? "1234" : ""; }

// One seed's whole run. The members are initialised in declaration order, so rng_ is seeded before
// firstPassword_ draws from it, and run_ is built with that password.
class Sequence {
 public:
  Sequence(unsigned seed, int steps)
      : seed_(seed), steps_(steps), rng_(seed), firstPassword_(FirstPassword(rng_)), run_(firstPassword_) {}

  // The fixtures are written before the program starts, and the model is built after it, on the
  // same receiver cells and the program's folder; the settings are drawn last, once both exist.
  // The loop checks the starting state before step 1 and stops at the first step that leaves a
  // difference.
  void Run() {
    MakeFixtures();
    run_.Start();
    model_ = std::make_unique<seq::Model>(receiver_, run_.dir.path());
    model_->text = [this](int n) { return run_.Text(n); };
    model_->password = QString::fromStdString(firstPassword_);
    ChooseSettings();
    // The notice of a reception waits for the sequence, which handles it when
    // it means to: the handling is the timer's, without its 500 ms.
    NoticeTimer().setInterval(kNoticeHeld);
    RetryTimer().setInterval(kNoticeHeld);
    // Counts every entry into RetryWait; HandleNotice compares this count before and after a
    // reception to know how many retry waits it has seen.
    QObject::connect(&OnlineMode(), &TOnlineMode::stateChanged, [this] {
      if (OnlineMode().State() == TOnlineMode::TState::RetryWait) ++retryWaits_;
    });
    // A failed read is tried again at once; the retry wait is the sequence's.
    TLinkTiming timing = Link().Timing();
    timing.RetryPauseMs = 5;
    Link().SetTiming(timing);
    // The answerer and the dialog helper live only for this call; the pointers to them are cleared
    // before they go out of scope.
    Answerer answerer;
    answerer_ = &answerer;
    PasswordDialogs dialogs;
    dialogs_ = &dialogs;
    QStringList differences = Differences();
    for (int step = 1; step <= steps_ && differences.isEmpty(); ++step) {
      Step(step);
      differences = Differences();
    }
    // The failure report carries the whole log, so the seed and the logged commands are enough to
    // replay the run by hand.
    if (!differences.isEmpty())
      ADD_FAILURE() << "seed " << seed_ << ", after step " << log_.size() << ":\n  "
                    << log_.join(QStringLiteral("\n  ")).toStdString() << "\ndiffers:\n  "
                    << differences.join(QStringLiteral("\n  ")).toStdString()
                    << "\nmodel: " << seq::Describe(model_->memory).toStdString();
    if (qEnvironmentVariableIsSet("KVX_SEQUENCE_LOG"))
      std::cout << "seed " << seed_ << ":\n  " << log_.join(QStringLiteral("\n  ")).toStdString()
                << std::endl;
    answerer_ = nullptr;
    dialogs_ = nullptr;
  }

 private:
  // An hour, far longer than any run, so neither timer fires on its own and each reception is
  // handled when the sequence chooses.
  static constexpr int kNoticeHeld = 3600 * 1000;

  // The window's innards that online mode is driven and watched through.
  TOnlineMode& OnlineMode() { return run_.Form().Online().Mode(); }
  // The program's timers are found by object name each time they are used.
  QTimer& NoticeTimer() { return *run_.Form().findChild<QTimer*>(QStringLiteral("OnLineTimer")); }
  QTimer& RetryTimer() { return *run_.Form().findChild<QTimer*>(QStringLiteral("TimeOutTimer")); }
  TKomunikace& Link() { return run_.Form().Shell().Connection; }

  // Levels, the history's length and FindLast drawn for the run, the same in
  // the program and the model.
  void ChooseSettings() {
    // Each value is assigned to the program's settings and the model in one expression, so both
    // always hold the same value. Levels are drawn from a list in which 3 counts three times and 4
    // twice; the history length is 1 to 6 seven times in ten, otherwise 100.
    TAppSettings& s = run_.Ws().Settings;
    const auto level = [this] { return Pick(rng_, std::vector<int>{0, 1, 2, 3, 3, 3, 4, 4}); };
    model_->batteryLevel = s.BatteryMonitorLevel = level();
    model_->historyLevel = s.HistoryMonitorLevel = level();
    model_->historyLength = s.HistoryLength =
        Chance(rng_, 0.7) ? std::uniform_int_distribution(1, 6)(rng_) : 100;
    model_->findLast = s.FindLast = Chance(rng_, 0.5);
    log_ << QStringLiteral(
                "settings: battery level %1, history level %2, history length %3, FindLast %4, "
                "password \"%5\"")
                .arg(s.BatteryMonitorLevel)
                .arg(s.HistoryMonitorLevel)
                .arg(s.HistoryLength)
                .arg(s.FindLast)
                .arg(model_->password);
  }

  // What the user types into a password dialog, or Cancel: mostly what works.
  std::optional<seq::Typed> Type(const QString& dialog, int attempt) {
    const QString& password = model_->password;
    // Otherwise the user cancels 8 times in 100.
    if (Chance(rng_, attempt > 3 ? 0.6 : 0.08)) return std::nullopt;
    // Draws 1 to 10 password letters until they differ from the given text, so a wrong password is
    // wrong for sure.
    const auto other = [&](const QString& not_) {
      QString s;
      do s = PasswordWord(rng_, 1, 10);
      while (s == not_);
      return s;
    };
    // Login: the right password 80 %, another one 13 %, and 7 % a 17-letter one.
    if (dialog == u"Login") {
      const double r = std::uniform_real_distribution(0.0, 1.0)(rng_);
      if (r < 0.8) return seq::Typed{{}, password};
      if (r < 0.93) return seq::Typed{{}, other(password)};
      return seq::Typed{{}, PasswordWord(rng_, 17, 17)};
    }
    seq::Typed t;
    // Without a password the old one's field is hidden.
    t.old = password.isEmpty() || Chance(rng_, 0.9) ? password : other(password);
    const double r = std::uniform_real_distribution(0.0, 1.0)(rng_);
    // New password: 60 % 1 to 16 letters, 10 % empty, 8 % the same as now, 8 % ending in a blank,
    // 7 % with a letter that PasswordWord never uses, 7 % 17 to 20 letters.
    if (r < 0.6)
      t.text = PasswordWord(rng_, 1, 16);
    else if (r < 0.7)
      t.text = QString();
    else if (r < 0.78)
      t.text = password;
    else if (r < 0.86)
      t.text = PasswordWord(rng_, 1, 8) + u' ';
    else if (r < 0.93)
      t.text = PasswordWord(rng_, 0, 6) + QChar(0x0416) + PasswordWord(rng_, 0, 6);
    else
      t.text = PasswordWord(rng_, 17, 20);
    return t;
  }

  // Transmitters the receiver reports: mostly those the records, the
  // receiver and the files know, with their buttons or others.
  seq::Reception RandomReception() {
    // 3 % of receptions report the all-zero code with any button and return at once, with no low
    // flag and no position drawn.
    seq::Reception r;
    if (Chance(rng_, 0.03)) {
      r.code = QStringLiteral("0000000");
      r.button = std::uniform_int_distribution(0, 15)(rng_);
      return r;
    }
    // Serials the model's memory or the receiver's cells hold, so that most receptions meet a
    // record.
    std::vector<Tx> known;
    for (const Slot& s : model_->memory.at)
      if (s) known.push_back(*s);
    for (const Cell& c : model_->receiver)
      if (c.kind == Cell::Record) known.push_back(c.tx);
    QString serial;
    r.button = std::uniform_int_distribution(0, 15)(rng_);
    // Three times in four a known transmitter is picked; then 60 % of those receptions report its
    // own button, read from the buttons text as hex.
    if (!known.empty() && Chance(rng_, 0.75)) {
      const Tx& tx = Pick(rng_, known);
      serial = tx.serial;
      if (Chance(rng_, 0.6)) r.button = tx.buttons.toInt(nullptr, 16);
    } else if (Chance(rng_, 0.3)) {
      // Otherwise 30 % take a serial NewTx made, which may sit in no record and no cell; serials_
      // holds at least the 30 serials MakeFixtures draws, so it is never empty here.
      serial = *std::next(serials_.begin(),
                          std::uniform_int_distribution<std::size_t>(0, serials_.size() - 1)(rng_));
    } else {
      // Otherwise a fresh serial, never 00000 or FFFFF.
      do serial = Hex(rng_, 5);
      while (serial == u"00000" || serial == u"FFFFF");
    }
    const double p = std::uniform_real_distribution(0.0, 1.0)(rng_);
    // The two prefix digits: 01 in 60 % of cases, A3 in 15 %, any two hex digits in 25 %; the code
    // is the prefix followed by the five-digit serial, seven characters in all.
    const QString prefix = p < 0.6 ? QStringLiteral("01") : p < 0.75 ? QStringLiteral("A3") : Hex(rng_, 2);
    r.code = prefix + serial;
    r.low = Chance(rng_, 0.4);
    // receiver.size() is the position count plus the unused index 0, so the position is drawn from
    // 0 to positions - 1.
    if (Chance(rng_, 0.6))
      r.position = std::uniform_int_distribution(0, int(model_->receiver.size()) - 2)(rng_);
    return r;
  }
  // Transmitters that the receiver and the files share, so that comments meet.
  Tx NewTx(bool head) {
    // Every serial is new to the run: insert fails on a duplicate and the loop draws again.
    Tx tx;
    QString serial;
    do serial = Hex(rng_, 5);
    while (serial == u"00000" || serial == u"FFFFF" || !serials_.insert(serial).second);
    tx.function = Pick(rng_, std::vector<QString>{"01", "02", "03", "04", "05"});
    tx.serial = serial;
    // The buttons are a single decimal digit 1 to 9 held as text, which RandomReception reads back
    // as hex.
    tx.buttons = QString::number(std::uniform_int_distribution(1, 9)(rng_));
    tx.channels = QStringLiteral("01");
    tx.time = Hex(rng_, 4);
    if (head) tx.head = QString::number(std::uniform_int_distribution(1, 9)(rng_));
    // Now and then a name longer than the image keeps: the receiver holds
    // its start, the files' comments the whole of it.
    tx.user[0] = Chance(rng_, 0.15) ? Word(rng_, 24, 17) : Word(rng_, 16);
    return tx;
  }

  // Adds what only the files' comments carry; the name in user[0] and the head are left as given.
  Tx WithComments(Tx tx) {
    if (Chance(rng_, 0.7)) tx.userId = std::uniform_int_distribution(1, 999)(rng_);
    tx.user[1] = Chance(rng_, 0.6) ? Word(rng_, 8) : QString();
    tx.user[3] = Chance(rng_, 0.3) ? Word(rng_, 8) : QString();
    if (Chance(rng_, 0.5)) tx.txType = QStringLiteral("Remote 4");
    if (Chance(rng_, 0.5)) tx.prefix = QStringLiteral("A1");
    return tx;
  }

  // A file of `n` positions: `txs` with holes of both kinds among them, erased after them.
  FileData MakeFile(const seq::RecordModel& m, int n, const std::vector<Tx>& txs, bool holes) {
    // cells and comments get index 0 unused, so indices equal positions; transmitters beyond
    // position n are dropped by the break.
    FileData f;
    f.model = m.name;
    f.n = n;
    f.cells.resize(std::size_t(n) + 1);
    f.comments.resize(std::size_t(n) + 1);
    int i = 1;
    for (const Tx& t : txs) {
      if (i > n) break;
      // A hole never falls on the first position or the last two; it takes a position of its own,
      // so the transmitter lands on the next one. Zero cells come seven times in ten, erased ones
      // three.
      if (holes && i > 1 && i < n - 1 && Chance(rng_, 0.15))
        f.cells[std::size_t(i++)].kind = Chance(rng_, 0.7) ? Cell::Zero : Cell::Erased;
      Tx image = t;
      Tx comments = WithComments(t);
      // Now and then a comment that is not the name in the image: edited by
      // hand, it stands and a save or an upload writes it into the image.
      if (Chance(rng_, 0.1)) comments.user[0] = QStringLiteral("OTHER");
      // The image side keeps only the name, with neutral ID, type and prefix, so those fields on
      // screen can only come from the comments.
      image.userId = 0;
      image.user = {t.user[0], {}, {}, {}};
      image.txType = QStringLiteral("-");
      image.prefix = QStringLiteral("x0");
      f.cells[std::size_t(i)] = {Cell::Record, image};
      f.comments[std::size_t(i++)] = comments;
    }
    return f;
  }

  void MakeFixtures() {
    // A pool of 30 transmitters is shared by the receiver and the files, so a download or an
    // import meets comments for records the receiver holds.
    const seq::RecordModel& rx = seq::ReceiverModel();
    const int positions = run_.Device().Positions;
    std::vector<Tx> pool;
    for (int i = 0; i < 30; ++i) pool.push_back(NewTx(false));
    // some(most) takes each pool transmitter with even chance, in pool order, until it has most.
    const auto some = [&](int most) {
      std::vector<Tx> out;
      for (const Tx& t : pool)
        if (Chance(rng_, 0.5) && static_cast<int>(out.size()) < most) out.push_back(t);
      return out;
    };
    // full has exactly as many transmitters as the receiver has positions, topped up with new ones
    // when the pool's draw falls short.
    std::vector<Tx> full = some(positions);
    while (static_cast<int>(full.size()) < positions) full.push_back(NewTx(false));
    // The receiver: mostly some of them with holes, erased after them; now
    // and then full or erased.
    const int kind = std::uniform_int_distribution(0, 9)(rng_);
    // kind 0 (one run in ten) gives an empty receiver, kind 1 (one in ten) a full one, the rest up
    // to 20 transmitters with holes.
    const FileData memory = kind == 0   ? MakeFile(rx, positions, {}, false)
                            : kind == 1 ? MakeFile(rx, positions, full, false)
                                        : MakeFile(rx, positions, some(20), true);
    receiver_ = memory.cells;
    QString image;
    // The image is encoded from the full cells first; only after that are the model's cells cut to
    // the stored name with the other user fields cleared, which is what the receiver can give
    // back.
    for (int i = 1; i <= positions; ++i) image += seq::EncodeCell(rx, receiver_[std::size_t(i)]);
    for (Cell& c : receiver_) c.tx.user = {seq::StoredName(c.tx.user[0]), {}, {}, {}};
    std::vector<std::uint8_t> bytes;
    // Each pair of hex digits becomes one byte; an odd digit at the end would be dropped.
    for (qsizetype i = 0; i + 1 < image.size(); i += 2)
      bytes.push_back(std::uint8_t(image.mid(i, 2).toUInt(nullptr, 16)));
    run_.sim.WriteMemory(run_.sim.GetLayout().memoryStart, bytes);

    // More than the receiver holds.
    std::vector<Tx> big = full;
    for (int i = 0; i < 12; ++i) big.push_back(NewTx(false));
    // other.kvt belongs to the other model and has head digits: 3 on the shared transmitters and a
    // drawn digit on one new one.
    std::vector<Tx> other;
    for (const Tx& t : some(12)) {
      Tx o = t;
      o.head = QStringLiteral("3");
      other.push_back(o);
    }
    other.push_back(NewTx(true));
    // Five fixture files; their paths are kept for the file choosers.
    for (const auto& [name, file] : std::vector<std::pair<QString, FileData>>{
             {"site.kvt", MakeFile(rx, positions, some(25), true)},
             {"full.kvt", MakeFile(rx, positions, full, false)},
             {"small.kvt", MakeFile(rx, 40, some(15), true)},
             {"other.kvt", MakeFile(seq::OtherModel(), 40, other, true)},
             {"big.kvt", MakeFile(rx, seq::ReceiverModel().newPositions, big, true)}}) {
      seq::WriteFile(run_.Path(name), file);
      fixtures_.push_back(run_.Path(name));
    }
  }

  // The .kvt files in the Backup folder, with full paths.
  QStringList Backups() const {
    QStringList found;
    for (const QString& name : QDir(run_.Path("Backup")).entryList({"*.kvt"}, QDir::Files))
      found << run_.Path("Backup/" + name);
    return found;
  }

  // The files a chooser may pick from: the fixtures and what was saved.
  std::vector<QString> DataFiles() const {
    // a.kvt and b.kvt count also when the model has written them earlier in this step but the
    // program has not yet, since the model runs its command before the program does.
    std::vector<QString> found = fixtures_;
    for (const char* name : {"a.kvt", "b.kvt"})
      if (QFileInfo::exists(run_.Path(name)) || model_->written.count(run_.Path(name)))
        found.push_back(run_.Path(name));
    return found;
  }

  QString Choose(const QString& call) {
    // One choice in eight cancels the chooser, returned as an empty path.
    if (Chance(rng_, 0.12)) return {};
    // New offers a model name, not a file: the receiver's model four times in five.
    if (call == u"New") return Chance(rng_, 0.8) ? seq::ReceiverModel().name : seq::OtherModel().name;
    if (call.startsWith(u"Save ")) {
      // A save overwrites a fixture one time in ten, otherwise a.kvt or b.kvt, each half the time.
      if (Chance(rng_, 0.1)) return Pick(rng_, fixtures_);
      return run_.Path(Chance(rng_, 0.5) ? "a.kvt" : "b.kvt");
    }
    std::vector<QString> files = DataFiles();
    if (call.startsWith(u"Backup ")) {
      // Backups are added twice, so each weighs double against a data file.
      for (const QString& b : Backups()) files.push_back(b);
      for (const QString& b : Backups()) files.push_back(b);
    }
    return Pick(rng_, files);
  }

  Change RandomChange(bool serial) {
    // With serial set, the change takes a new unique serial and, 30 % of the time, that
    // transmitter's buttons.
    Change c;
    if (serial) {
      Tx fresh = NewTx(false);
      c.serial = fresh.serial;
      if (Chance(rng_, 0.3)) c.buttons = fresh.buttons;
    }
    if (Chance(rng_, 0.3)) c.name = Word(rng_, 16);
    if (Chance(rng_, 0.3)) c.userId = std::uniform_int_distribution(0, 999)(rng_);
    if (Chance(rng_, 0.3)) c.user2 = Word(rng_, 8);
    if (Chance(rng_, 0.2)) c.txType = Chance(rng_, 0.5) ? QStringLiteral("Key 2") : QStringLiteral("-");
    if (Chance(rng_, 0.2)) c.prefix = Chance(rng_, 0.5) ? QStringLiteral("B2") : QStringLiteral("x0");
    // Without a serial and with nothing else drawn, a second user field is set so that the change
    // always changes something.
    if (!serial && !c.Any()) c.user2 = Word(rng_, 8);
    return c;
  }

  // The returned function is what the scripted editor does to the record it shows; only fields the
  // change sets are written, and the change is captured by value so the function outlives it.
  static std::function<void(TData&)> OnRecord(const Change& c) {
    return [c](TData& r) {
      if (c.serial) r.Serial = *c.serial;
      if (c.buttons) r.Buttons = *c.buttons;
      if (c.name) r.User[0] = *c.name;
      if (c.txType) r.TxType = *c.txType;
      if (c.prefix) r.SerialPrefix = *c.prefix;
      if (c.userId) r.UserID = *c.userId;
      if (c.user2) r.User[1] = *c.user2;
    };
  }

  Command PickCommand() {
    // Weights sum to 136: Receive is drawn 24 times in 136, about 18 %, Lists 2 in 136; the
    // discrete distribution returns an index into the vector.
    static const std::vector<std::pair<Command, int>> weights = {
        {Command::New, 5},         {Command::Open, 10},  {Command::OpenBackup, 4}, {Command::Close, 6},
        {Command::Save, 8},        {Command::SaveAs, 6}, {Command::Import, 5},     {Command::Login, 8},
        {Command::Download, 8},    {Command::Upload, 8}, {Command::Add, 10},       {Command::Edit, 12},
        {Command::Delete, 6},      {Command::Online, 7}, {Command::PassChange, 3}, {Command::Receive, 24},
        {Command::AddReceived, 4}, {Command::Lists, 2}};
    std::vector<int> w;
    for (const auto& p : weights) w.push_back(p.second);
    return weights[std::size_t(std::discrete_distribution<int>(w.begin(), w.end())(rng_))].first;
  }

  // The Memory page shows MemGrid; any other page given here is taken as the File page.
  TGrid* PageGrid(kvx::MainPage page) { return Grid(page == kvx::kMemoryPage ? "MemGrid" : "UserGrid"); }

  TGrid* Grid(const char* name) { return run_.Form().findChild<TGrid*>(QLatin1String(name)); }

  // The model carries out the command first, drawing and recording every answer; the program then
  // gets the recorded answers and runs the command, and EndStep closes the model's step with the
  // clock.
  void Step(int step) {
    std::vector<kvx::MainPage> pages;
    // Record commands need a view: Memory once logged in, File once a file is open.
    if (model_->loggedIn) pages.push_back(kvx::kMemoryPage);
    if (model_->fileOpen) pages.push_back(kvx::kUserPage);
    Command command;
    bool records;
    bool possible;
    do {
      // Online mode runs for a while with receptions between the commands.
      const bool receiving = model_->online && !model_->pending && Chance(rng_, 0.35);
      command = receiving ? Command::Receive : PickCommand();
      records = command == Command::Add || command == Command::Edit || command == Command::Delete;
      // Receptions come while online mode polls, one at a time; Add offers the last one.
      possible = !(records && pages.empty()) &&
                 !(command == Command::Receive && (!model_->online || model_->pending)) &&
                 !(command == Command::AddReceived && !model_->panel.addable);
    } while (!possible);

    QStringList said;
    seq::Answers answers;
    std::vector<int> given;
    std::deque<QString> chosen;
    // Yes, No and Cancel come in the ratio 3 : 2 : 1.
    answers.answer = [&] {
      const int a = Pick(rng_, std::vector<int>{IdYes, IdYes, IdYes, IdNo, IdNo, IdCancel});
      given.push_back(a);
      said << AnswerName(a);
      return a;
    };
    // Each choice is kept for the program's chooser and logged by file name, or as cancel.
    answers.choose = [&](const QString& call) {
      const QString c = Choose(call);
      chosen.push_back(c);
      said << (c.isEmpty() ? QStringLiteral("cancel") : QFileInfo(c).fileName());
      return c;
    };
    std::deque<std::pair<QString, std::optional<seq::Typed>>> typed;
    // The count of dialogs typed so far in this step is passed on as the attempt number.
    answers.type = [&](const QString& dialog) {
      const std::optional<seq::Typed> t = Type(dialog, int(typed.size()));
      typed.emplace_back(dialog, t);
      said << (t ? QStringLiteral("%1 \"%2\"%3")
                       .arg(dialog, t->text,
                            dialog == u"Change" ? QStringLiteral(" old \"%1\"").arg(t->old) : QString())
                 : dialog + QStringLiteral(" Cancel"));
      return t;
    };
    // The model calls these callbacks while it runs the command below; its per-step lists start
    // empty so they cover this step alone.
    model_->answers = &answers;
    model_->stepStart = ListClock();
    model_->messages.clear();
    model_->calls.clear();
    model_->edited.clear();
    model_->written.clear();
    // A backup is allowed only when no backup was written in the last 1100 ms, or none yet; the
    // setting is given to the program and the model sees it through the Download call.
    const bool backup = !lastBackup_.isValid() || lastBackup_.elapsed() > 1100;
    run_.Ws().Settings.Backup = backup;
    // Differences counts the backups that appear after this snapshot.
    backupsBefore_ = Backups();

    QString what = QLatin1String(Name(command));
    seq::Reception reception;
    bool holdNotice = false;
    bool downloadFails = false;
    ListsLook lists;
    if (records) {
      const kvx::MainPage page = Pick(rng_, pages);
      // A click on the page's tab, as the user comes from any page.
      auto* tabs = run_.Form().findChild<TPageControl*>(QStringLiteral("PageControl"))->findChild<QTabBar*>();
      // The tab is clicked at its centre, so the page changes as it would for a user.
      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
      QCoreApplication::processEvents();
      what += page == kvx::kMemoryPage ? QStringLiteral(" on Memory") : QStringLiteral(" on File");
      TGrid* grid = PageGrid(page);
      if (page == kvx::kUserPage && Chance(rng_, 0.3)) {
        // A click on a header sorts the File view by that column.
        const int column = std::uniform_int_distribution<int>(0, grid->ColCount() - 1)(rng_);
        emit grid->HeaderClicked(column, Qt::LeftButton);
        QCoreApplication::processEvents();
        what += QStringLiteral(" sorted by %1").arg(grid->Rows().Header.value(column));
      }
      // Grid rows are numbered from 1 and rows[r - 1] is the position on row r; a lone position 0
      // is the empty view's blank row, so nothing can be selected.
      const std::vector<int>& rows = grid->Rows().Positions;
      const bool any = !rows.empty() && rows.front() != 0;
      std::vector<int> selected;
      if (any) {
        // Example: with 5 rows, top 5 and a two-row draw ask for rows 5 to 6; the selection is
        // read back from the grid, so the positions are those it actually selected.
        const int top = std::uniform_int_distribution<int>(1, int(rows.size()))(rng_);
        const int bottom = command != Command::Add && Chance(rng_, 0.2) ? top + 1 : top;
        grid->SetSelection(top, bottom);
        const TGridSelection s = grid->Selection();
        for (int r = s.Top; r <= s.Bottom; ++r) selected.push_back(rows[std::size_t(r - 1)]);
      }
      QStringList shown;
      for (int p : selected) shown << QString::number(p);
      what += QStringLiteral(" rows ") + shown.join(u',');
      if (command == Command::Add) {
        const bool ok = Chance(rng_, 0.85);
        const Change change = RandomChange(Chance(rng_, 0.9));
        // The editor's script entry is queued now and consumed when the program opens the editor;
        // the model adds after the first selected position, or 0 with none.
        run_.editor.script.push_back({ok ? int(IdOk) : int(IdCancel), OnRecord(change)});
        said << (ok ? QStringLiteral("OK") : QStringLiteral("Cancel"));
        model_->Add(selected.empty() ? 0 : selected.front(), ok, change);
      } else if (command == Command::Edit && any) {
        // One OK or Cancel and one change per selected row, in row order, matching the order the
        // editor is shown them.
        std::vector<std::pair<bool, Change>> results;
        for (std::size_t k = 0; k < selected.size(); ++k) {
          const bool ok = Chance(rng_, 0.85);
          const Change change = RandomChange(Chance(rng_, 0.2));
          results.push_back({ok, change});
          run_.editor.script.push_back({ok ? int(IdOk) : int(IdCancel), OnRecord(change)});
          said << (ok ? QStringLiteral("OK") : QStringLiteral("Cancel"));
        }
        model_->Edit(selected, results);
      } else if (command == Command::Delete && any) {
        // Delete needs no editor entry; its questions are drawn by the model through answers.
        model_->Delete(selected);
      }
    } else if (command == Command::Receive) {
      reception = RandomReception();
      // Now and then the next command comes before the reception is handled,
      // or its reads fail and the user waits or acts in the retry wait.
      holdNotice = Chance(rng_, 0.15);
      if (!holdNotice && Chance(rng_, 0.1)) {
        // Failed reads in a row, 1 most often and 7 now and then, and what the user does in the
        // first retry wait.
        reception.failures = Pick(rng_, std::vector<int>{1, 1, 1, 2, 3, 7});
        reception.during = Pick(rng_, std::vector<seq::Reception::During>{
                                          seq::Reception::During::Wait, seq::Reception::During::Wait,
                                          seq::Reception::During::Cancel, seq::Reception::During::Online,
                                          seq::Reception::During::Download});
      }
      what += u' ' + reception.Describe() + (holdNotice ? QStringLiteral(" (held)") : QString());
      if (holdNotice)
        model_->pending = reception;
      else
        model_->Receive(reception);
    } else if (command == Command::AddReceived) {
      const bool ok = Chance(rng_, 0.8);
      const Change change = RandomChange(Chance(rng_, 0.15));
      run_.editor.script.push_back({ok ? int(IdOk) : int(IdCancel), OnRecord(change)});
      said << (ok ? QStringLiteral("OK") : QStringLiteral("Cancel"));
      model_->AddReceived(ok, change);
    } else if (command == Command::Lists) {
      lists = LookAtLists();
      what += lists.what;
    } else {
      // The commands handled above never reach the default.
      switch (command) {
        case Command::New: model_->New(); break;
        case Command::Open: model_->Open(); break;
        case Command::OpenBackup: model_->OpenBackup(); break;
        case Command::Close: model_->Close(); break;
        case Command::Save: model_->Save(); break;
        case Command::SaveAs: model_->SaveAs(); break;
        case Command::Import: model_->Import(); break;
        case Command::Login: model_->LoginCommand(); break;
        case Command::Download:
          // Now and then the receiver's answers to the transfer are damaged
          // (after a login's, whose reads come first).
          downloadFails = model_->loggedIn && Chance(rng_, 0.1);
          if (downloadFails) what += QStringLiteral(" (its reads damaged)");
          model_->Download(backup, downloadFails);
          break;
        case Command::Upload: model_->Upload(); break;
        case Command::Online: model_->Online(); break;
        case Command::PassChange: model_->PassChange(); break;
        default: break;
      }
    }
    // A reception that waited is handled once the command is over, unless the command stopped online mode.
    const bool handleWaiting = command != Command::Receive || !holdNotice;
    std::optional<seq::Reception> handled;
    if (command == Command::Receive && !holdNotice) handled = reception;
    if (handleWaiting && model_->pending) {
      what += QStringLiteral(", then the held reception");
      handled = *model_->pending;
      model_->Receive(*model_->pending);
      model_->pending.reset();
    }
    // The log line: step number, the command with its details, and the answers in the order drawn.
    log_ << QStringLiteral("%1 %2 (%3)").arg(step).arg(what, said.join(u' '));

    answerer_->texts.clear();
    // The program's answers, choices and typed passwords are exactly those the model drew, in the
    // same order.
    answerer_->queue.assign(given.begin(), given.end());
    run_.files.answers = chosen;
    run_.files.calls.clear();
    run_.editor.positions.clear();
    dialogs_->queue = typed;
    dialogs_->answered.clear();
    expectedDialogs_.clear();
    for (const auto& t : typed) expectedDialogs_ << t.first;
    noticeMissing_ = false;
    if (const char* action = Action(command)) {
      // The transfer's reads, after the two of the identity check, answered
      // with a digit that is no hex digit.
      if (downloadFails)
        run_.sim.AddFault(
            {kvx::RxSim::FaultKind::GarbleData, run_.sim.FrameCount() + 3, kvx::rxsim::kAllFrames, 0, '9'});
      // Whether the menu item was enabled is read before triggering; a disabled command is itself
      // a difference.
      enabled_ = run_.Form().findChild<QAction*>(QLatin1String(action))->isEnabled();
      run_.Trigger(action);
      // Faults are cleared at once, so they touch only this command's reads.
      run_.sim.ClearFaults();
    } else if (command == Command::Receive) {
      enabled_ = true;
      // The simulator reports the reception; the program must start its notice timer within 10
      // seconds, or the step records that no notice came.
      if (!run_.sim.Receive(reception.button, reception.code.toStdString(), reception.low,
                            reception.position))
        ADD_FAILURE() << "rxsim refuses " << reception.Describe().toStdString();
      noticeMissing_ = !PumpUntil([this] { return NoticeTimer().isActive(); }, 10000);
    } else if (command == Command::AddReceived) {
      // Add on the online panel takes the last reception; its editor entry was queued above.
      auto* add = run_.Form().findChild<QPushButton*>(QStringLiteral("BtnAdd"));
      enabled_ = add->isEnabled();
      add->click();
    } else {
      // The only command left here is Lists.
      enabled_ = true;
      LookAtLists(lists);
    }
    // Lets any queued events run before the notice is handled.
    QCoreApplication::processEvents();
    waitDifferences_.clear();
    if (handleWaiting)
      HandleNotice(handled ? handled->failures : 0, handled ? handled->during : seq::Reception::During::Wait);
    // A reception that the user's stop or the seventh failed read dropped selects no row.
    const bool dropped = handled && handled->failures > 0 &&
                         (handled->failures >= 7 || handled->during == seq::Reception::During::Cancel ||
                          handled->during == seq::Reception::During::Online);
    handled_ = dropped ? std::nullopt : handled;
    // Differences expects the notice timer to be running only while a held reception waits.
    noticeHeld_ = !handleWaiting;
    run_.editor.script.clear();
    model_->EndStep(ListClock());
    // An entry with an empty path is a backup, so the 1100 ms gap is counted from this step.
    if (model_->written.count(QString())) lastBackup_.start();
  }

  // The Battery or the History page shown, the History page sorted by a
  // header click or two, or entries of the battery list cleared.
  struct ListsLook {
    // Rows top and bottom are 1-based rows of the battery grid.
    kvx::MainPage page = kvx::kHistoryPage;
    std::vector<int> headers;
    int clearBox = -1;  // the Clear box ticked, -1 none
    int top = 1, bottom = 1;
    QString what;
  };

  // Draws what the user does on a list page and tells the model at once; the other overload plays
  // it on the program later in the step, once the answers are queued.
  ListsLook LookAtLists() {
    ListsLook l;
    seq::Model& m = *model_;
    if (Chance(rng_, 0.5)) {
      l.what = QStringLiteral(" History");
      // Shown anew, the page reads its file and shows the newest first.
      if (ActivePage() != kvx::kHistoryPage) m.HistoryPageShown();
      const int clicks = Chance(rng_, 0.6) ? std::uniform_int_distribution(1, 2)(rng_) : 0;
      for (int c = 0; c < clicks; ++c) {
        // -1: right of the last column.
        const int column = std::uniform_int_distribution(-1, Grid("HistoryGrid")->ColCount() - 1)(rng_);
        l.headers.push_back(column);
        m.HistoryHeaderClick(column);
        l.what += QStringLiteral(" sorted by %1").arg(column);
      }
      return l;
    }
    l.page = kvx::kBatteryPage;
    l.what = QStringLiteral(" Battery");
    if (Chance(rng_, 0.3)) {
      // -1: right of the last column; the user columns are left out.
      const int column = std::uniform_int_distribution(-1, 2)(rng_);
      l.headers.push_back(column);
      m.BatteryHeaderClick(column);
      l.what += QStringLiteral(" sorted by %1").arg(column);
    }
    if (Chance(rng_, 0.5)) {
      l.clearBox = std::uniform_int_distribution(0, 2)(rng_);
      // At least one row even when the list is empty, so the selection can take the blank row.
      const int rows = std::max<int>(1, int(m.battery.size()));
      l.top = std::uniform_int_distribution(1, rows)(rng_);
      l.bottom = Chance(rng_, 0.3) ? std::min(l.top + 1, rows) : l.top;
      m.ClearBattery(l.clearBox, l.top, l.bottom);
      l.what += QStringLiteral(" cleared by box %1, rows %2-%3").arg(l.clearBox).arg(l.top).arg(l.bottom);
    }
    return l;
  }

  void LookAtLists(const ListsLook& l) {
    // Shows the page, then replays the header clicks in the order drawn, then selects and clears
    // with the ticked box.
    run_.Form().ShowPage(l.page);
    QCoreApplication::processEvents();
    for (int column : l.headers) {
      emit Grid(l.page == kvx::kHistoryPage ? "HistoryGrid" : "BatteryGrid")
          ->HeaderClicked(column, Qt::LeftButton);
      QCoreApplication::processEvents();
    }
    if (l.clearBox < 0) return;
    Grid("BatteryGrid")->SetSelection(l.top, l.bottom);
    run_.Form().findChild<QCheckBox*>(QStringLiteral("ClearBox%1").arg(l.clearBox))->click();
    run_.Form().findChild<QPushButton*>(QStringLiteral("ClearButton"))->click();
    QCoreApplication::processEvents();
  }

  // The index of the page the main window shows now.
  int ActivePage() {
    return run_.Form().findChild<TPageControl*>(QStringLiteral("PageControl"))->ActivePageIndex();
  }

  // Runs the handler of a reception whose notice has come, as its timer would.
  void HandleNotice(int failures, seq::Reception::During during) {
    // Returns when no notice is waiting, e.g. after a command stopped online mode.
    QTimer& timer = NoticeTimer();
    if (!timer.isActive()) return;
    // The receiver changes an echoed digit: every read fails until the fault is cleared.
    if (failures > 0) run_.sim.AddFault({kvx::RxSim::FaultKind::EchoDigit, run_.sim.FrameCount() + 1});
    const int waitsBefore = retryWaits_;
    // The timer is stopped and its handler called directly, which is what its timeout would do.
    timer.stop();
    OnlineMode().OnLineTimerTimer();
    QCoreApplication::processEvents();
    // Example: with 2 failures the fault is cleared once two retry waits have begun, so the read
    // after the second wait meets a clean line and the reception goes through.
    for (bool first = true; OnlineMode().State() == TOnlineMode::TState::RetryWait; first = false) {
      const int waits = retryWaits_ - waitsBefore;
      // The checks and the user's action take place only in the first wait, while the retry window
      // is up.
      if (first) InTheWait(during);
      if (waits == failures) run_.sim.ClearFaults();
      if (OnlineMode().State() != TOnlineMode::TState::RetryWait) break;
      // The wait's steps at once.
      QTimer& steps = RetryTimer();
      // The wait's steps run with no delay and their hour-long interval is restored afterwards; a
      // wait still running after 20 s is reported.
      steps.setInterval(0);
      if (!PumpUntil(
              [&] {
                return OnlineMode().State() != TOnlineMode::TState::RetryWait ||
                       retryWaits_ - waitsBefore > waits;
              },
              20000))
        waitDifferences_ << QStringLiteral("the retry wait did not end");
      steps.setInterval(kNoticeHeld);
    }
    // Whatever happened, no fault outlives the reception.
    run_.sim.ClearFaults();
  }

  // The first retry wait of a reception: the retry window, the commands that
  // wait for the reception, and what the user does.
  void InTheWait(seq::Reception::During during) {
    // What is wrong here goes into waitDifferences_, which Differences adds to the step's list.
    const auto expect = [this](bool ok, const QString& what) {
      if (!ok) waitDifferences_ << what;
    };
    QWidget* window = run_.Form().findChild<QDialog*>(QStringLiteral("TCommForm"));
    // A window that exists but is hidden counts as none, and Cancel then clicks nothing.
    if (window && !window->isVisible()) window = nullptr;
    // The window must show the online retry text and must not be modal.
    expect(window && window->findChild<QLabel*>(QStringLiteral("Label1"))->text() ==
                         run_.Text(txt::kProgressOnlineRetry),
           QStringLiteral("no retry window"));
    expect(!QApplication::activeModalWidget(), QStringLiteral("the retry window blocks the main window"));
    // Commands that use the link are disabled for the wait, while Online stays enabled so the user
    // can stop it.
    for (const char* name : {"MenuLogin", "MenuPassChange", "MenuDownload", "MenuUpload"})
      expect(!run_.Form().findChild<QAction*>(QLatin1String(name))->isEnabled(),
             QStringLiteral("%1 is enabled during the retry wait").arg(QLatin1String(name)));
    expect(run_.Form().findChild<QAction*>(QStringLiteral("MenuOnline"))->isEnabled(),
           QStringLiteral("Online is disabled during the retry wait"));
    // The user's clicks, as the window system hands them over.
    const auto click = [this](const char* name) {
      // Mouse clicks on the tool buttons, so the program receives them as it would from the user.
      QTest::mouseClick(run_.Form().findChild<QToolButton*>(QLatin1String(name)), Qt::LeftButton);
      QCoreApplication::processEvents();
    };
    switch (during) {
      case seq::Reception::During::Wait: break;
      case seq::Reception::During::Cancel:
        if (window)
          QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("CancelButton")), Qt::LeftButton);
        break;
      case seq::Reception::During::Online: click("ToolButtonOnline"); break;
      case seq::Reception::During::Download: click("ToolButtonDownload"); break;
    }
  }

  // The flags and the file path are compared first; when they differ the rest is skipped, because
  // the other checks assume the same state as the model.
  QStringList Differences() {
    QStringList d;
    const auto expect = [&d](bool ok, const QString& what) {
      if (!ok) d << what;
    };
    TWorkspace& ws = run_.Ws();
    seq::Model& m = *model_;
    expect(enabled_, QStringLiteral("the command was disabled"));
    expect(answerer_->texts == m.messages, QStringLiteral("messages [%1], expected [%2]")
                                               .arg(answerer_->texts.join(" | "), m.messages.join(" | ")));
    expect(
        run_.files.calls == m.calls,
        QStringLiteral("choosers [%1], expected [%2]").arg(run_.files.calls.join(", "), m.calls.join(", ")));
    expect(run_.editor.positions == m.edited, QStringLiteral("the editor was shown other positions"));
    expect(dialogs_->answered == expectedDialogs_,
           QStringLiteral("password dialogs [%1], expected [%2]")
               .arg(dialogs_->answered.join(", "), expectedDialogs_.join(", ")));
    expect(!noticeMissing_, QStringLiteral("the reception gave no notice"));
    d << waitDifferences_;
    const auto flag = [&](const char* name, bool is, bool should) {
      expect(is == should, QStringLiteral("%1 is %2").arg(QLatin1String(name)).arg(is));
    };
    flag("LoggedIn", ws.Link.LoggedIn, m.loggedIn);
    flag("DataFileOpen", ws.DataFile.DataFileOpen, m.fileOpen);
    flag("FileSaved", ws.DataFile.FileSaved, m.saved);
    flag("MemoryChanged", ws.Memory.MemoryChanged, m.changed);
    flag("MemoryDownloaded", ws.Memory.MemoryDownloaded, m.downloaded);
    flag("Online", ws.Link.Online, m.online);
    expect(ws.DataFile.DataFilePath == m.path,
           QStringLiteral("DataFilePath %1, expected %2").arg(ws.DataFile.DataFilePath, m.path));
    if (!d.isEmpty()) return d;

    // The records, where a view shows them.
    const TDevice& device = run_.Rx().Device;
    const seq::Memory& mem = m.memory;
    // The head is compared only when the shown model has one.
    const bool head = seq::FindModel(device.Model) && seq::FindModel(device.Model)->head;
    // Records index 0 is unused, so a records vector of size 41 shows at most 40 positions.
    const int last = std::min<int>(device.Positions, int(ws.Records.size()) - 1);
    if (m.loggedIn || m.fileOpen) {
      expect(device.Model == mem.model && last == mem.Last() && device.UsedCount == mem.used,
             QStringLiteral("%1 with %2 positions shown, used %3")
                 .arg(device.Model)
                 .arg(last)
                 .arg(device.UsedCount));
      // Positions beyond the shorter side are covered by the count compared just above.
      for (int p = 1; p <= std::min(last, mem.Last()); ++p) {
        const Slot is = ShownSlot(ws.Records[std::size_t(p)], head);
        const Slot& should = mem.at[std::size_t(p)];
        expect(is == should,
               QStringLiteral("position %1: %2, expected %3").arg(p).arg(Show(is), Show(should)));
      }
    }
    // The two views.
    std::vector<int> positions;
    // An empty memory expects one row at position 0, the blank row of an empty view.
    for (int p = 1; p <= mem.Last(); ++p)
      if (mem.at[std::size_t(p)]) positions.push_back(p);
    if (positions.empty()) positions.push_back(0);
    // A view's hidden state must match whether its page may be shown. The File view is sorted
    // first because a header click may have reordered it; the Memory view must keep position
    // order.
    const auto view = [&](const char* name, bool shown, bool sorted) {
      TGrid* grid = Grid(name);
      expect(grid->isHidden() != shown,
             QStringLiteral("%1 hidden: %2").arg(QLatin1String(name)).arg(grid->isHidden()));
      if (!shown) return;
      const TGridRows& rows = grid->Rows();
      std::vector<int> at = rows.Positions;
      if (sorted) std::sort(at.begin(), at.end());
      expect(at == positions, QStringLiteral("%1 shows other positions").arg(QLatin1String(name)));
      // Each row's Position cell must be that row's position; the blank row is skipped.
      const int positionColumn = int(rows.Header.indexOf(run_.Text(txt::kColPosition)));
      for (std::size_t r = 0; positionColumn >= 0 && r < rows.Positions.size(); ++r)
        if (rows.Positions[r] > 0)
          expect(rows.Cells[r].value(positionColumn) == QString::number(rows.Positions[r]),
                 QStringLiteral("%1 row %2 shows position %3 for %4")
                     .arg(QLatin1String(name))
                     .arg(r + 1)
                     .arg(rows.Cells[r].value(positionColumn))
                     .arg(rows.Positions[r]));
      // The Serial cell shows the prefix in front of the serial.
      const int serialColumn = int(rows.Header.indexOf(run_.Text(txt::kColSerial)));
      for (std::size_t r = 0; serialColumn >= 0 && r < rows.Positions.size(); ++r) {
        const int p = rows.Positions[r];
        if (p < 1 || p > mem.Last() || !mem.at[std::size_t(p)]) continue;
        const Tx& tx = *mem.at[std::size_t(p)];
        expect(rows.Cells[r].value(serialColumn) == tx.prefix + tx.serial,
               QStringLiteral("%1 shows %2 at position %3")
                   .arg(QLatin1String(name), rows.Cells[r].value(serialColumn))
                   .arg(p));
      }
    };
    view("MemGrid", m.loggedIn, false);
    view("UserGrid", m.fileOpen, true);

    OnlineDifferences(d);
    ListDifferences(d);

    // The receiver holds what was uploaded last.
    const QString memory = QString::fromStdString(run_.sim.RecordImage());
    // The simulator's image decoded as the receiver's model, with as many positions as the model's
    // receiver cells.
    const std::vector<Cell> rx = seq::DecodeImage(seq::ReceiverModel(), memory, int(m.receiver.size()) - 1);
    for (std::size_t i = 1; i < rx.size(); ++i) {
      const bool same =
          rx[i].kind == m.receiver[i].kind && (rx[i].kind != Cell::Record || rx[i].tx == m.receiver[i].tx);
      expect(same, QStringLiteral("receiver position %1: %2, expected %3")
                       .arg(i)
                       .arg(Show(rx[i].kind == Cell::Record ? Slot(rx[i].tx) : Slot()),
                            Show(m.receiver[i].kind == Cell::Record ? Slot(m.receiver[i].tx) : Slot())));
    }

    // Every file written reads back as what was shown when it was written.
    const QStringList backups = Backups();
    QStringList fresh;
    for (const QString& b : backups)
      if (!backupsBefore_.contains(b)) fresh << b;
    // As many new backups as the model wrote with an empty path.
    expect(fresh.size() == int(m.written.count(QString())),
           QStringLiteral("%1 backups written").arg(fresh.size()));
    for (const auto& [path, file] : m.written) {
      // A backup is matched to the first new backup file; with none there is nothing to read, and
      // the count above has already reported it.
      const QString target = path.isEmpty() ? fresh.value(0) : path;
      if (target.isEmpty()) continue;
      QString why;
      const std::optional<FileData> read = seq::ReadFile(target, &why);
      expect(read && *read == file, QStringLiteral("%1 holds %2\n    expected %3")
                                        .arg(target, read ? seq::Describe(*read) : why, seq::Describe(file)));
      // And the program opens it to them.
      const std::vector<Slot> reopened = Reopen(target);
      const std::vector<Slot> expected = SlotsOf(file);
      // The program's own reading of the file must show what the file holds.
      expect(reopened == expected, QStringLiteral("%1 reopens to other records").arg(target));
    }
    // The next step counts new backups against this step's list.
    backupsBefore_ = backups;

    // "Saved" means the file holds what is shown, unless a download merged
    // its comments: then the receiver holds the records.
    if (ws.DataFile.DataFileOpen && ws.DataFile.FileSaved && !ws.DataFile.DataFilePath.isEmpty() &&
        !m.downloadedOverFile) {
      const std::optional<FileData> file = seq::ReadFile(ws.DataFile.DataFilePath);
      expect(file.has_value(), QStringLiteral("the saved file cannot be read"));
      if (file) {
        const std::vector<Slot> onFile = SlotsOf(*file);
        for (int p = 1; p <= std::max(last, file->n); ++p) {
          const Slot is = p <= last ? ShownSlot(ws.Records[std::size_t(p)], head) : Slot();
          const Slot on = p <= file->n ? onFile[std::size_t(p)] : Slot();
          expect(is == on,
                 QStringLiteral("saved file position %1: %2, shown %3").arg(p).arg(Show(on), Show(is)));
        }
      }
    }
    return d;
  }

  // Online mode, the online panel and the password as the model has them;
  // no communication command is left held.
  void OnlineDifferences(QStringList& d) {
    const auto expect = [&d](bool ok, const QString& what) {
      if (!ok) d << what;
    };
    const seq::Model& m = *model_;
    const bool polling = OnlineMode().State() == TOnlineMode::TState::Polling;
    expect(polling == m.online, QStringLiteral("online mode polls: %1").arg(polling));
    expect(Link().Connected == m.online, QStringLiteral("the link is open: %1").arg(Link().Connected));
    expect(NoticeTimer().isActive() == noticeHeld_,
           QStringLiteral("a reception waits to be handled: %1").arg(NoticeTimer().isActive()));
    const QString onlineText = run_.Form().findChild<QAction*>(QStringLiteral("MenuOnline"))->text();
    expect(onlineText == run_.Text(m.online ? txt::kMenuOnlineStop : txt::kMenuOnlineStart),
           QStringLiteral("Online shows %1").arg(onlineText));
    for (const char* name : kCommCommands)
      expect(run_.Form().findChild<QAction*>(QLatin1String(name))->isEnabled(),
             QStringLiteral("%1 is disabled").arg(QLatin1String(name)));

    const auto edit = [this](const char* name) {
      return run_.Form().findChild<QLineEdit*>(QLatin1String(name))->text();
    };
    // The panel's three last-reception fields, the Low Batt label and the Add button must match
    // the model's panel.
    const seq::Panel& p = m.panel;
    expect(edit("EditLastTx") == p.lastTx && edit("EditLastBtn") == p.lastBtn &&
               edit("EditLastMem") == p.lastMem,
           QStringLiteral("the online panel shows %1 %2 %3, expected %4 %5 %6")
               .arg(edit("EditLastTx"), edit("EditLastBtn"), edit("EditLastMem"), p.lastTx, p.lastBtn,
                    p.lastMem));
    const bool low = !run_.Form().findChild<QLabel*>(QStringLiteral("LowBattLabel"))->isHidden();
    expect(low == p.low, QStringLiteral("Low Batt shown: %1").arg(low));
    const bool add = run_.Form().findChild<QPushButton*>(QStringLiteral("BtnAdd"))->isEnabled();
    expect(add == p.addable, QStringLiteral("the online panel's Add is enabled: %1").arg(add));

    // The reception handled last makes its last row current in each view that shows it.
    if (handled_ && m.findLast && handled_->code != u"0000000") {
      for (const char* name : {"MemGrid", "UserGrid"}) {
        TGrid* grid = Grid(name);
        if (grid->isHidden()) continue;
        const std::vector<int>& rows = grid->Rows().Positions;
        int match = 0;
        for (std::size_t r = 0; r < rows.size(); ++r) {
          const int at = rows[r];
          if (at < 1 || at > m.memory.Last() || !m.memory.at[std::size_t(at)]) continue;
          const Tx& tx = *m.memory.at[std::size_t(at)];
          if (tx.serial == handled_->code.mid(2, 5) && tx.buttons == handled_->Digit()) match = int(r) + 1;
        }
        // With no matching row, the current row is not checked.
        expect(match == 0 || grid->Row() == match, QStringLiteral("%1 row %2 is current, expected %3")
                                                       .arg(QLatin1String(name))
                                                       .arg(grid->Row())
                                                       .arg(match));
      }
    }

    // The receiver keeps the password in code-page bytes, 00h after it.
    const auto layout = run_.sim.GetLayout();
    // The password area is 16 bytes; trailing 00h bytes are cut before comparing, and a password
    // with no code-page form is compared with "?".
    const std::vector<std::uint8_t> area = run_.sim.ReadMemory(layout.passwordAddress, 16);
    QByteArray stored(reinterpret_cast<const char*>(area.data()), qsizetype(area.size()));
    while (stored.endsWith('\0')) stored.chop(1);
    expect(stored == seq::CodePageBytes(m.password).value_or("?"),
           QStringLiteral("the receiver's password is %1, expected \"%2\"")
               .arg(QString::fromLatin1(stored.toHex()), m.password));
  }

  // LowBatt.dat and History.dat hold the model's lists, and the Battery and
  // History pages show them.
  void ListDifferences(QStringList& d) {
    const auto expect = [&d](bool ok, const QString& what) {
      if (!ok) d << what;
    };
    const seq::Model& m = *model_;
    const auto user = [](int userId, const std::array<QString, 4>& u) {
      return QStringList{QString::number(userId), u[0], u[1], u[2], u[3]};
    };
    const std::optional<QStringList> battery = ListLines(run_.Path("LowBatt.dat"));
    expect(battery.has_value() == m.batteryWritten,
           QStringLiteral("LowBatt.dat is there: %1").arg(battery.has_value()));
    QStringList batteryTimes;
    if (battery) {
      expect(battery->size() == int(m.battery.size()),
             QStringLiteral("LowBatt.dat holds %1 lines, expected %2:\n    %3")
                 .arg(battery->size())
                 .arg(m.battery.size())
                 .arg(battery->join(QStringLiteral("\n    "))));
      for (int i = 0; i < std::min<int>(battery->size(), int(m.battery.size())); ++i) {
        const seq::BatteryEntry& e = m.battery[std::size_t(i)];
        const QStringList f = (*battery)[i].split(u'#');
        // The time is taken from the line itself and judged by WithinStamp, since only the step it
        // fell in is known.
        const QStringList expected = QStringList{e.code, QString::number(e.state), f.value(2)} +
                                     user(e.userId, e.user) + QStringList{""};
        // The times are kept so the pages can be checked against the exact text of the files.
        batteryTimes << f.value(2);
        expect(f == expected && WithinStamp(f.value(2), e.time),
               QStringLiteral("LowBatt.dat line %1: %2, expected %3 at %4 to %5")
                   .arg(i + 1)
                   .arg((*battery)[i], expected.join(u'#'), e.time.from.toString(Qt::ISODateWithMs),
                        e.time.to.toString(Qt::ISODateWithMs)));
      }
    }
    const std::optional<QStringList> history = ListLines(run_.Path("History.dat"));
    expect(history.has_value() == m.historyWritten,
           QStringLiteral("History.dat is there: %1").arg(history.has_value()));
    QStringList historyTimes;
    if (history) {
      expect(history->size() == int(m.history.size()),
             QStringLiteral("History.dat holds %1 lines, expected %2:\n    %3")
                 .arg(history->size())
                 .arg(m.history.size())
                 .arg(history->join(QStringLiteral("\n    "))));
      for (int i = 0; i < std::min<int>(history->size(), int(m.history.size())); ++i) {
        const seq::HistoryEntry& e = m.history[std::size_t(i)];
        const QStringList f = (*history)[i].split(u'#');
        const QStringList expected = QStringList{e.code, e.buttons, f.value(2), e.low ? "1" : "0"} +
                                     user(e.userId, e.user) + QStringList{""};
        historyTimes << f.value(2);
        expect(f == expected && WithinStamp(f.value(2), e.time),
               QStringLiteral("History.dat line %1: %2, expected %3 at %4 to %5")
                   .arg(i + 1)
                   .arg((*history)[i], expected.join(u'#'), e.time.from.toString(Qt::ISODateWithMs),
                        e.time.to.toString(Qt::ISODateWithMs)));
      }
    }
    // The pages are compared only once the files agree.
    if (!d.isEmpty()) return;

    // The pages: a row per entry in the list's order, or one blank row.
    const auto page = [&](const char* name, const std::vector<QStringList>& rows) {
      TGrid* grid = Grid(name);
      std::vector<QStringList> shown;
      for (int r = 1; r < grid->RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < int(rows.empty() ? 1 : rows.front().size()); ++c) cells << grid->Cell(c, r);
        shown.push_back(cells);
      }
      const std::vector<QStringList> expected = rows.empty() ? std::vector<QStringList>{{QString()}} : rows;
      expect(shown == expected, QStringLiteral("%1 shows other rows").arg(QLatin1String(name)));
    };
    std::vector<QStringList> batteryRows, historyRows;
    for (std::size_t i = 0; i < m.battery.size(); ++i)
      batteryRows.push_back({m.battery[i].code,
                             run_.Text(m.battery[i].state == 0 ? txt::kBatteryLow : txt::kBatteryChanged),
                             batteryTimes.value(int(i))});
    for (std::size_t i = 0; i < m.history.size(); ++i)
      historyRows.push_back({m.history[i].code, m.history[i].buttons, historyTimes.value(int(i)),
                             run_.Text(m.history[i].low ? txt::kBatteryLow : txt::kBatteryGood)});
    page("BatteryGrid", batteryRows);
    // Sorted by another column than the newest first, the History page shows
    // the same rows, in that column's order while it is up.
    if (m.historySortCol == THistory::kTimeColumn && !m.historySortUp) {
      page("HistoryGrid", historyRows);
      return;
    }
    TGrid* grid = Grid("HistoryGrid");
    std::vector<QStringList> shown;
    for (int r = 1; r < grid->RowCount(); ++r)
      shown.push_back({grid->Cell(0, r), grid->Cell(1, r), grid->Cell(2, r), grid->Cell(3, r)});
    std::vector<QStringList> expected =
        historyRows.empty() ? std::vector<QStringList>{{"", "", "", ""}} : historyRows;
    std::vector<QStringList> sortedShown = shown;
    std::sort(sortedShown.begin(), sortedShown.end());
    std::sort(expected.begin(), expected.end());
    expect(sortedShown == expected, QStringLiteral("HistoryGrid shows other rows"));
    const int column = m.historySortCol;
    // The order is checked only while the History page is up and sorted by one of the four
    // columns.
    if (ActivePage() != kvx::kHistoryPage || column < 0 || column > 3 || historyRows.empty()) return;
    const auto key = [&](const QStringList& row) -> QVariant {
      // Times compare as dates, and the battery column as low 1, good 0, so equal keys may stand
      // in either order.
      if (column == 2) return QDateTime::fromString(row[2], QStringLiteral("dd.MM.yyyy hh:mm:ss"));
      if (column == 3) return row[3] == run_.Text(txt::kBatteryLow) ? 1 : 0;
      return row[column];
    };
    for (std::size_t r = 1; r < shown.size(); ++r) {
      const QVariant a = key(shown[r - 1]), b = key(shown[r]);
      const bool inOrder = m.historySortUp ? QVariant::compare(a, b) <= 0 : QVariant::compare(a, b) >= 0;
      expect(inOrder, QStringLiteral("HistoryGrid rows %1 and %2 out of order").arg(r).arg(r + 1));
    }
  }

  // The records of a data file as the program opens it without a receiver.
  std::vector<Slot> Reopen(const QString& path) {
    // A workspace of its own with the same language table and program folder, so the opening does
    // not touch the running program.
    TWorkspace opened;
    opened.LanguageTable = run_.Ws().LanguageTable;
    kvx::test::SetProgramFolder(opened, run_.Ws().AppDir);
    TDevice device;
    QString image, encoded;
    kvx::DataContext ctx = opened.Context(device, image, encoded);
    // When Otevri fails the result is empty, which never equals SlotsOf's vector of n + 1 slots.
    if (!Otevri(ctx, path)) return {};
    const bool head = seq::FindModel(device.Model) && seq::FindModel(device.Model)->head;
    std::vector<Slot> records(std::size_t(device.Positions) + 1);
    // Positions beyond the records the opening produced stay empty.
    for (int p = 1; p <= device.Positions && p < int(opened.Records.size()); ++p)
      records[std::size_t(p)] = ShownSlot(opened.Records[std::size_t(p)], head);
    return records;
  }

  unsigned seed_;
  int steps_;
  // Declared before firstPassword_ and run_, which the constructor builds from it in this order.
  std::mt19937 rng_;
  std::string firstPassword_;
  ProgramRun run_;
  std::unique_ptr<seq::Model> model_;
  // The receiver's cells as the fixtures made them, handed to the model.
  std::vector<Cell> receiver_;
  std::vector<QString> fixtures_;
  // Every serial NewTx has made, so serials stay unique and receptions can name transmitters no
  // record holds.
  std::set<QString> serials_;
  Answerer* answerer_ = nullptr;
  PasswordDialogs* dialogs_ = nullptr;
  QStringList expectedDialogs_;
  // The step's reception gave no notice; one waits for the next command; the reception handled last.
  bool noticeMissing_ = false;
  bool noticeHeld_ = false;
  std::optional<seq::Reception> handled_;
  // The retry waits begun so far, and what was wrong in the last reception's.
  int retryWaits_ = 0;
  QStringList waitDifferences_;
  QStringList log_;
  QStringList backupsBefore_;
  // Invalid until the first backup, so the first step may always back up.
  QElapsedTimer lastBackup_;
  // Set by each step to whether its command could be used.
  bool enabled_ = true;
};

// Seeds from KVX_SEQUENCE_SEEDS ("7" or "100-399"), else `fixed`.
std::vector<unsigned> Seeds(std::vector<unsigned> fixed) {
  // Unset or empty, the fixed seeds run; "100-399" gives 300 seeds, "7" one, and text that is no
  // number reads as 0.
  const QString spec = qEnvironmentVariable("KVX_SEQUENCE_SEEDS");
  if (spec.isEmpty()) return fixed;
  const QStringList range = spec.split(u'-');
  const unsigned first = range.value(0).toUInt();
  const unsigned last = range.size() > 1 ? range.value(1).toUInt() : first;
  std::vector<unsigned> seeds;
  // A range whose end is below its start gives no seeds.
  for (unsigned s = first; s <= last; ++s) seeds.push_back(s);
  return seeds;
}

int Steps(int fixed) {
  bool ok = false;
  const int steps = qEnvironmentVariableIntValue("KVX_SEQUENCE_STEPS", &ok);
  // Unset, unreadable or non-positive values fall back to the fixed length.
  return ok && steps > 0 ? steps : fixed;
}

class CommandSequence : public testing::TestWithParam<unsigned> {};

TEST_P(CommandSequence, ShowsSavesAndUploadsWhatTheModelSays) {
  // Each seed runs 100 steps unless KVX_SEQUENCE_STEPS says otherwise.
  Sequence sequence(GetParam(), Steps(100));
  sequence.Run();
}

// Each seed becomes its own test, named Seed followed by the number, e.g. Seed3.
INSTANTIATE_TEST_SUITE_P(Seeds, CommandSequence, testing::ValuesIn(Seeds({1, 2, 3, 4})),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

}  // namespace
