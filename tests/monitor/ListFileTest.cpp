#include <gtest/gtest.h>

#include <QFileInfo>
#include <ctime>
#include <functional>
#include <map>

#include "ListWorld.h"
#include "monitor/Batt.h"
#include "monitor/History.h"
#include "monitor/ListFile.h"
#include "monitor/ListSort.h"
#include "monitor/UserColumns.h"
#include "receiver/Data.h"
#include "support/FileBytes.h"
#include "support/FullDisk.h"
#include "support/MessageRecorder.h"

using namespace kvx;

TEST(ListFile, TimesAreWrittenAndReadInTheFilesForm) {
  const QDate d(2024, 1, 2);
  EXPECT_EQ(ListTimeText(QDateTime(d, QTime(3, 4, 5))), "02.01.2024 03:04:05");
  EXPECT_EQ(ListTimeText(QDateTime(d, QTime(0, 0, 0, 999))), "02.01.2024");
  EXPECT_EQ(ListTimeText(QDateTime(d, QTime(0, 0, 1))), "02.01.2024 00:00:01");
  EXPECT_EQ(ListTimeText(QDateTime()), "");
  struct Case {
    const char* text;
    QDateTime want;
  } cases[] = {
      {"02.01.2024 03:04:05", QDateTime(d, QTime(3, 4, 5), Qt::UTC)},
      {"2.1.2024 3:04:05", QDateTime(d, QTime(3, 4, 5), Qt::UTC)},
      {"02.01.2024", QDateTime(d, QTime(0, 0), Qt::UTC)},
      {" 02.01.2024 23:59 ", QDateTime(d, QTime(23, 59), Qt::UTC)},
      {"", QDateTime()},
      {"yesterday", QDateTime()},
      {"31.02.2024 10:00:00", QDateTime()},
      {"02.01.2024 25:00:00", QDateTime()},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseListTime(QString::fromLatin1(c.text)), c.want) << c.text;
}

TEST(ListFile, FieldsNeitherSplitNorShiftALine) {
  EXPECT_EQ(ListField("a#b\r\nc"), "a b  c");
  EXPECT_EQ(SplitListLine("a#b##c#tail"), (QStringList{"a", "b", "", "c"}));
  EXPECT_EQ(SplitListLine("no field"), QStringList());
}

TEST(ListFile, UserColumnsMapGridColumnsToFields) {
  TUserColumns c;
  c.Names = {"No.", "U1", "U2", "U3", "U4"};
  c.Visible = {false, true, false, true, false};
  EXPECT_EQ(c.FieldAt(0), 1);
  EXPECT_EQ(c.FieldAt(1), 3);
  EXPECT_EQ(c.FieldAt(2), -1);
  EXPECT_EQ(c.FieldAt(-1), -1);
  EXPECT_EQ(c.Captions(), (QStringList{"U1", "U3"}));
  EXPECT_EQ(c.Cells(7, {"a", "b", "c", "d"}), (QStringList{"a", "c"}));
  c.Visible[0] = true;
  EXPECT_EQ(c.Cells(7, {"a", "b", "c", "d"}), (QStringList{"7", "a", "c"}));

  TAppSettings settings;
  settings.UserColumnNames = {"No.", "U1", "U2", "U3", "U4"};
  settings.UserColumnVisibleSingle = {true, false, false, false, false};
  settings.UserColumnVisibleMulti = {false, false, false, false, true};
  EXPECT_EQ(TUserColumns::FromSettings(settings, false).Captions(), QStringList{"No."});
  EXPECT_EQ(TUserColumns::FromSettings(settings, true).Captions(), QStringList{"U4"});
}

TEST(ListFile, ACodeTooShortForASerialMatchesNoRecord) {
  // Element 0 and empty records have no serial.
  TRecords records(3);
  records[2].Serial = "12345";
  records[2].UserID = 4;
  for (const char* code : {"", "x", "x0"}) {
    EXPECT_FALSE(SerialInRecords(records, code)) << code;
    int id = 0;
    std::array<QString, 4> user;
    FillUserInfo(
        records, code, [](const TData&) { return true; }, id, user);
    EXPECT_EQ(id, 0) << code;
  }
  EXPECT_TRUE(SerialInRecords(records, "x012345"));
  EXPECT_FALSE(SerialInRecords(records, "x01234"));
}

namespace {

// The local time zone of the process, for the life of the object.
class LocalZone {
 public:
  explicit LocalZone(const char* zone) : old_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~LocalZone() {
    if (had_)
      qputenv("TZ", old_);
    else
      qunsetenv("TZ");
    tzset();
  }

 private:
  QByteArray old_;
  bool had_;
};

}  // namespace

