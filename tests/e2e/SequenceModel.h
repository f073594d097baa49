#pragma once

// What the program should show after each command of a sequence, worked out
// on a small model of its own: the records of the two record models the
// sequences use, data files read and written by this model's own rules, and
// the commands' questions, choosers and flags. Nothing here calls the
// program's code.

#include <QString>
#include <QStringList>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace kvx::test::seq {

// One transmitter record as the views show it; `user[0]` is the name the
// record carries in its data digits.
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

// The two models the sequences use: the receiver's and another one.
struct RecordModel {
  QString name;
  int length;        // hex digits of a record
  bool head;         // a data digit before the name
  int newPositions;  // a new file's positions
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
  // The positions the views show.
  int Last() const { return std::min(positions, static_cast<int>(at.size()) - 1); }
};
Memory Blank(const QString& model, int positions, bool packs);
Memory Decode(const QString& model, int positions, bool packs, const std::vector<Cell>& image);
// Packs the records as a save or an upload does and returns the image.
std::vector<Cell> Encode(Memory& memory);
FileData FileOf(Memory memory);
QString Describe(const Memory& memory);

// What one command asks and chooses, drawn as the model meets it.
struct Answers {
  std::function<int()> answer;                    // a question's answer (IdYes, IdNo, IdCancel)
  std::function<QString(const QString&)> choose;  // a chooser's answer for its call; empty: cancel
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
  void Download(bool backup);
  void Upload();
  // Add from the row of `source` (0: no record row).
  void Add(int source, bool ok, const Change& change);
  // `results`: the editor's answers, one per selected position until a Cancel.
  void Edit(const std::vector<int>& positions, const std::vector<std::pair<bool, Change>>& results);
  void Delete(const std::vector<int>& positions);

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
  bool changed = false;
  QString path;
  Memory memory;
  std::vector<Cell> receiver;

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
  bool MemoryDropQuery();
  bool Logout();
  void Error(int textNumber);
  // The receiver's positions.
  int Capacity() const { return static_cast<int>(receiver.size()) - 1; }

  QString appDir_;
};

}  // namespace kvx::test::seq
