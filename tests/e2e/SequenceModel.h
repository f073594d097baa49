#pragma once

// What the program should show after each command of a sequence, worked out
// on a small model of its own: the records of the two record models the
// sequences use, data files read and written by this model's own rules, and
// the commands' questions, choosers and flags. Nothing here calls the
// program's code.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace kvx::test::seq {

// One transmitter record as the views show it; `user[0]` is the name the
// record carries in its data digits (as StoredName keeps it) or a longer
// one whose start they hold.
struct Tx {
  QString function = QStringLiteral("00");
  QString serial = QStringLiteral("00000");
  QString buttons = QStringLiteral("0");
  QString channels = QStringLiteral("00");
  QString time = QStringLiteral("0000");
  QString head;  // the data digit before the name, for the models that have one
  int userId = 0;
  std::array<QString, 4> user;
  QString txType = QStringLiteral("-");
  QString prefix = QStringLiteral("x0");

  // What comments are found by: the serial and the buttons.
  QString Key() const { return serial + buttons; }
  bool operator==(const Tx&) const = default;
};

using Slot = std::optional<Tx>;

// The name a record's data digits keep of `name`: its start, without the
// blanks that end it.
QString StoredName(const QString& name);

// The two models the sequences use: the receiver's and another one.
struct RecordModel {
  QString name;
  int length;        // hex digits of a record
  bool head;         // a data digit before the name
  int newPositions;  // a new file's positions
  int singleRelay;   // its function table's SingleRelay
};
const RecordModel& ReceiverModel();
const RecordModel& OtherModel();
const RecordModel* FindModel(const QString& name);

// One record position of a memory image.
struct Cell {
  enum Kind { Record, Zero, Erased } kind = Erased;
  Tx tx;
  bool operator==(const Cell&) const = default;
};
QString EncodeCell(const RecordModel& m, const Cell& cell);
Cell DecodeCell(const RecordModel& m, const QString& raw);
std::vector<Cell> DecodeImage(const RecordModel& m, const QString& image, int positions);

// A data file: positions 1..n of `cells` and of `comments` (index 0 unused).
struct FileData {
  QString model;
  int n = 0;
  std::vector<Cell> cells;
  std::vector<Tx> comments;
  bool operator==(const FileData&) const = default;
};
std::optional<FileData> ReadFile(const QString& path, QString* why = nullptr);
void WriteFile(const QString& path, const FileData& file);
QString Describe(const FileData& file);

// The program's records: the device's positions and used count and the
// record array (index 0 unused; it may be longer or shorter than the
// positions).
struct Memory {
  QString model;
  int positions = 0;
  int used = 0;
  // The device came from a login: a save or an upload packs to the used
  // count and erases after it, as the receiver's erase block asks.
  bool packs = false;
  std::vector<Slot> at{Slot()};
  // Empty positions that still hold a serial: an add of the last reception
  // that was cancelled leaves its serial there.
  std::map<int, QString> ghosts;
  // Empty positions of erased memory: a save keeps them erased where the
  // packing leaves them empty.
  std::set<int> erased;
  // The positions the views show.
  int Last() const { return std::min(positions, static_cast<int>(at.size()) - 1); }
};
Memory Blank(const QString& model, int positions, bool packs);
Memory Decode(const QString& model, int positions, bool packs, const std::vector<Cell>& image);
// Packs the records as a save or an upload does and returns the image.
std::vector<Cell> Encode(Memory& memory);
FileData FileOf(Memory memory);
QString Describe(const Memory& memory);

// What the user types into a password dialog before OK.
struct Typed {
  QString old;   // the password change's old password
  QString text;  // the password, or the new one
};

// What one command asks and chooses, drawn as the model meets it.
struct Answers {
  std::function<int()> answer;                    // a question's answer (IdYes, IdNo, IdCancel)
  std::function<QString(const QString&)> choose;  // a chooser's answer for its call; empty: cancel
  // One OK in the password dialog "Login" or "Change"; none: Cancel.
  std::function<std::optional<Typed>(const QString&)> type;
};

// The characters a password or a text may hold and their code-page bytes;
// nullopt when the code page has none for one of them.
std::optional<QByteArray> CodePageBytes(const QString& text);

// A reception as the receiver reports it.
struct Reception {
  int button = 0;  // 0..15
  QString code;    // the TxCode: 7 hex digits
  bool low = false;
  int position = -1;  // from 0; -1: not stored in the receiver
  // Reads of it that fail, and what the user does in the wait after the first.
  int failures = 0;
  enum class During { Wait, Cancel, Online, Download } during = During::Wait;
  QString Digit() const { return QString::number(button, 16).toUpper(); }
  QString Describe() const;
};

// When a list entry was last set: between the start and the end of the
// step that set it (the clock as the lists keep it, without a time zone).
struct Stamp {
  QDateTime from, to;
};

struct BatteryEntry {
  QString code;
  int state = 0;  // 0 low, 1 changed
  int userId = 0;
  std::array<QString, 4> user;
  Stamp time;
  // The order of the times: later receptions count higher.
  int touched = 0;
};

struct HistoryEntry {
  QString code;
  QString buttons;
  bool low = false;
  int userId = 0;
  std::array<QString, 4> user;
  Stamp time;
};