TEST(ListFile, TimesInTheSpringGapAndTheAutumnHourComeBackAsStored) {
  const LocalZone prague("Europe/Prague");
  const char* times[] = {"31.03.2024 02:30:00", "27.10.2024 02:30:00", "31.03.2024", "01.01.2024 12:00:00"};
  for (const char* time : times) {
    SCOPED_TRACE(time);
    test::ListWorld w;
    const QByteArray battLine = QByteArray("x012345#0#") + time + "#0#####\r\n";
    const QByteArray historyLine = QByteArray("x012345#1#") + time + "#0#0#####\r\n";
    w.WriteFile(TBatt::kFileName, battLine);
    w.WriteFile(THistory::kFileName, historyLine);
    TBatt batt(w.texts, w.AppDir(), w.Clock());
    batt.Load();
    THistory history(w.texts, w.AppDir(), w.Clock());
    history.Load();
    ASSERT_EQ(batt.Items().size(), 1u);
    ASSERT_EQ(history.Items().size(), 1u);
    EXPECT_EQ(ListTimeText(batt.Items()[0].Time).toStdString(), time);
    EXPECT_EQ(ListTimeText(history.Items()[0].Time).toStdString(), time);
    ASSERT_TRUE(batt.Save());
    ASSERT_TRUE(history.Save());
    EXPECT_EQ(w.File(TBatt::kFileName).toStdString(), battLine.toStdString());
    EXPECT_EQ(w.File(THistory::kFileName).toStdString(), historyLine.toStdString());
  }
}

namespace {

// The files of the program folder by name, with their bytes.
std::map<QString, QByteArray> FolderFiles(const test::ListWorld& w) {
  std::map<QString, QByteArray> files;
  for (const QString& name : QDir(w.AppDir()).entryList(QDir::Files)) files[name] = w.File(qPrintable(name));
  return files;
}

QByteArray Utf16(const QString& text) {
  QByteArray bytes("\xFF\xFE", 2);
  bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  return bytes;
}

const QByteArray kGoodBatt = "x012345#0#05.03.2024 14:07:09#0#####\r\n";
const QByteArray kGoodHistory = "x012345#1#05.03.2024 14:07:09#0#0#####\r\n";

}  // namespace

