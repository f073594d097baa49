#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "MonitorWorld.h"
#include "monitor/MonitorFile.h"
#include "support/FileBytes.h"

using namespace monitor_test;
using kvx::test::ReadBytes;
using kvx::test::WriteBytes;

namespace {

QStringList EventTexts(const std::vector<TEvent>& events) {
  QStringList texts;
  for (const TEvent& e : events) texts << e.Code + "/" + e.Buttons;
  return texts;
}

}  // namespace

TEST(Uloz, WritesTheGoldenFile) {
  QTemporaryDir dir;
  MonitorWorld w;
  TMonitorData door = Msg(QString::fromUtf8("Dveře"), {Ev("x0A1B2C", "8")});
  door.ColorType = 1;
  door.FontSize = 12;
  door.SoundKind = 4;
  door.Blink = true;
  door.ShowWindow = true;
  TMonitorData gate =
      Msg(QString::fromUtf8("Brána"), {Ev("A312345", "A=1,B=0"), Ev("x012345", "3")}, {Ev("x012345", "4")});
  gate.SoundKind = 6;
  gate.SoundFile = "C:\\s\\bell.wav";
  gate.PictureFile = "/p/x.jpg";
  gate.BringToFront = true;
  w.SetMessages({door, gate});
  w.Monitor.Messages[1].Number = 7;  // written by place, whatever the field says
  w.Monitor.FileName = dir.filePath("golden.mon");
  ASSERT_TRUE(w.Monitor.Uloz());
  EXPECT_EQ(ReadBytes(w.Monitor.FileName), QByteArray("Varnel monitor setup file\r\n"
                                                      "1#Dve\xF8"
                                                      "e#1#12#4###1#0#1#\r\n"
                                                      "Active:x0A1B2C#8#n#end\r\n"
                                                      "Deactive:end\r\n"
                                                      "2#Br\xE1na#0#8#6#C:\\s\\bell.wav#/p/x.jpg#0#1#0#\r\n"
                                                      "Active:A312345#A=1,B=0#n#x012345#3#n#end\r\n"
                                                      "Deactive:x012345#4#n#end\r\n"));
  EXPECT_TRUE(w.Messages.Texts().isEmpty());
}

TEST(Uloz, FieldsNeverCarrySeparators) {
  TMonitorData m = Msg("a#b\r\nc", {Ev("x0#1234", "1")});
  m.PictureFile = "/p/#1.jpg";
  const QStringList lines = MonitorFileLines({m});
  EXPECT_EQ(lines[1], "1#a b  c#0#8#0##/p/ 1.jpg#0#0#0#");
  EXPECT_EQ(lines[2], "Active:x0 1234#1#n#end");
}

TEST(Uloz, AFailedWriteIsReportedAndLeavesTheFile) {
  QTemporaryDir dir;
  MonitorWorld w;
  w.SetMessages({Msg("a")});
  w.Monitor.FileName = dir.filePath("missing/folder/x.mon");
  EXPECT_FALSE(w.Monitor.Uloz());
  EXPECT_EQ(w.Messages.Texts(), QStringList{"T80"});

  const QString locked = dir.filePath("locked.mon");
  WriteBytes(locked, "keep");
  QFile::setPermissions(locked, QFileDevice::ReadOwner);
  w.Monitor.FileName = locked;
  EXPECT_FALSE(w.Monitor.Uloz());
  EXPECT_EQ(ReadBytes(locked), "keep");
  EXPECT_EQ(w.Messages.Texts(), (QStringList{"T80", "T80"}));
}

TEST(UlozJako, CancelKeepsTheNameAChoiceIsWritten) {
  QTemporaryDir dir;
  MonitorWorld w;
  w.SetMessages({Msg("a")});
  w.Monitor.FileName = dir.filePath("old.mon");
  EXPECT_FALSE(w.Monitor.UlozJako());
  EXPECT_EQ(w.Monitor.FileName, dir.filePath("old.mon"));
  EXPECT_EQ(w.Dialogs.Seen, QStringList{dir.filePath("old.mon")});
  EXPECT_FALSE(QFile::exists(dir.filePath("old.mon")));

  w.Dialogs.SaveChoice = dir.filePath("new.mon");
  EXPECT_TRUE(w.Monitor.UlozJako());
  EXPECT_EQ(w.Monitor.FileName, dir.filePath("new.mon"));
  EXPECT_TRUE(ReadBytes(dir.filePath("new.mon")).startsWith("Varnel monitor setup file\r\n1#a#"));
}