// The online panel.
struct Panel {
  QString lastTx = QStringLiteral("-");
  QString lastBtn = QStringLiteral("-");
  QString lastMem = QStringLiteral("-");
  bool low = false;
  bool addable = false;
};

// The editor's change of a record, applied alike to the model and to the program.
struct Change {
  std::optional<QString> serial, buttons, name, txType, prefix;
  std::optional<int> userId;
  std::optional<QString> user2;
  bool Any() const { return serial || buttons || name || txType || prefix || userId || user2; }
};
void Apply(const Change& change, Tx& tx);

class Model {
 public:
  explicit Model(std::vector<Cell> receiver, QString appDir);

  // Texts of the language table the commands show.
  std::function<QString(int)> text;
  // The file as the program would find it now.
  std::optional<FileData> File(const QString& path) const;

  void New();
  void Open();
  void OpenBackup();
  void Close();
  void Save();
  void SaveAs();
  void Import();
  void LoginCommand();
  // `fails`: the receiver's answers to the transfer's reads are damaged.
  void Download(bool backup, bool fails = false);
  void Upload();
  // Add from the row of `source` (0: no record row).
  void Add(int source, bool ok, const Change& change);
  // `results`: the editor's answers, one per selected position until a Cancel.
  void Edit(const std::vector<int>& positions, const std::vector<std::pair<bool, Change>>& results);
  void Delete(const std::vector<int>& positions);
  // Online mode on or off, logging in first.
  void Online();
  void PassChange();
  // A reception handled by online mode.
  void Receive(const Reception& reception);
  // The online panel's Add: the last reception as a new record.
  void AddReceived(bool ok, const Change& change);
  // The list entries that the step set end with it.
  void EndStep(const QDateTime& end);
  // The Battery page's Clear with box 0 (the grid rows top to bottom), 1 or 2 ticked.
  void ClearBattery(int box, int top, int bottom);
  // The History page shown anew: newest first again. A click on a header sorts by its column.
  void HistoryPageShown();
  void HistoryHeaderClick(int column);
  // A click on the Battery page's header: its column (-1 none of the first
  // three) sorts the list and the file.
  void BatteryHeaderClick(int column);

  Answers* answers = nullptr;
  QStringList messages;     // texts shown during the command
  QStringList calls;        // choosers, as ScriptedFiles notes them
  std::vector<int> edited;  // positions the editor was shown
  // Files written during the command, by path; the download's backup under "".
  std::map<QString, FileData> written;

  bool loggedIn = false;
  bool downloaded = false;
  bool fileOpen = false;
  bool saved = true;
  // A download merged the open file's comments since it was last read or
  // written: the file holds them, the receiver the records.
  bool downloadedOverFile = false;
  bool changed = false;
  // The records came from the receiver or a file: an upload may send them.
  bool uploadable = false;
  QString path;
  Memory memory;
  std::vector<Cell> receiver;

  // Online mode, and a reception whose notice has come but which is not
  // handled yet: a command that stops online mode drops it.
  bool online = false;
  std::optional<Reception> pending;
  // The receiver's password.
  QString password;
  // The settings of the lists and of the reception.
  int batteryLevel = 3;
  int historyLevel = 3;
  int historyLength = 100;
  bool findLast = false;
  Panel panel;
  // The battery list in its order (by code), the history newest first, and
  // whether their files have been written.
  std::vector<BatteryEntry> battery;
  std::deque<HistoryEntry> history;
  bool batteryWritten = false;
  bool historyWritten = false;
  // The Battery page's order (kept in the settings) and the History page's: the column and direction.
  int batterySortCol = 0;
  bool batterySortUp = true;
  int historySortCol = 2;
  bool historySortUp = false;
  // The clock at the start of the step.
  QDateTime stepStart;

 private:
  int Ask(int textNumber);
  bool Prompt(int textNumber);
  bool SaveAll();
  bool SaveCurrent();
  bool SaveFileAs(QString& target);
  bool SaveFile(const QString& target);
  bool Read(const QString& file);
  bool Merge(const std::vector<Tx>& from);
  void CompleteLogin();
  bool Login();
  // The Memory view's save question when no file holds its changes; false when they stay.
  bool MemoryDropQuery(int textNumber);
  // Before the records are replaced: the open file's save question, else the Memory view's.
  bool AskBeforeReplacing(int textNumber);
  bool Logout();
  void Error(int textNumber);
  void StopOnline();
  bool LoginDialog();
  std::optional<QString> ChangeDialog();
  // The record a reception of `serial` finds for the lists: any record of
  // the array, an empty one that kept a serial too.
  bool HoldsSerial(const QString& serial) const;
  // The user number and texts still empty, from the records of `serial` that `accept` takes.
  void FillUserInfo(const QString& serial, const std::function<bool(const Tx&)>& accept, int& userId,
                    std::array<QString, 4>& user) const;
  void BatteryReception(const QString& code, bool low);
  void HistoryReception(const QString& code, const QString& digit, bool low);
  // The lists' user numbers and texts anew from the records.
  void RefreshBattery();
  void RefreshHistory();
  void RefreshLists();
  void SortBattery();
  // The first empty position of the views, 0 when none (text 94 shown);
  // the used count grows to hold it.
  int TakeFreePosition();
  // The receiver's positions.
  int Capacity() const { return static_cast<int>(receiver.size()) - 1; }

  QString appDir_;
  int touches_ = 0;
};

}  // namespace kvx::test::seq