TEST(ListFile, LinesThatCannotBeReadAreFoundAndTheRestIsNot) {
  struct Case {
    const char* name;
    QByteArray batt, history;
    bool damaged;
  } cases[] = {
      {"as written", kGoodBatt + "x054321#1#05.03.2024#7#a#b#c#d#\r\n",
       kGoodHistory + "A054321#A=1,B=0#05.03.2024#1#7#a#b#c#d#\r\n", false},
      {"no time, one-digit parts, a line end missing, empty lines",
       "\r\nx1#0##0#####\nx2#1#5.3.2024 4:07:09#-3#####",
       "x1#1##0#0#####\r\n\r\nx2#1#5.3.2024 4:07#1#+3#####", false},
      {"UTF-16", Utf16(QString::fromLatin1(kGoodBatt)), Utf16(QString::fromLatin1(kGoodHistory)), true},
      {"a time of 100,000 characters", "x1#0#" + QByteArray(100000, '7') + "#0#####\r\n",
       "x1#1#" + QByteArray(100000, '7') + "#0#0#####\r\n", true},
      {"a field short", "x1#0#05.03.2024#0####\r\n", "x1#1#05.03.2024#0#0####\r\n", true},
      {"a field more", "x1#0#05.03.2024#0#a#b#c#d#e#\r\n", "x1#1#05.03.2024#0#0#a#b#c#d#e#\r\n", true},
      {"text after the last field", "x1#0#05.03.2024#0#####tail\r\n", "x1#1#05.03.2024#0#0#####tail\r\n",
       true},
      {"a number that is none", "x1#low#05.03.2024#0#####\r\n", "x1#1#05.03.2024#0#id#####\r\n", true},
      {"a user number that is none, a battery flag of neither", "x1#0#05.03.2024#12a#####\r\n",
       "x1#1#05.03.2024#yes#0#####\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ListWorld w;
    test::MessageRecorder messages;
    w.WriteFile(TBatt::kFileName, c.batt);
    w.WriteFile(THistory::kFileName, c.history);
    TBatt batt(w.texts, w.AppDir(), w.Clock());
    THistory history(w.texts, w.AppDir(), w.Clock());
    batt.Load();
    history.Load();
    // Loading alone writes nothing and says nothing.
    EXPECT_EQ(messages.Texts(), QStringList());
    ASSERT_TRUE(batt.Save());
    ASSERT_TRUE(history.Save());
    EXPECT_EQ(QFileInfo::exists(batt.FileName() + ".bad"), c.damaged);
    EXPECT_EQ(QFileInfo::exists(history.FileName() + ".bad"), c.damaged);
    EXPECT_EQ(messages.Texts().size(), c.damaged ? 2 : 0);
    if (c.damaged) {
      EXPECT_EQ(w.File("LowBatt.dat.bad"), c.batt);
      EXPECT_EQ(w.File("History.dat.bad"), c.history);
    }
  }
}

// Every way the lists write their files keeps a damaged file first, says so
// once, and never overwrites a copy kept before.
TEST(ListFile, EveryWriteOfADamagedListKeepsTheOriginalFirst) {
  struct Writer {
    const char* name;
    const char* file;
    std::function<void(TBatt&, THistory&, test::ListWorld&)> write;
  } writers[] = {
      {"battery reception", TBatt::kFileName,
       [](TBatt& b, THistory&, test::ListWorld& w) {
         b.RecordReception("x099999", true, w.records, 0, true, {});
       }},
      {"battery sort", TBatt::kFileName, [](TBatt& b, THistory&, test::ListWorld&) { b.Sort(0, false, {}); }},
      {"battery Clear Selected", TBatt::kFileName,
       [](TBatt& b, THistory&, test::ListWorld&) { b.RemoveRows(1, 1); }},
      {"battery Clear Changed", TBatt::kFileName,
       [](TBatt& b, THistory&, test::ListWorld&) { b.RemoveChanged(); }},
      {"battery Clear All", TBatt::kFileName, [](TBatt& b, THistory&, test::ListWorld&) { b.Clear(); }},
      {"battery user information", TBatt::kFileName,
       [](TBatt& b, THistory&, test::ListWorld& w) {
         w.AddRecord("12345", "1", 4, {"Gate", "", "", ""});
         b.RefreshUserInfo(w.records);
       }},
      {"history reception", THistory::kFileName,
       [](TBatt&, THistory& h, test::ListWorld& w) {
         h.AddReception("x099999", "1", false, w.records, 100);
       }},
      {"history reception into a full list", THistory::kFileName,
       [](TBatt&, THistory& h, test::ListWorld& w) { h.AddReception("x099999", "1", false, w.records, 1); }},
      {"history length", THistory::kFileName, [](TBatt&, THistory& h, test::ListWorld&) { h.Truncate(1); }},
      {"history cleared", THistory::kFileName, [](TBatt&, THistory& h, test::ListWorld&) { h.ClearFile(); }},
      {"history user information", THistory::kFileName,
       [](TBatt&, THistory& h, test::ListWorld& w) {
         w.AddRecord("12345", "1", 4, {"Gate", "", "", ""});
         h.RefreshUserInfo(w.records);
       }},
  };
  // A good line, then one whose time cannot be read.
  const QByteArray batt = kGoodBatt + "x054321#1#32.13.2024#0#####\r\n";
  const QByteArray history = kGoodHistory + "x054321#1#32.13.2024#0#0#####\r\n";
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.name);
    test::ListWorld w;
    test::MessageRecorder messages;
    const QString path = w.dir.filePath(QLatin1String(writer.file));
    w.WriteFile(TBatt::kFileName, batt);
    w.WriteFile(THistory::kFileName, history);
    // A copy kept by an earlier run stays as it is.
    w.WriteFile((QByteArray(writer.file) + ".bad").constData(), "earlier");
    TBatt b(w.texts, w.AppDir(), w.Clock());
    THistory h(w.texts, w.AppDir(), w.Clock());
    b.Load();
    h.Load();
    const QByteArray original = w.File(writer.file);
    writer.write(b, h, w);
    EXPECT_EQ(w.File((QByteArray(writer.file) + ".bad").constData()), "earlier");
    EXPECT_EQ(w.File((QByteArray(writer.file) + ".bad2").constData()), original);
    EXPECT_NE(w.File(writer.file), original);
    ASSERT_EQ(messages.Texts().size(), 1);
    EXPECT_EQ(messages.Texts()[0], w.texts[txt::kListFileKept] + " - " + path + " - " + path + ".bad2");
    // Said once: the next write finds the file as it wrote it.
    writer.write(b, h, w);
    EXPECT_EQ(messages.Texts().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(path + ".bad3"));
  }
}

