#pragma once

// The whole program against a simulated receiver, for the suites that link
// the program's windows and rxsim and name the socket libraries
// (KVX_SOCKET_LIB, KVX_SOCKET_LIB2; see tests/e2e/CMakeLists.txt).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/LanguageFile.h"
#include "app/forms/DataCommands.h"
#include "app/forms/Program.h"
#include "platform/forms/Grid.h"
#include "platform/forms/PageControl.h"
#include "receiver/DataFile.h"
#include "receiver/MemoryCodec.h"
#include "receiver/RxDef.h"
#include "rxsim/RxSim.h"
#include "support/DataScripts.h"
#include "support/ProgramFolder.h"
#include "support/QtPrint.h"
#include "transport/SocketBinding.h"

namespace kvx::test {

// Runs `act` on each modal dialog that comes up, until it returns true.
class ModalScript {
 public:
  explicit ModalScript(std::function<bool(QWidget&)> act) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal && !done_) done_ = act_(*modal);
    });
    timer_.start(10);
  }
  bool Done() const { return done_; }

 private:
  std::function<bool(QWidget&)> act_;
  QTimer timer_;
  bool done_ = false;
};

inline bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

inline void SaveShot(QWidget& w, const char* file) {
  QDir().mkpath(ArtifactDir());
  const QImage shot = w.grab().toImage();
  EXPECT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(ArtifactDir() + u'/' + QLatin1String(file)));
}

// Line 3 of a data file: its memory image.
inline QString FileImage(const QString& path) {
  LineReader r;
  return r.Open(path) ? r.Lines().value(2) : QString();
}

// The comment and type lines of a data file.
inline QStringList FileComments(const QString& path) {
  LineReader r;
  return r.Open(path) ? r.Lines().mid(3) : QStringList();
}

// The whole program in a program folder, its settings pointing at a
// simulated receiver (MK1TRA-S, no password) on TCP 127.0.0.1, the file
// choosers and the record editor answered by `files` and `editor`.
class ProgramRun : public ProgramFolder {
 public:
  static constexpr const char* kModel = "MK1TRA-S";

  explicit ProgramRun(const std::string& password = std::string()) {
    UnloadWinsock();
    SetSocketLibraryPaths(QStringLiteral(KVX_SOCKET_LIB), QStringLiteral(KVX_SOCKET_LIB2));
    auto layout = sim.GetLayout();
    layout.password = password;
    sim.SetLayout(layout);
    std::string error;
    EXPECT_TRUE(sim.StartTcp(0, &error)) << error;
    WriteSettings({"[Setup]", "Language=US", "ConnectionType=1", "IPAddress=127.0.0.1",
                   QStringLiteral("IPPort=%1").arg(sim.TcpPort()), "Welcome=0"});
  }
  ~ProgramRun() {
    // As the end of the run does: the transfer thread ends while every
    // window still exists (its wait lets queued paints run).
    if (program) program->MainForm.Logout();
    program.reset();
    sim.Stop();
  }

  // `arguments`: the command line after the program's name.
  void Start(const QStringList& arguments = {}) {
    program = std::make_unique<TProgram>(dir.path(), arguments);
    Form().DataCommands().SetRunners(files, editor);
    Form().show();
    QCoreApplication::processEvents();
  }
  TMainForm& Form() { return program->MainForm; }
  TWorkspace& Ws() { return program->Workspace; }
  TRx& Rx() { return Form().Shell().Receiver; }
  QString Text(int n) { return Ws().LanguageTable[n]; }
  void Trigger(const char* action) { Form().findChild<QAction*>(QLatin1String(action))->trigger(); }
  DataContext Context() { return Ws().Context(Rx().Device, Rx().Image, Rx().EncodedImage); }

  // Records [0, used) of the receiver filled with data of a fixed pattern.
  void FillRecords(int used) {
    const auto layout = sim.GetLayout();
    std::vector<std::uint8_t> memory(layout.memoryEnd - layout.memoryStart + 1, 0xFF);
    for (int i = 0; i < used * layout.recordSize && i < static_cast<int>(memory.size()); ++i)
      memory[i] = static_cast<std::uint8_t>(0x30 + (i * 7) % 0x40);
    sim.WriteMemory(layout.memoryStart, memory);
  }

  // `model`'s definition with the number of positions the receiver holds.
  TDevice Device(const QString& model = QLatin1String(kModel)) {
    TDevice d;
    d.Model = model;
    EXPECT_TRUE(ReadDeviceDef(dir.path(), d, table_));
    const auto layout = sim.GetLayout();
    d.Positions = (layout.memoryEnd - layout.memoryStart + 1) / std::max<int>(1, d.EmptyPattern.size() / 2);
    return d;
  }