// Each file is read over an earlier, unsaved set-up: only a whole file replaces it.
TEST(Nacti, TakesAWholeFileOrKeepsThePreviousSetup) {
  const QByteArray magic = "Varnel monitor setup file\r\n";
  const QByteArray group = "1#a#2#10#3###1#0#1#\r\nActive:x011111#1#n#end\r\nDeactive:end\r\n";
  struct Case {
    const char* name;
    QByteArray content;
    bool read;
    QStringList texts;
    QStringList shown;
    std::function<void(const TMonitor&)> check;
  };
  const std::vector<Case> cases = {
      {"magic line only", magic, true, {}, {}, {}},
      {"empty file", "", false, {"old"}, {"T82"}, {}},
      {"bad magic line", "Varnel monitor setup\r\n" + group, false, {"old"}, {"T82"}, {}},
      {"ends after a message line", magic + "1#a#0#8#0###0#0#0#\r\n", false, {"old"}, {"Cyhba"}, {}},
      {"no Active: line", magic + "1#a#0#8#0###0#0#0#\r\n" + group, false, {"old"}, {"Cyhba"}, {}},
      {"no Deactive: line",
       magic + "1#a#0#8#0###0#0#0#\r\nActive:end\r\n" + group,
       false,
       {"old"},
       {"Cyhba"},
       {}},
      {"one group",
       magic + group,
       true,
       {"a"},
       {},
       [](const TMonitor& m) {
         const TMonitorData& d = m.Messages[0];
         EXPECT_EQ(d.ColorType, 2);
         EXPECT_EQ(d.FontSize, 10);
         EXPECT_EQ(d.SoundKind, 3);
         EXPECT_TRUE(d.Blink && !d.BringToFront && d.ShowWindow);
         EXPECT_EQ(EventTexts(d.Activation), QStringList{"x011111/1"});
         EXPECT_TRUE(d.Deactivation.empty());
       }},
      {"blank lines between groups",
       magic + "\r\n" + group + "\r\n\r\n" + group + "\r\n",
       true,
       {"a", "a"},
       {},
       {}},
      {"bare LF line ends",
       "Varnel monitor setup file\n1#b#0#8#0###0#0#0#\nActive:end\nDeactive:end",
       true,
       {"b"},
       {},
       {}},
      {"numbers 2 and 3 renumbered",
       magic + "2#b#0#8#0###0#0#0#\r\nActive:end\r\nDeactive:end\r\n3#c#0#8#0###0#0#0#\r\nActive:"
               "end\r\nDeactive:end\r\n",
       true,
       {"b", "c"},
       {},
       [](const TMonitor& m) {
         EXPECT_EQ(m.Messages[0].Number, 1);
         EXPECT_EQ(m.Messages[1].Number, 2);
       }},
      {"size and colour not numbers",
       magic + "1#a#abc#abc#x###0#0#0#\r\nActive:end\r\nDeactive:end\r\n",
       true,
       {"a"},
       {},
       [](const TMonitor& m) {
         EXPECT_EQ(m.Messages[0].ColorType, 0);
         EXPECT_EQ(m.Messages[0].FontSize, 8);
         EXPECT_EQ(m.Messages[0].SoundKind, 0);
       }},
      {"fewer than four fields",
       magic + "1#a#3#\r\nActive:end\r\nDeactive:end\r\n",
       true,
       {"a"},
       {},
       [](const TMonitor& m) {
         EXPECT_EQ(m.Messages[0].ColorType, 3);
         EXPECT_EQ(m.Messages[0].FontSize, 8);
         EXPECT_FALSE(m.Messages[0].ShowWindow);
       }},
      {"sizes out of range",
       magic + "1#a#0#0#0###0#0#0#\r\nActive:end\r\nDeactive:end\r\n2#b#0#201#0###0#0#0#\r\nActive:end\r\n"
               "Deactive:end\r\n3#c#0#200#0###0#0#0#\r\nActive:end\r\nDeactive:end\r\n",
       true,
       {"a", "b", "c"},
       {},
       [](const TMonitor& m) {
         EXPECT_EQ(m.Messages[0].FontSize, 8);
         EXPECT_EQ(m.Messages[1].FontSize, 8);
         EXPECT_EQ(m.Messages[2].FontSize, 200);
       }},
      {"third event field not n",
       magic + "1#a#0#8#0###0#0#0#\r\nActive:x011111#1#q#x022222#2#n#end\r\nDeactive:x033333#3#end\r\n",
       true,
       {"a"},
       {},
       [](const TMonitor& m) {
         EXPECT_EQ(EventTexts(m.Messages[0].Activation), QStringList{"x011111/1"});
         EXPECT_EQ(EventTexts(m.Messages[0].Deactivation), QStringList{"x033333/3"});
       }},
      {"text with # shifts the fields",
       magic + "1#a#b#0#8#0###0#0#0#\r\nActive:end\r\nDeactive:end\r\n",
       true,
       {"a"},
       {},
       [](const TMonitor& m) {
         EXPECT_EQ(m.Messages[0].ColorType, 0);  // "b"
         EXPECT_EQ(m.Messages[0].FontSize, 8);   // "0"
       }},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    MonitorWorld w;
    w.SetMessages({Msg("old")});
    w.Monitor.FileName = "old.mon";
    w.Monitor.Saved = false;
    w.Monitor.HasContent = true;
    const QString path = dir.filePath("in.mon");
    WriteBytes(path, c.content);
    EXPECT_EQ(w.Monitor.Nacti(path), c.read) << c.name;
    EXPECT_EQ(w.MessageTexts(), c.texts) << c.name;
    EXPECT_EQ(w.Messages.Texts(), c.shown) << c.name;
    EXPECT_EQ(w.Monitor.FileName, c.read ? path : QString("old.mon")) << c.name;
    EXPECT_EQ(w.Monitor.Saved, c.read) << c.name;
    EXPECT_TRUE(w.Monitor.HasContent) << c.name;
    EXPECT_EQ(w.Page.Calls.back(), "MonitorGrid") << c.name;
    if (c.check && c.read) c.check(w.Monitor);
  }
}