TEST(ListFile, ADamagedListThatCannotBeKeptIsNotWritten) {
  test::ListWorld w;
  test::MessageRecorder messages;
  const QByteArray damaged = "x1#0#never#0#####\r\n";
  w.WriteFile(TBatt::kFileName, damaged);
  TBatt b(w.texts, w.AppDir(), w.Clock());
  b.Load();
  // On a full disk the copy cannot be made.
  const auto before = FolderFiles(w);
  const std::optional<QByteArray> out = test::RunOnFullDisk(8, [&] {
    const bool saved = b.Save();
    return QByteArray(saved ? "saved" : "not saved") + '\n' + messages.Texts().join(u'\n').toUtf8();
  });
  ASSERT_TRUE(out);
  EXPECT_EQ(out->toStdString(),
            ("not saved\n" + w.texts[txt::kCannotOpen] + " - " + b.FileName()).toStdString());
  EXPECT_TRUE(FolderFiles(w) == before);
  // With room again, the copy is made before the file is written.
  ASSERT_TRUE(b.Save());
  EXPECT_EQ(w.File("LowBatt.dat.bad"), damaged);
}

// A link at a list's name, or at the name of the copy of a damaged list, is
// never written through: the list takes its own name, the copy the next name
// that is free, and what a link names stays as it was.
TEST(ListFile, ListsAndTheirCopiesAreNeverWrittenThroughALink) {
  struct Case {
    const char* name;
    const char* file;
    QByteArray content;
    // Where a link stands, and the name it leads to.
    const char *link, *to;
    std::function<void(TBatt&, THistory&, test::ListWorld&)> write;
    // The folder afterwards, line ends as "|"; and the name the one message
    // gives the kept copy, if any.
    const char *after, *kept;
  } cases[] = {
      {"History.dat a link", THistory::kFileName, kGoodHistory, "History.dat", "victim",
       [](TBatt&, THistory& h, test::ListWorld& w) { h.AddReception("x099999", "1", false, w.records, 100); },
       "History.dat=x099999#1#05.03.2024 14:07:09#0#0#####|x012345#1#05.03.2024 14:07:09#0#0#####| "
       "victim=x012345#1#05.03.2024 14:07:09#0#0#####|",
       nullptr},
      {"LowBatt.dat a link", TBatt::kFileName, kGoodBatt, "LowBatt.dat", "victim",
       [](TBatt& b, THistory&, test::ListWorld&) { b.Clear(); },
       "LowBatt.dat= victim=x012345#0#05.03.2024 14:07:09#0#####|", nullptr},
      {"History.dat.bad a link", THistory::kFileName, "x1#1#never#0#0#####\r\n", "History.dat.bad", "victim",
       [](TBatt&, THistory& h, test::ListWorld&) { h.ClearFile(); },
       "History.dat= History.dat.bad->victim History.dat.bad2=x1#1#never#0#0#####| victim=theirs",
       "History.dat.bad2"},
      {"LowBatt.dat.bad a dangling link", TBatt::kFileName, "x1#0#never#0#####\r\n", "LowBatt.dat.bad",
       "missing", [](TBatt& b, THistory&, test::ListWorld&) { b.Clear(); },
       "LowBatt.dat= LowBatt.dat.bad->missing LowBatt.dat.bad2=x1#0#never#0#####| victim=theirs",
       "LowBatt.dat.bad2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ListWorld w;
    test::MessageRecorder messages;
    const bool listIsLink = QLatin1String(c.link) == QLatin1String(c.file);
    w.WriteFile("victim", listIsLink ? c.content : QByteArray("theirs"));
    if (!listIsLink) w.WriteFile(c.file, c.content);
    ASSERT_TRUE(QFile::link(w.dir.filePath(QLatin1String(c.to)), w.dir.filePath(QLatin1String(c.link))));
    TBatt b(w.texts, w.AppDir(), w.Clock());
    THistory h(w.texts, w.AppDir(), w.Clock());
    b.Load();
    h.Load();
    c.write(b, h, w);
    EXPECT_EQ(test::FolderPicture(w.AppDir()).replace("\r\n", "|").toStdString(), c.after);
    if (c.kept) {
      ASSERT_EQ(messages.Texts().size(), 1);
      EXPECT_TRUE(messages.Texts()[0].endsWith(w.dir.filePath(QLatin1String(c.kept))))
          << messages.Texts()[0].toStdString();
    } else {
      EXPECT_EQ(messages.Texts(), QStringList());
    }
  }
}

TEST(ListFile, TimeKeysOfClockTimesInUtcAndLocalAgree) {
  const QDateTime times[] = {QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC),
                             QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
                             QDateTime(QDate(2024, 7, 31), QTime(14, 30), Qt::UTC),
                             QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC)};
  for (const QDateTime& t : times) {
    const QDateTime local(t.date(), t.time(), Qt::LocalTime);
    EXPECT_EQ(TimeKey(t).Number, TimeKey(local).Number) << t.toString().toStdString();
  }
  EXPECT_LT(TimeKey(QDateTime()).Number, TimeKey(times[0]).Number);
}