  // The memory image of `used` transmitters from position 1 on, erased
  // after them. Every byte is a capital letter, so that the records come
  // back from any decoding unchanged; `seed` gives other transmitters.
  static QString SiteImage(const TDevice& d, int used, int seed) {
    const qsizetype length = d.EmptyPattern.size();
    QString image;
    for (int i = 1; i <= d.Positions; ++i) {
      if (i > used) {
        image += d.ErasedPattern;
        continue;
      }
      for (qsizetype b = 0; b < length / 2; ++b)
        image += QStringLiteral("%1").arg(0x41 + (seed + 7 * i + 3 * b) % 26, 2, 16, QChar(u'0')).toUpper();
    }
    return image;
  }

  // A data file of `used` transmitters (SiteImage) with a user number and
  // user texts on each of them when `comments` is set.
  QString WriteSiteFile(const QString& name, int used, int seed, bool comments = true,
                        const QString& model = QLatin1String(kModel)) {
    TDevice d = Device(model);
    QString image = SiteImage(d, used, seed), encoded;
    TWorkspace site;
    site.LanguageTable = table_;
    site.AppDir = dir.path();
    TRecords& records = site.Records;
    DataContext ctx = site.Context(d, image, encoded);
    EXPECT_TRUE(DecodeMemory(ctx));
    for (int i = 1; comments && i <= used; ++i) {
      records[std::size_t(i)].UserID = 100 + i;
      records[std::size_t(i)].User[1] = QStringLiteral("site %1 tx %2").arg(seed).arg(i);
      records[std::size_t(i)].TxType = QStringLiteral("Remote 4");
    }
    EXPECT_TRUE(SaveDataFile(ctx, Path(name)));
    return Path(name);
  }

  // The receiver's memory: `used` transmitters (SiteImage), erased after them.
  void LoadReceiver(int used, int seed) {
    const QString image = SiteImage(Device(), used, seed);
    std::vector<std::uint8_t> bytes;
    for (qsizetype i = 0; i + 1 < image.size(); i += 2)
      bytes.push_back(static_cast<std::uint8_t>(image.mid(i, 2).toUInt(nullptr, 16)));
    sim.WriteMemory(sim.GetLayout().memoryStart, bytes);
  }

  // The receiver's record positions as hex digits (the remainder of the
  // memory after the last whole record left out).
  QString ReceiverImage() {
    const TDevice d = Device();
    return QString::fromStdString(sim.RecordImage()).left(d.Positions * d.EmptyPattern.size());
  }

  // The transmitters of a memory image of the receiver's model, in order:
  // the records that are neither empty nor erased.
  QStringList Transmitters(const QString& image) {
    const TDevice d = Device();
    const qsizetype length = d.EmptyPattern.size();
    QStringList found;
    for (qsizetype at = 0; at + length <= image.size(); at += length) {
      const QString record = image.mid(at, length);
      if (record != d.EmptyPattern && record != QString(length, u'F')) found << record;
    }
    return found;
  }

  // What the program holds now, encoded as a save or an upload would
  // (on a copy: the records are not packed).
  QString EncodedNow() {
    TDevice d = Rx().Device;
    TRecords records = Ws().Records;
    QString encoded;
    EXPECT_TRUE(EncodeMemory(d, records, encoded));
    return encoded;
  }

  // Selects the row of `position` in the grid of `page` (the Memory or the
  // File view) and edits it: `change` is what the user does in the editor.
  void EditRecord(MainPage page, int position, std::function<void(TData&)> change) {
    Form().ShowPage(page);
    TGrid* grid = Form().findChild<TGrid*>(page == kMemoryPage ? "MemGrid" : "UserGrid");
    const std::vector<int>& rows = grid->Rows().Positions;
    const auto found = std::find(rows.begin(), rows.end(), position);
    ASSERT_NE(found, rows.end()) << "no row for position " << position;
    grid->SetRow(static_cast<int>(found - rows.begin()) + 1);
    editor.script.push_back({IdOk, std::move(change)});
    Trigger("MenuEdit");
  }

  RxSim sim;
  std::unique_ptr<TProgram> program;
  ScriptedFiles files;
  ScriptedEditor editor;

 private:
  PopisType table_ = [] {
    PopisType t;
    t.Resize(kLanguageTableMinSize);
    return t;
  }();
};

}  // namespace kvx::test