TEST(Nacti, MissingFileAndActiveMessages) {
  QTemporaryDir dir;
  MonitorWorld w;
  w.SetMessages({Msg("old")});
  w.Monitor.FileName = "old.mon";
  EXPECT_FALSE(w.Monitor.Nacti(dir.filePath("none.mon")));
  EXPECT_EQ(w.MessageTexts(), QStringList{"old"});
  EXPECT_TRUE(w.Messages.Texts().isEmpty());

  // A load while a message is active closes its window first.
  w.Monitor.Messages[0].ShowWindow = true;
  w.Monitor.AktivujZpravu(0);
  const QString path = dir.filePath("new.mon");
  WriteBytes(path, "Varnel monitor setup file\r\n1#new#0#8#0###0#0#0#\r\nActive:end\r\nDeactive:end\r\n");
  EXPECT_TRUE(w.Monitor.Nacti(path));
  EXPECT_TRUE(w.Windows.Open.empty());
  EXPECT_EQ(w.Monitor.ActiveCount, 0);
  EXPECT_EQ(w.Monitor.WindowSlots[0].MessageIndex, -1);
  EXPECT_EQ(w.Orders(), std::vector<int>{0});
}

TEST(Init, LoadsTheLastFileAndForgetsOneThatCannotBeRead) {
  QTemporaryDir dir;
  const QString good = dir.filePath("good.mon");
  const QString bad = dir.filePath("bad.mon");
  WriteBytes(good, "Varnel monitor setup file\r\n1#a#0#8#0###0#0#0#\r\nActive:end\r\nDeactive:end\r\n");
  WriteBytes(bad, "something else\r\n");
  struct Case {
    QString file;
    QString nameAfter;
    QStringList texts;
  };
  const Case cases[] = {
      {good, good, {"a"}}, {bad, "", {}}, {dir.filePath("none.mon"), dir.filePath("none.mon"), {}}};
  for (const Case& c : cases) {
    MonitorWorld w;
    w.Monitor.FileName = c.file;
    w.Monitor.Init();
    EXPECT_EQ(w.Monitor.FileName, c.nameAfter) << c.file.toStdString();
    EXPECT_EQ(w.MessageTexts(), c.texts) << c.file.toStdString();
    EXPECT_EQ(w.Page.Calls.back(), "MonitorGrid");
  }
}

