#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "platform/IniFile.h"
#include "support/FileBytes.h"

using namespace kvx;
using kvx::test::ReadBytes;
using kvx::test::WriteBytes;

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  QString Path() const { return dir_.filePath("VarnelProj.ini"); }
  QTemporaryDir dir_;
};

const QByteArray kSample =
    "; settings\r\n"
    "[Setup]\r\n"
    "ComNumber=5\r\n"
    "  IPAddress = 10.0.0.7  \r\n"
    "Empty=\r\n"
    "Quoted=\"  spaced out  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Inner=a\"b\"c\r\n"
    "Speed=fast\r\n"
    "Big=99999999999\r\n"
    "Negative= -12 \r\n"
    "Flag=2\r\n"
    "Zero=0\r\n"
    "ComNumber=9\r\n"
    "no equals sign here\r\n"
    ";Commented=1\r\n"
    "\r\n"
    "[Grid_Config]\r\n"
    "User_Single=12,7,8,9,10,11,0,1,2,3,4,5,6,15,\r\n"
    "[ P\xF8\xED\x9Ana ]\r\n"
    "Key=\xE8\x61j\r\n"
    "[setup]\r\n"
    "Later=1\r\n";

TEST_F(IniFileTest, ReadsAsWindowsDoes) {
  WriteBytes(Path(), kSample);
  const IniFile ini(Path());
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"Setup", "ComNumber", "5"},  // first match wins
      {"SETUP", "comnumber", "5"},
      {"setup", "IPADDRESS", "10.0.0.7"},
      {"Setup", "Empty", ""},
      {"Setup", "Quoted", "  spaced out  "},
      {"Setup", "Single", "x"},
      {"Setup", "Half", "\"open"},
      {"Setup", "Inner", "a\"b\"c"},
      {"Setup", "Missing", "def"},
      {"Setup", "Commented", "def"},
      {"Setup", "Later", "def"},  // a second section of the same name is not read
      {"Missing", "ComNumber", "def"},
      {"grid_config", "user_single", "12,7,8,9,10,11,0,1,2,3,4,5,6,15,"},
      {"p\xC5\x99\xC3\xAD\xC5\xA1na", "KEY",
       "\xC4\x8D"
       "aj"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1/%2").arg(QString::fromUtf8(c.section), QString::fromUtf8(c.key)).toStdString());
    EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), "def"),
              QString::fromUtf8(c.expected));
  }
  EXPECT_TRUE(ini.ValueExists("setup", "EMPTY"));
  EXPECT_FALSE(ini.ValueExists("Setup", "Commented"));
  EXPECT_EQ(ini.ReadSections(), (QStringList{"Setup", "Grid_Config", QString::fromUtf8("Příšna"), "setup"}));
}

TEST_F(IniFileTest, NumbersFallBackToTheDefault) {
  WriteBytes(Path(), kSample);
  const IniFile ini(Path());
  struct Case {
    const char* key;
    int def;
    int expected;
  };
  const Case cases[] = {
      {"ComNumber", 1, 5}, {"Negative", 1, -12}, {"Empty", 7, 7},  {"Speed", 9600, 9600},
      {"Big", 3, 3},       {"Missing", 42, 42},  {"Quoted", 4, 4}, {"Zero", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ini.ReadInteger("Setup", c.key, c.def), c.expected);
  }
  EXPECT_TRUE(ini.ReadBool("Setup", "Flag", false));
  EXPECT_FALSE(ini.ReadBool("Setup", "Zero", true));
  EXPECT_TRUE(ini.ReadBool("Setup", "Speed", true));
  EXPECT_FALSE(ini.ReadBool("Setup", "Missing", false));
}

