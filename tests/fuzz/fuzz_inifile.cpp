// Any file text: reading never fails, and a written key reads back from the
// saved file with every section still there.
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "platform/IniFile.h"

// Writes the input as an ini file, reads every section and key of it, sets Setup's ComNumber,
// deletes Window's Width and saves. A fresh reader must then find the value under lower-case names
// and the same number of sections, counting Setup once if the input lacked it. The inner scope
// closes the first reader before the file is read again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QTemporaryDir dir;
  const QString path = dir.filePath("VarnelProj.ini");
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) std::abort();
    f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  QStringList sections;
  {
    kvx::IniFile ini(path);
    sections = ini.ReadSections();
    for (const QString& s : sections)
      for (const QString& k : ini.ReadSection(s)) {
        ini.ReadString(s, k, QString());
        ini.ReadInteger(s, k, 0);
      }
    if (!ini.SectionExists("Setup")) sections.append("Setup");
    ini.WriteString("Setup", "ComNumber", "12,7,8,");
    ini.DeleteKey("Window", "Width");
    if (!ini.UpdateFile()) std::abort();
  }
  const kvx::IniFile ini(path);
  if (ini.ReadString("setup", "comnumber", QString()) != "12,7,8,") std::abort();
  if (ini.ReadSections().size() != sections.size()) std::abort();
  return 0;
}