TEST(MonitorFile, RandomSetupsRoundTrip) {
  QTemporaryDir dir;
  QRandomGenerator random(20261212);
  const QString alphabet = QString::fromUtf8("abcXYZ 019-_.,:/\\áčďéěíňóřšťúůýžĚŠ#\r\n");
  auto text = [&](int max) {
    QString s;
    for (int n = random.bounded(max + 1); n > 0; --n) s += alphabet[random.bounded(alphabet.size())];
    return s;
  };
  auto events = [&]() {
    static const QStringList kInputs{"A=0,B=0", "A=1,B=0", "A=0,B=1", "A=1,B=1", "Ini"};
    std::vector<TEvent> list;
    for (int n = random.bounded(4); n > 0; --n) {
      const bool input = random.bounded(3) == 0;
      QString code = input ? QStringLiteral("A3") : QStringLiteral("x0");
      for (int d = 0; d < 5; ++d) code += QString::number(random.bounded(16), 16).toUpper();
      list.push_back(Ev(code, input ? kInputs[random.bounded(5)] : QString::number(random.bounded(16), 16)));
    }
    return list;
  };
  auto blanked = [](QString s) {
    for (QChar& c : s) {
      if (c == u'#' || c == u'\r' || c == u'\n') c = u' ';
    }
    return s;
  };
  for (int round = 0; round < 40; ++round) {
    std::vector<TMonitorData> messages;
    for (int n = random.bounded(6); n > 0; --n) {
      TMonitorData m = Msg(text(20), events(), events());
      m.ColorType = random.bounded(7);
      m.FontSize = random.bounded(1, 201);
      m.Blink = random.bounded(2);
      m.SoundKind = random.bounded(7);
      m.SoundFile = text(12);
      m.PictureFile = text(12);
      m.BringToFront = random.bounded(2);
      m.ShowWindow = random.bounded(2);
      messages.push_back(m);
    }
    MonitorWorld w;
    w.SetMessages(messages);
    w.Monitor.FileName = dir.filePath("round.mon");
    ASSERT_TRUE(w.Monitor.Uloz());
    MonitorWorld r;
    ASSERT_TRUE(r.Monitor.Nacti(w.Monitor.FileName)) << round;
    ASSERT_EQ(r.Monitor.Messages.size(), messages.size()) << round;
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const TMonitorData& a = messages[i];
      const TMonitorData& b = r.Monitor.Messages[i];
      EXPECT_EQ(b.Number, static_cast<int>(i) + 1);
      EXPECT_EQ(b.Text, blanked(a.Text));
      EXPECT_EQ(b.SoundFile, blanked(a.SoundFile));
      EXPECT_EQ(b.PictureFile, blanked(a.PictureFile));
      EXPECT_EQ(TMessageFields::From(b).ColorType, a.ColorType);
      EXPECT_EQ(b.FontSize, a.FontSize);
      EXPECT_EQ(b.SoundKind, a.SoundKind);
      EXPECT_EQ(std::tuple(b.Blink, b.BringToFront, b.ShowWindow),
                std::tuple(a.Blink, a.BringToFront, a.ShowWindow));
      EXPECT_EQ(EventTexts(b.Activation), EventTexts(a.Activation));
      EXPECT_EQ(EventTexts(b.Deactivation), EventTexts(a.Deactivation));
    }
  }
}
