#pragma once

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/LanguageFile.h"
#include "monitor/UserColumns.h"
#include "platform/PopisType.h"
#include "platform/Texts.h"
#include "receiver/Data.h"

namespace kvx::test {

// A program folder, a language table with the list pages' texts, a clock
// that moves only when told, and records with user information.
struct ListWorld {
  QTemporaryDir dir;
  PopisType texts;
  QDateTime now{QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC};
  TRecords records{1};

  ListWorld() {
    texts.Resize(kLanguageTableMinSize);
    texts.Set(txt::kCannotOpen, "Cannot open");
    texts.Set(txt::kColSerial, "Tx");
    texts.Set(txt::kColButtons, "Btn");
    texts.Set(txt::kColLastReception, "Last");
    texts.Set(txt::kColBattery, "Battery");
    texts.Set(txt::kBatteryLow, "Low");
    texts.Set(txt::kBatteryChanged, "Changed");
    texts.Set(txt::kColReceptionTime, "Received");
    texts.Set(txt::kBatteryGood, "OK");
  }
  QString AppDir() const { return dir.path(); }
  auto Clock() {
    return [this] { return now; };
  }
  void Tick(int seconds = 1) { now = now.addSecs(seconds); }
  void AddRecord(const QString& serial, const QString& buttons, int userId, std::array<QString, 4> user) {
    TData r;
    r.Empty = false;
    r.Position = static_cast<int>(records.size());
    r.Serial = serial;
    r.Buttons = buttons;
    r.UserID = userId;
    r.User = std::move(user);
    records.push_back(r);
  }
  // Records for the user-information rules: four share a serial with
  // different buttons and fields, one has buttons that are not hex, one a
  // serial of four digits, one upper-case letters.
  void AddMixedRecords() {
    AddRecord("12345", "3", 0, {"", "Hall", "", ""});
    AddRecord("12345", "4", 7, {"Four", "", "", ""});
    AddRecord("12345", "C", 9, {"Twelve", "Yard", "Gate", ""});
    AddRecord("12345", "3", 5, {"Late", "", "", "Note"});
    AddRecord("54321", "F", 2, {"Other", "", "", ""});
    AddRecord("54321", "x", 3, {"Bad", "Six", "", ""});
    AddRecord("1234", "1", 8, {"", "", "", ""});
    AddRecord("ABCDE", "1", 6, {"", "", "", "Last"});
  }
  QByteArray File(const char* name) const {
    QFile f(dir.filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void WriteFile(const char* name, const QByteArray& bytes) const {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
  }
  static TUserColumns Columns(std::array<bool, 5> visible) {
    TUserColumns c;
    c.Names = {"No.", "Name", "Place", "Phone", "Note"};
    c.Visible = visible;
    return c;
  }
};

}  // namespace kvx::test
