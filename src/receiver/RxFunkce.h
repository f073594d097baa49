#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

#include "platform/PopisType.h"

// TKontrola, "check": one check or auto-fill rule line: key pattern "=" value pattern "@" then
// code "=" text pairs separated by "," and closed by "#". Keys and Values are
// parallel and hold at least one element.
struct TKontrola {
  QString KeyPattern;
  QString ValuePattern;
  QStringList Keys;
  QStringList Values;
};

// The receiver function table of one model, read from "RxFnc<lang>.def":
// record count, one-function or relay layout, function names, decoder codes
// and the record editor's rules.
class TRxFnc {
 public:
  TRxFnc() = default;
  explicit TRxFnc(const PopisType* languageTable) : LanguageTable(languageTable) {}

  QString AppDir;
  const PopisType* LanguageTable = nullptr;
  QString Model;
  int SingleRelay = 0;
  QStringList Functions;
  int TimeFunction = 0;
  QStringList DecoderCodes;
  QStringList DecoderNames;
  int CheckCount = 0;
  std::vector<TKontrola> Checks;
  int SetCount = 0;
  std::vector<TKontrola> Sets;
  int RecordCount = 0;
  QString FileName;

  // How a file that cannot be read is told: at every load, or at the first
  // load of a run that finds it so (the views, which go on without the
  // table). Either way it is told once more after a load that read it.
  enum class TReport { Always, OncePerRun };

  // Reads the block of `model` from AppDir + "/" + FileName. False (after a
  // message, as `report` says) when the file cannot be opened, the block is
  // malformed or no block of the file reads whole. A block is taken only
  // when it was read whole; when the model has no block, or on any failure,
  // the table is left empty (HasTable() false) so that no earlier model's
  // table stays in use.
  bool Load(const QString& model, TReport report = TReport::Always);
  // True when the last Load found and read the block of Model. Callers that
  // need a table (blank memory, record editor) refuse an empty one with
  // ShowNoTable; the views show the records without it.
  bool HasTable() const { return hasTable_; }
  // Says why there is no table: the file that cannot be read, with what the
  // user can do about it, or the model that has no block.
  void ShowNoTable() const;
  // Drops the table: every list empty, every number 0, HasTable() false.
  void Clear();

  // Load on the lines of a file already read.
  bool LoadLines(const QStringList& lines, const QString& model, TReport report = TReport::Always);

  // A "Functions=" style list: `text` is the part after the key word.
  static QStringList ParseList(QStringView text);
  // A "Decoder=" style list of code "=" name pairs.
  static void ParsePairs(QStringView text, QStringList* codes, QStringList* names);
  static TKontrola ParseRule(QStringView line);

  QString RelaysToText(const QString& mask) const;
  QString TimeToText(const QString& time) const;
  QString GetTimeText(const QString& time) const;
  QString GetRelayTimeText(int relay, const QString& time) const;
  QString GetFunctionText(const QString& function) const;
  QString GetRelayFunctionText(int relay, const QString& function) const;

  bool FunctionCode(const QString& name, QString& target) const;
  bool RelayFunctionCode(int relay, const QString& name, QString& target) const;
  void TimeCode(int time, QString& target) const;
  void SetRelayTimeCode(int relay, int time, QString& field) const;

  // Up to eight hex digits of either case; an empty text is 0. False for
  // anything else. Eight digits above 7FFFFFFF wrap to negative values.
  static bool HexToInt(QStringView text, int& value);

 private:
  QString Text(int n) const;
  QString NameOfCode(const QString& code) const;
  static bool ParseBlock(const QStringList& lines, qsizetype* next, TRxFnc* table);
  // The file could not be read (`text` says why): the table is dropped and
  // the failure told as `report` says.
  bool Unreadable(int text, TReport report);
  void Readable();

  bool hasTable_ = false;
  // Why the last load could not read the file (a language text), 0 when it read it.
  int unreadable_ = 0;
  // That failure was told since the file last read.
  bool unreadableTold_ = false;
};