TEST_F(IniFileTest, WritesChangeOnlyTheirLine) {
  const QByteArray before =
      "; kept comment\r\n"
      "[Setup]\r\n"
      "comnumber=3\r\n"
      "Odd line\r\n"
      "ComSpeed=9600\r\n"
      "\r\n"
      "[Window]\r\n"
      "Width=710\r\n";
  struct Case {
    const char* name;
    std::function<void(IniFile&)> change;
    QByteArray after;
  };
  const Case cases[] = {
      {"update in place keeps the file's key spelling",
       [](IniFile& i) { i.WriteInteger("SETUP", "ComNumber", 7); },
       "; kept comment\r\n[Setup]\r\ncomnumber=7\r\nOdd "
       "line\r\nComSpeed=9600\r\n\r\n[Window]\r\nWidth=710\r\n"},
      {"new key goes after the section's last line",
       [](IniFile& i) { i.WriteBool("Setup", "DumpRead", true); },
       "; kept comment\r\n[Setup]\r\ncomnumber=3\r\nOdd line\r\nComSpeed=9600\r\nDumpRead=1\r\n\r\n"
       "[Window]\r\nWidth=710\r\n"},
      {"new section goes at the end",
       [](IniFile& i) { i.WriteString("Grid_Config", "User_Single", "12,7,8,"); },
       "; kept comment\r\n[Setup]\r\ncomnumber=3\r\nOdd "
       "line\r\nComSpeed=9600\r\n\r\n[Window]\r\nWidth=710\r\n"
       "\r\n[Grid_Config]\r\nUser_Single=12,7,8,\r\n"},
      {"delete a key", [](IniFile& i) { i.DeleteKey("setup", "COMSPEED"); },
       "; kept comment\r\n[Setup]\r\ncomnumber=3\r\nOdd line\r\n\r\n[Window]\r\nWidth=710\r\n"},
      {"erase a section", [](IniFile& i) { i.EraseSection("Setup"); },
       "; kept comment\r\n[Window]\r\nWidth=710\r\n"},
      {"a line break is refused: it cannot add a line, nor change the value",
       [](IniFile& i) { EXPECT_FALSE(i.WriteString("Window", "Width", "1\r\n[Setup]\nX=2")); }, before},
      {"text outside ASCII in the code page",
       [](IniFile& i) { i.WriteString("Window", "Title", QString::fromUtf8("Příliš")); },
       "; kept comment\r\n[Setup]\r\ncomnumber=3\r\nOdd "
       "line\r\nComSpeed=9600\r\n\r\n[Window]\r\nWidth=710\r\n"
       "Title=P\xF8\xEDli\x9A\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path(), before);
    {
      IniFile ini(Path());
      c.change(ini);
    }
    EXPECT_EQ(ReadBytes(Path()), c.after);
  }
}

TEST_F(IniFileTest, ValuesReadBackAsWritten) {
  {
    IniFile ini(Path());
    ini.WriteString("Grid_Config", "User_Multi", "11,7,8,9,");
    ini.WriteString("Setup", "Empty", "");
    ini.WriteString("Setup", "Path", "/home/x/Data file.kvt");
    ini.WriteInteger("Setup", "Neg", -5);
    // A write is seen by the same object at once.
    EXPECT_EQ(ini.ReadString("grid_config", "user_multi", ""), "11,7,8,9,");
  }
  const IniFile ini(Path());
  EXPECT_EQ(ini.ReadString("Grid_Config", "User_Multi", ""), "11,7,8,9,");
  EXPECT_EQ(ini.ReadString("Setup", "Empty", "def"), "");
  EXPECT_EQ(ini.ReadString("Setup", "Path", ""), "/home/x/Data file.kvt");
  EXPECT_EQ(ini.ReadInteger("Setup", "Neg", 0), -5);
  EXPECT_EQ(ini.ReadSection("setup"), (QStringList{"Empty", "Path", "Neg"}));
}

TEST_F(IniFileTest, BlanksAndQuotesAroundAValueReadBack) {
  const QStringList values{" Phone", "Name ", "  ", "/home/x/a.kvt ", "\"quoted\"",       "'single'",
                           "\"\"",   "\"",    "'",  "\"half",         "in \"the\" middle"};
  {
    IniFile ini(Path());
    for (int i = 0; i < values.size(); ++i)
      ini.WriteString("Setup", QStringLiteral("Key%1").arg(i), values[i]);
  }
  const IniFile ini(Path());
  for (int i = 0; i < values.size(); ++i)
    EXPECT_EQ(ini.ReadString("Setup", QStringLiteral("Key%1").arg(i), "?"), values[i]) << i;
}

TEST_F(IniFileTest, AValueThatWouldNotReadBackIsRefused) {
  const QByteArray before = "[Setup]\r\nLastFile=/home/x/old.kvt\r\n";
  WriteBytes(Path(), before);
  const QString outside = QString::fromUtf8("/home/x/\u65E5\u672C/a.kvt");
  {
    IniFile ini(Path());
    EXPECT_FALSE(ini.WriteString("Setup", "LastFile", outside));
    EXPECT_FALSE(ini.WriteString("Setup", QString::fromUtf8("Kl\u00EF\u010D"), "1"));
    EXPECT_FALSE(ini.WriteString(QString::fromUtf8("\u00DF\u0151\u0436"), "Key", "1"));
    EXPECT_FALSE(ini.WriteString("Setup", "LastFile", "/home/x/two\nlines.kvt"));
    EXPECT_FALSE(ini.WriteString("Setup\r", "LastFile", "/home/x/a.kvt"));
    EXPECT_EQ(ini.ReadString("Setup", "LastFile", ""), "/home/x/old.kvt");
  }
  EXPECT_EQ(ReadBytes(Path()), before);
  {
    IniFile ini(Path());
    EXPECT_TRUE(ini.WriteString("Setup", "LastFile", QString::fromUtf8("/home/x/P\u0159\u00EDli\u0161.kvt")));
  }
  EXPECT_EQ(IniFile(Path()).ReadString("Setup", "LastFile", ""), QString::fromUtf8("/home/x/Příliš.kvt"));
}

TEST_F(IniFileTest, CreatedWithItsFolderOnTheFirstWriteOnly) {
  const QString path = dir_.filePath("a/b/VarnelProj.ini");
  {
    IniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Setup", "ComNumber", 1), 1);
  }
  EXPECT_FALSE(QFile::exists(path));
  {
    IniFile ini(path);
    ini.WriteInteger("Setup", "ComNumber", 4);
    EXPECT_TRUE(ini.UpdateFile());
  }
  EXPECT_EQ(ReadBytes(path), "[Setup]\r\nComNumber=4\r\n");
}

TEST_F(IniFileTest, AFileThatCannotBeWrittenKeepsItsOldText) {
  WriteBytes(dir_.filePath("blocker"), "x");
  IniFile ini(dir_.filePath("blocker/VarnelProj.ini"));
  ini.WriteInteger("Setup", "ComNumber", 4);
  EXPECT_FALSE(ini.UpdateFile());
  EXPECT_EQ(ReadBytes(dir_.filePath("blocker")), "x");
}

TEST(IniFilePlace, BareNamesLiveInTheConfigFolder) {
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  const bool had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", "/tmp/kvx-conf");
  EXPECT_EQ(SettingsFilePath(), "/tmp/kvx-conf/VarnelProj.ini");
  EXPECT_EQ(ResolveIniPath("/elsewhere/x.ini"), "/elsewhere/x.ini");
  qputenv("XDG_CONFIG_HOME", "relative/dir");
  EXPECT_EQ(SettingsFilePath(), QDir::homePath() + "/.config/VarnelProj.ini");
  qunsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(ConfigDir(), QDir::homePath() + "/.config");
  if (had) qputenv("XDG_CONFIG_HOME", saved);
}

}  // namespace
