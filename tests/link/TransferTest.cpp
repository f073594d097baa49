/*
 * Runs whole transfers through TKom, the receiver's transfer thread, over a simulated receiver
 * held in TransferWorld: downloads of the record memory, uploads that erase and write it, cancels
 * from the progress window and the question they raise, a receiver that falls silent, garbles or
 * changes data, a dropped TCP connection, online polling for receptions, keep-alive bytes and
 * logout in the middle of a transfer. Faults are queued from the simulator's current frame count
 * so that they hit frames of the transfer under test. Tests that swap the progress window or the
 * message handler put the previous one back before they end.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <future>
#include <random>

#include "TransferWorld.h"
#include "link/CommandLine.h"

using namespace kvx::test;

namespace {

// Every hex digit from fromDigit on becomes F, as in erased memory: fromDigit 4 turns 12345678
// into 1234FFFF.
std::string Erased(std::string image, int fromDigit) {
  for (std::size_t i = static_cast<std::size_t>(fromDigit); i < image.size(); ++i) image[i] = 'F';
  return image;
}

class TransferViaTest : public testing::TestWithParam<Via> {};

TEST_P(TransferViaTest, DownloadEndsAtTheFirstErasedRecordButADumpKeepsWhatItRead) {
  TransferWorld w(GetParam());
  ASSERT_TRUE(w.Start());
  // The image holds two hex digits a byte, so nine records end at digit 2 x 9 x RecordBytes; from
  // there a normal download is expected to hold F.
  const std::string memory = w.FillRecords(9, true);
  ASSERT_TRUE(w.Run(TKom::kDownload));
  EXPECT_TRUE(w.rx->Kom->Succeeded);
  // Records used again after a hole stay in a dump, for the decoder to keep.
  const std::string expected = w.via() == Via::Dump ? memory : Erased(memory, 2 * 9 * w.RecordBytes());
  EXPECT_TRUE(w.rx->Image.toStdString() == expected);
  EXPECT_TRUE(w.messages.Texts().isEmpty());
  // After the transfer the command is cleared and the thread comes back to idle.
  EXPECT_EQ(w.rx->Kom->Command(), QString());
  EXPECT_TRUE(PumpUntil([&] { return w.rx->Kom->Idle.load(); }));
}

TEST_P(TransferViaTest, DownloadOfAFullMemory) {
  TransferWorld w(GetParam());
  ASSERT_TRUE(w.Start());
  const std::string memory = w.FillRecords(100000);
  ASSERT_TRUE(w.Run(TKom::kDownload));
  EXPECT_TRUE(w.rx->Image.toStdString() == memory);
  // The bar ends at 100 once the whole memory is read.
  EXPECT_EQ(w.rx->Kom->Progress, 100);
}

TEST_P(TransferViaTest, UploadLeavesTheReceiverHoldingTheImage) {
  TransferWorld w(GetParam());
  ASSERT_TRUE(w.Start());
  w.FillRecords(100000);  // old records everywhere, to be erased
  TransferWorld source(Via::Serial);
  const int used = 20;
  // Two digits for each address of the memory, all F until the used records are filled in.
  std::string image(2 * (w.rx->Device.MemoryEnd - w.rx->Device.MemoryStart + 1), 'F');
  std::mt19937 random(3);
  // random() % 15 picks from the first fifteen digits only, so no digit of a used record is F.
  for (int i = 0; i < 2 * used * w.RecordBytes(); ++i) image[i] = "0123456789ABCDEF"[random() % 15];
  w.rx->EncodedImage = QString::fromStdString(image);
  w.rx->Device.UsedCount = used;
  ASSERT_TRUE(w.Run(TKom::kUpload));
  EXPECT_TRUE(w.sim.RecordImage() == image);
  EXPECT_TRUE(w.messages.Texts().isEmpty());
  // Only the used records and two more were written, in 32-byte pieces.
  int writes = 0;
  // Frames are :, two count digits, four address digits and two type digits, so index 8 is the
  // last type digit; those ending in 0 are counted as writes.
  for (const auto& f : w.sim.Frames())
    if (f.text.size() > 9 && f.text[8] == '0') ++writes;
  // With 16-byte records, 22 records make 352 bytes, 704 digits; 704 / 64 is 11, and one more
  // gives 12.
  EXPECT_EQ(writes, (2 * (used + 2) * w.RecordBytes()) / 64 + 1);
}

TEST_P(TransferViaTest, CancelDuringADownloadStopsWithoutAMessage) {
  TransferWorld w(GetParam());
  ASSERT_TRUE(w.Start());
  w.FillRecords(100000);
  w.sim.SetBaud(57600);
  w.CancelAt(20);
  EXPECT_FALSE(w.Run(TKom::kDownload));
  EXPECT_FALSE(w.rx->Kom->Succeeded);
  EXPECT_TRUE(w.form.Cancelled);
  // A cancelled download shows no message and keeps only part of the image, fewer digits than two
  // for each address.
  EXPECT_TRUE(w.messages.Texts().isEmpty());
  EXPECT_LT(w.rx->Image.size(), 2 * (w.rx->Device.MemoryEnd - w.rx->Device.MemoryStart + 1));
}

TEST_P(TransferViaTest, CancelDuringAnUploadAsksAndNoGoesOn) {
  TransferWorld w(GetParam());
  ASSERT_TRUE(w.Start());
  w.sim.SetBaud(57600);
  const std::string image(2 * (w.rx->Device.MemoryEnd - w.rx->Device.MemoryStart + 1), 'A');
  w.rx->EncodedImage = QString::fromStdString(image);
  w.rx->Device.UsedCount = 1000;
  // The question is answered No, so the upload goes on and the receiver ends up holding the whole
  // image.
  w.messages.Answer(kvx::IdNo);
  w.CancelAt(30);
  EXPECT_TRUE(w.Run(TKom::kUpload));
  // Text 98 is the question that the cancel raises, shown once.
  EXPECT_EQ(w.messages.Texts(), QStringList{w.Text(98)});
  EXPECT_TRUE(w.sim.RecordImage() == image);
}

TEST_P(TransferViaTest, CancelDuringAnUploadAnsweredYesStops) {
  TransferWorld w(GetParam());
  ASSERT_TRUE(w.Start());
  w.sim.SetBaud(57600);
  w.rx->EncodedImage = QString(2 * (w.rx->Device.MemoryEnd - w.rx->Device.MemoryStart + 1), u'A');
  w.rx->Device.UsedCount = 1000;
  w.messages.Answer(kvx::IdYes);
  w.CancelAt(30);
  EXPECT_FALSE(w.Run(TKom::kUpload));
  EXPECT_EQ(w.messages.Texts(), QStringList{w.Text(98)});
  // Stopped part way, the receiver's records no longer match the image.
  EXPECT_FALSE(w.sim.RecordImage() == w.rx->EncodedImage.toStdString());
}

// Shorter per-character times for serial and TCP, so that waits on a silent receiver end sooner.
TLinkTiming Quick() {
  TLinkTiming t = FastTiming();
  t.SerialCharMs = 60;
  t.TcpCharMs = 60;
  return t;
}

TEST_P(TransferViaTest, ReceiverFallingSilentEndsInTheFailureMessage) {
  TransferWorld w(GetParam(), Quick());
  ASSERT_TRUE(w.Start());
  w.FillRecords(100000);
  // A few reads in, or a few lines into the streamed dump.
  w.sim.AddFault({kvx::rxsim::FaultKind::GoSilent, w.sim.FrameCount() + (w.via() == Via::Dump ? 1 : 3),
                  kvx::rxsim::kAllFrames, w.via() == Via::Dump ? 300 : 10, 0});
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(w.Run(TKom::kDownload));
  // The failure shows as one message, texts 110 and 118 joined by a space.
  EXPECT_EQ(w.messages.Texts(), QStringList{w.Text(110) + " " + w.Text(118)});
  EXPECT_EQ(w.rx->Kom->Command(), QString());
  // The retries into the silence must all be over within 30 s.
  EXPECT_LT(t.elapsed(), 30000);
}

TEST_P(TransferViaTest, UploadIntoASilentReceiverEndsInTheFailureMessage) {
  TransferWorld w(GetParam(), Quick());
  ASSERT_TRUE(w.Start());
  // 2048 digits, 1024 bytes to write; the receiver goes silent from the fourth frame of the upload
  // on.
  w.rx->EncodedImage = QString(2 * 1024, u'A');
  w.rx->Device.UsedCount = 1000;
  w.sim.AddFault({kvx::rxsim::FaultKind::GoSilent, w.sim.FrameCount() + 4, kvx::rxsim::kAllFrames, 0, 0});
  EXPECT_FALSE(w.Run(TKom::kUpload));
  // An upload failure uses text 114 where a download uses 118.
  EXPECT_EQ(w.messages.Texts(), QStringList{w.Text(110) + " " + w.Text(114)});
}

TEST_P(TransferViaTest, DataDigitsThatAreNotHexAreABadReply) {
  TransferWorld w(GetParam());
  ASSERT_TRUE(w.Start());
  const std::string memory = w.FillRecords(100000);
  // Once: the lines are read again, and every byte is the receiver's.
  w.sim.AddFault({kvx::rxsim::FaultKind::GarbleData, w.sim.FrameCount() + 1, w.sim.FrameCount() + 1, 0, '9'});
  ASSERT_TRUE(w.Run(TKom::kDownload));
  EXPECT_TRUE(w.rx->Image.toStdString() == memory);
  EXPECT_TRUE(w.messages.Texts().isEmpty()) << w.messages.Texts().join('|').toStdString();
  // Always: the download fails as after any bad reply.
  w.ClearLog();
  w.sim.AddFault({kvx::rxsim::FaultKind::GarbleData, w.sim.FrameCount() + 1, kvx::rxsim::kAllFrames, 0, '9'});
  EXPECT_FALSE(w.Run(TKom::kDownload));
  EXPECT_EQ(w.messages.Texts(), QStringList{w.Text(110) + " " + w.Text(118)});
}

INSTANTIATE_TEST_SUITE_P(Links, TransferViaTest, testing::Values(Via::Serial, Via::Dump, Via::Tcp),
                         [](const auto& info) { return std::string(ViaName(info.param)); });

TEST(TransferTest, DroppedConnectionEndsTheDownloadAtOnce) {
  TransferWorld w(Via::Tcp, FastTiming());
  ASSERT_TRUE(w.Start());
  w.FillRecords(100000);
  w.sim.AddFault({kvx::rxsim::FaultKind::Drop, w.sim.FrameCount() + 5, kvx::rxsim::kAllFrames, 7, 0});
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(w.Run(TKom::kDownload));
  // No retries into a connection that is gone.
  EXPECT_LT(t.elapsed(), 5000);
  // One box: the download's, not a second one that the connection is gone.
  EXPECT_EQ(w.messages.Texts(), QStringList{w.Text(110) + " " + w.Text(118)});
  EXPECT_TRUE(w.link->LinkLost());
}

// A broken line in the first pass is read on from where it broke, which adds one request to the
// two passes.
TEST(TransferTest, DumpDownloadResumesAfterABrokenLineAndRefusesDifferingPasses) {
  TransferWorld w(Via::Dump);
  ASSERT_TRUE(w.Start());
  const std::string memory = w.FillRecords(100000);
  w.sim.AddFault({kvx::rxsim::FaultKind::BreakLine, w.sim.FrameCount() + 1, w.sim.FrameCount() + 1, 5, '9'});
  ASSERT_TRUE(w.Run(TKom::kDownload));
  EXPECT_TRUE(w.rx->Image.toStdString() == memory);
  EXPECT_EQ(w.sim.Frames().size(), 3u);  // pass 1 in two requests, pass 2 in one

  w.ClearLog();
  // The second pass gets changed data, so the passes differ and the download is refused without a
  // third pass.
  w.sim.AddFault({kvx::rxsim::FaultKind::ChangeData, w.sim.FrameCount() + 2, w.sim.FrameCount() + 2, 3, '9'});
  EXPECT_FALSE(w.Run(TKom::kDownload));
  EXPECT_EQ(w.messages.Texts(), QStringList{w.Text(110) + " " + w.Text(118)});
  EXPECT_EQ(w.sim.Frames().size(), 2u);  // no third pass
}

TEST(TransferTest, DumpReadOverTcpStreamsTheMemoryTwice) {
  TransferWorld w(Via::Tcp);
  ASSERT_TRUE(w.Start());
  // A dump over TCP asks for the whole memory in one request, once for each of the two passes.
  w.link->DumpRead = true;
  const std::string memory = w.FillRecords(100000);
  ASSERT_TRUE(w.Run(TKom::kDownload));
  EXPECT_TRUE(w.rx->Image.toStdString() == memory);
  const QString request = kvx::ReadRequest(u'9', w.rx->Device.MemoryStart, w.rx->Device.MemoryEnd);
  EXPECT_EQ(w.FramesOf(request), 2);
  EXPECT_EQ(w.sim.Frames().size(), 2u);
}

TEST(TransferTest, FirstRecordErasedTakesTwoReads) {
  TransferWorld w(Via::Serial);
  ASSERT_TRUE(w.Start());
  // No record is filled, so the first one is already erased.
  w.FillRecords(0);
  ASSERT_TRUE(w.Run(TKom::kDownload));
  // The first record takes RecordBytes / 16 reads rounded up, plus one: with 20-byte records that
  // is 2 + 1 = 3.
  const int reads = (w.RecordBytes() + 15) / 16 + 1;
  EXPECT_EQ(static_cast<int>(w.sim.Frames().size()), reads);
  EXPECT_EQ(w.rx->Image, QString(2 * (w.rx->Device.MemoryEnd - w.rx->Device.MemoryStart + 1), u'F'));
  EXPECT_EQ(w.form.ProgressBar1()->value(), 0);  // reset when the window closed
  EXPECT_EQ(w.rx->Kom->Progress, 100);
}

TEST(TransferTest, OneAddressMemoryAndUselessEraseBlockDoNotDivideOrLoop) {
  TransferWorld w(Via::Serial);
  ASSERT_TRUE(w.Start());
  // A memory of one address holds one byte, two digits.
  w.rx->Device.MemoryEnd = w.rx->Device.MemoryStart;
  w.rx->Device.EmptyPattern = QStringLiteral("00");
  ASSERT_TRUE(w.Run(TKom::kDownload));
  EXPECT_EQ(w.rx->Image.size(), 2);
  EXPECT_EQ(w.rx->Kom->Progress, 100);

  w.ClearLog();
  // An erase block of 0 refuses the upload with the upload failure message before any frame goes
  // out.
  w.rx->Device.EraseBlock = 0;
  w.rx->EncodedImage = QStringLiteral("0011");
  EXPECT_FALSE(w.Run(TKom::kUpload));
  EXPECT_EQ(w.messages.Texts(), QStringList{w.Text(110) + " " + w.Text(114)});
  EXPECT_TRUE(w.sim.Frames().empty());

  w.ClearLog();
  w.rx->Device.EraseBlock = 2048;
  // An empty image uploads nothing and still reaches 100.
  w.rx->EncodedImage.clear();
  EXPECT_TRUE(w.Run(TKom::kUpload));
  EXPECT_EQ(w.rx->Kom->Progress, 100);
}

TEST(TransferTest, UploadSendsItsLastPieceWithoutAskingAndLeavesTheBarAtItsLastWrite) {
  TransferWorld w(Via::Serial);
  ASSERT_TRUE(w.Start());
  // 65 bytes: two 32-byte writes and a last piece of one byte.
  const std::string image = std::string(128, 'A') + "5C";
  w.rx->EncodedImage = QString::fromStdString(image);
  w.rx->Device.UsedCount = 1000;
  // The simulator's log line for the write at the start plus 32, the second 32-byte write.
  const std::string lastFull =
      "write " + kvx::rxsim::Hex(static_cast<std::uint32_t>(w.rx->Device.MemoryStart + 32), 4);
  // Cancel comes while the last 32-byte write is being answered.
  w.sim.SetLogSink([&](const std::string& line) {
    // Cancel is pressed only once that write shows in the log.
    if (line.find(lastFull) != std::string::npos) w.form.Cancelled = true;
  });
  // The cancel comes after the last full write; the one-byte piece still goes out, no question is
  // asked and the upload succeeds.
  EXPECT_TRUE(w.Run(TKom::kUpload));
  w.sim.SetLogSink(nullptr);
  EXPECT_TRUE(w.messages.Texts().isEmpty());
  EXPECT_TRUE(w.sim.RecordImage().substr(0, image.size()) == image);
  ASSERT_FALSE(w.sim.Frames().empty());
  // The last frame carries a count of 01 at the start plus 64, the 65th byte.
  EXPECT_EQ(w.sim.Frames().back().text.substr(0, 9),
            ":01" + kvx::rxsim::Hex(static_cast<std::uint32_t>(w.rx->Device.MemoryStart + 64), 4) + "00");
  // 64 x 90 / 130 + 10
  EXPECT_EQ(w.rx->Kom->Progress, 54);
}

TEST(TransferTest, MessagesAndQuestionsRunOnTheGuiThread) {
  TransferWorld w(Via::Serial, Quick());
  ASSERT_TRUE(w.Start());
  std::vector<bool> onGui;
  // Records for each message or question whether it ran on the GUI thread; answering Yes stops the
  // upload at its question.
  const auto previous = kvx::SetMessageHandler([&](const kvx::MessageRequest&) {
    onGui.push_back(QThread::currentThread() == qApp->thread());
    return int(kvx::IdYes);
  });
  w.sim.SetSilent(true);
  EXPECT_FALSE(w.Run(TKom::kDownload));
  w.rx->EncodedImage = QString(64, u'A');
  w.sim.SetSilent(false);
  // The second call comes from a cancel pressed while an erase is being answered.
  w.CancelWhileAnswering("erase");
  EXPECT_FALSE(w.Run(TKom::kUpload));
  w.sim.SetLogSink(nullptr);
  kvx::SetMessageHandler(previous);
  EXPECT_EQ(onGui, (std::vector<bool>{true, true}));
}

TEST(TransferTest, KeepAliveGoesOutWhileTheCancelQuestionIsOpen) {
  TLinkTiming timing = SteadyTiming();
  timing.KeepAliveMs = 30;
  TransferWorld w(Via::Tcp, timing);
  ASSERT_TRUE(w.Start());
  w.sim.SetBaud(57600);
  const std::string image(2 * (w.rx->Device.MemoryEnd - w.rx->Device.MemoryStart + 1), 'A');
  w.rx->EncodedImage = QString::fromStdString(image);
  // Only two 32-byte writes are made, 64 bytes, 128 digits.
  w.rx->Device.UsedCount = 0;  // two 32-byte writes
  int questions = 0;
  const auto previous = kvx::SetMessageHandler([&](const kvx::MessageRequest&) {
    ++questions;
    // The user thinks for several keep-alive periods.
    const int before = static_cast<int>(w.sim.InputChunks().size());
    // Waits until at least three more pieces have reached the receiver while the question is open.
    PumpUntil([&] { return static_cast<int>(w.sim.InputChunks().size()) >= before + 3; }, 3000);
    return int(kvx::IdNo);
  });
  w.CancelAt(5);  // after the first erase
  const bool ok = w.Run(TKom::kUpload);
  kvx::SetMessageHandler(previous);
  EXPECT_TRUE(ok);
  EXPECT_EQ(questions, 1);
  // The first 128 digits are written and every digit after them is erased.
  EXPECT_TRUE(w.sim.RecordImage() == Erased(image, 128));
  int alive = 0;
  // Each keep-alive goes out as a piece holding only S.
  for (const auto& chunk : w.sim.InputChunks()) alive += chunk.bytes == "S";
  EXPECT_GE(alive, 3);
}

TEST(TransferTest, OnlinePollNoticesAReceptionAndStops) {
  for (Via via : {Via::Serial, Via::Tcp}) {
    SCOPED_TRACE(ViaName(via));
    TransferWorld w(via);
    ASSERT_TRUE(w.Start());
    TKom& kom = *w.rx->Kom;
    int notices = 0;
    // Counts the online notices; a reception must raise exactly one.
    QObject::connect(&kom, &TKom::onlineNotice, [&] { ++notices; });
    kom.SetCommand(TKom::kOnline);
    // The thread takes the command up.
    EXPECT_TRUE(PumpUntil([&] { return !kom.Idle; }));
    // The simulator takes a reception on input 3 with the text 10ABCDE.
    ASSERT_TRUE(w.sim.Receive(3, "10ABCDE", true, 5));
    ASSERT_TRUE(PumpUntil([&] { return notices == 1; }));
    // A noticed reception clears the command and leaves the thread idle.
    EXPECT_TRUE(kom.Command().isEmpty());
    EXPECT_TRUE(PumpUntil([&] { return kom.Idle.load(); }));
    QString record;
    ASSERT_TRUE(w.rx->ReadMemory(u'7', w.rx->Device.EventAddress, 16, record));
    // The event record begins with the 3 and the text given to Receive.
    EXPECT_EQ(record.left(8), QStringLiteral("310ABCDE"));

    // Polling again, then stopped from the GUI.
    kom.SetCommand(TKom::kOnline);
    // Stopped from the GUI 30 ms later, with no reception, so no second notice comes.
    QTimer::singleShot(30, [&] { kom.StopCommand(); });
    EXPECT_TRUE(PumpUntil([&] { return kom.Idle.load() && kom.Command().isEmpty(); }));
    EXPECT_EQ(notices, 1);
  }
}

// How often the transfer thread has gone to sleep: its voluntary context
// switches; -1 when there is not exactly one such thread.
int TransferThreadSleeps() {
  // Reads Linux's /proc entries for each of the process's threads and picks the one named TKom.
  int found = 0;
  int sleeps = -1;
  for (const QString& tid :
       QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(tid));
    if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "TKom" ||
        !status.open(QIODevice::ReadOnly))
      continue;
    ++found;
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("voluntary_ctxt_switches:")) sleeps = line.mid(24).trimmed().toInt();
  }
  return found == 1 ? sleeps : -1;
}

TEST(TransferTest, AnOnlinePollOverTcpSleepsUntilTheReceiverSendsOrTheCommandChanges) {
  TransferWorld w(Via::Tcp);
  ASSERT_TRUE(w.Start());
  TKom& kom = *w.rx->Kom;
  int notices = 0;
  QObject::connect(&kom, &TKom::onlineNotice, [&] { ++notices; });
  kom.SetCommand(TKom::kOnline);
  ASSERT_TRUE(PumpUntil([&] { return !kom.Idle; }));
  PumpUntil([] { return false; }, 100);
  const int before = TransferThreadSleeps();
  ASSERT_GE(before, 0);
  // A second with nothing from the receiver and no keep-alive due.
  PumpUntil([] { return false; }, 1000);
  // At most two more sleeps in a quiet second shows that the thread blocks while it waits.
  EXPECT_LE(TransferThreadSleeps() - before, 2);
  ASSERT_TRUE(w.sim.Receive(3, "10ABCDE", true, 5));
  EXPECT_TRUE(PumpUntil([&] { return notices == 1; }));
  kom.SetCommand(TKom::kOnline);
  ASSERT_TRUE(PumpUntil([&] { return !kom.Idle; }));
  QElapsedTimer t;
  t.start();
  kom.StopCommand();
  EXPECT_TRUE(kom.Idle);
  EXPECT_LT(t.elapsed(), 5000);  // not the keep-alive's minute
}

}  // namespace

namespace {

TEST(TransferTest, ACommandGivenAsTheWindowClosesIsKept) {
  TransferWorld w(Via::Serial);
  ASSERT_TRUE(w.Start());
  TKom& kom = *w.rx->Kom;
  // The command is given from the dialog's finished signal, as the window closes.
  QObject::connect(&w.form, &QDialog::finished, [&] { kom.SetCommand(TKom::kOnline); });
  w.FillRecords(2);
  ASSERT_TRUE(w.Run(TKom::kDownload));
  PumpUntil([] { return false; }, 100);
  // The command set during closing survives the end of the transfer.
  EXPECT_EQ(kom.Command(), TKom::kOnline);
  // Polling, not idle: a reception is noticed.
  EXPECT_FALSE(kom.Idle);
  int notices = 0;
  QObject::connect(&kom, &TKom::onlineNotice, [&] { ++notices; });
  ASSERT_TRUE(w.sim.Receive(3, "10ABCDE", true, 5));
  EXPECT_TRUE(PumpUntil([&] { return notices == 1; }));
  kom.StopCommand();
  EXPECT_TRUE(kom.Idle);
}

}  // namespace

namespace {

// A progress window whose Cancel is pressed the moment it shows.
class CancelAtOnceWindow : public TProgressWindow {
 public:
  void SetProgress(int) override {}
  // closed_ covers a close that comes before the loop starts, so ShowModal skips exec and does not
  // wait for ever.
  void CloseWindow() override {
    closed_ = true;
    if (loop_) loop_->quit();
  }
  void ShowModal() override {
    // Cancel stands from the first moment the window shows; Pressed notes how many frames were
    // answered by then.
    Cancelled = true;
    if (Pressed) Pressed();
    QEventLoop loop;
    loop_ = &loop;
    if (!closed_) loop.exec();
    loop_ = nullptr;
    // Reset so that the next transfer can show the window again.
    closed_ = false;
  }

  std::function<void()> Pressed;

 private:
  QEventLoop* loop_ = nullptr;
  bool closed_ = false;
};

TEST(TransferTest, ACancelPressedAtOnceStands) {
  TransferWorld w(Via::Serial);
  ASSERT_TRUE(w.Start());
  w.FillRecords(100000);
  CancelAtOnceWindow window;
  // The thread may read before the window shows; every read but the last
  // one the receiver has answered.
  std::size_t answered = 0;
  // The frames answered when Cancel came; at most one read more may follow.
  window.Pressed = [&] { answered = w.sim.Frames().size(); };
  w.rx->Kom->CommForm = &window;
  // Twenty rounds, since the thread may or may not have read before the window shows.
  for (int i = 0; i < 20; ++i) {
    w.ClearLog();
    // At most the read that was under way when Cancel came.
    EXPECT_FALSE(w.rx->Kom->RunTransfer(TKom::kDownload)) << "round " << i;
    EXPECT_LE(w.sim.Frames().size(), answered + 1) << "round " << i;
  }
  EXPECT_TRUE(w.messages.Texts().isEmpty());
  w.rx->Kom->CommForm = &w.form;
}

TEST_P(TransferViaTest, AStopRightAfterTheHandOverReturns) {
  TransferWorld w(GetParam());
  ASSERT_TRUE(w.Start());
  TKom& kom = *w.rx->Kom;
  int hung = 0;
  // Three hundred quick hand-overs; the first hang ends the loop.
  for (int i = 0; i < 300; ++i) {
    bool returned = false;
    // Ends a wait that would last for ever.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If StopCommand has not returned after 2 s, the hang is counted and idleReached is emitted to
    // end the wait.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
      if (!returned) ++hung;
      emit kom.idleReached();
    });
    watchdog.start(2000);
    kom.SetCommand(TKom::kOnline);
    kom.StopCommand();
    returned = true;
    if (hung) break;
  }
  EXPECT_EQ(hung, 0);
  EXPECT_TRUE(PumpUntil([&] { return kom.Idle.load(); }));
  EXPECT_TRUE(kom.Command().isEmpty());
}

TEST(TransferTest, LogoutDuringADownloadStopsItFirst) {
  TransferWorld w(Via::Serial);
  ASSERT_TRUE(w.Start());
  w.FillRecords(100000);
  w.sim.SetBaud(57600);
  // Polls every 2 ms and logs out once the bar has reached 10 while the window shows.
  auto* timer = new QTimer(&w.form);
  QObject::connect(timer, &QTimer::timeout, timer, [&w, timer] {
    if (w.form.isVisible() && w.form.ProgressBar1()->value() >= 10) {
      timer->stop();
      w.rx->DeInit();
    }
  });
  timer->start(2);
  EXPECT_FALSE(w.Run(TKom::kDownload));
  EXPECT_EQ(w.rx->Kom, nullptr);
  // The logout ends the download without a message, drops Kom, and leaves the link closed and not
  // busy.
  EXPECT_TRUE(PumpUntil([&] { return !w.link->Connected && !w.link->Busy(); }));
  EXPECT_TRUE(w.messages.Texts().isEmpty());
}

TEST(TransferTest, LogoutFromTheFailureMessageDoesNotHang) {
  TransferWorld w(Via::Serial, Quick());
  ASSERT_TRUE(w.Start());
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    // A logout that waits for ever would never return, so the process exits after 30 s.
    ADD_FAILURE() << "the logout waits for ever";
    std::_Exit(1);
  });
  watchdog.start(30000);
  int messages = 0;
  const auto previous = kvx::SetMessageHandler([&](const kvx::MessageRequest&) {
    ++messages;
    // The message box's own loop delivers the logout.
    w.rx->DeInit();
    return int(kvx::IdOk);
  });
  w.sim.SetSilent(true);
  EXPECT_FALSE(w.Run(TKom::kDownload));
  kvx::SetMessageHandler(previous);
  EXPECT_EQ(messages, 1);
  EXPECT_EQ(w.rx->Kom, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return !w.link->Connected; }));
}

TEST(TransferTest, KeepAliveNeverCutsAnExchange) {
  for (bool dump : {false, true}) {
    SCOPED_TRACE(dump ? "dump" : "normal");
    TLinkTiming timing = SteadyTiming();
    // A keep-alive falls due after every millisecond, as often as it can.
    timing.KeepAliveMs = 1;
    TransferWorld w(Via::Tcp, timing);
    ASSERT_TRUE(w.Start());
    w.link->DumpRead = dump;
    const std::string memory = w.FillRecords(100000);
    w.sim.SetBaud(115200);
    // One read for each 16 bytes, rounded up: 1000h to 1FFFh gives 4111 / 16 = 256 reads.
    const int reads = (w.rx->Device.MemoryEnd - w.rx->Device.MemoryStart + 16) / 16;
    // Two rounds, so the second starts with keep-alives already due.
    for (int round = 0; round < 2; ++round) {
      w.ClearLog();
      ASSERT_TRUE(w.Run(TKom::kDownload));
      EXPECT_TRUE(w.rx->Image.toStdString() == memory);
      // Every request answered at the first try: no "S" came inside one.
      EXPECT_EQ(static_cast<int>(w.sim.Frames().size()), dump ? 2 : reads);
    }
  }
}

}  // namespace

namespace {

// The progress window as a screen sees it: when each value was painted.
class PaintLog : public TProgressWindow {
 public:
  // Records when each value was painted and which value it was.
  void SetProgress(int percent) override { paints.push_back({Clock::now(), percent}); }
  void CloseWindow() override {
    closed_ = true;
    if (loop_) loop_->quit();
  }
  // Waits in a local loop until the transfer closes the window; closed_ covers a close that comes
  // first.
  void ShowModal() override {
    QEventLoop loop;
    loop_ = &loop;
    if (!closed_) loop.exec();
    loop_ = nullptr;
    closed_ = false;
  }

  using Clock = std::chrono::steady_clock;
  std::vector<std::pair<Clock::time_point, int>> paints;

 private:
  QEventLoop* loop_ = nullptr;
  bool closed_ = false;
};

// A download whose hundred steps come faster than a screen shows them
// paints no more often than once a frame, each paint a step on from the
// one before.
TEST(TransferTest, TheProgressIsPaintedNoMoreOftenThanAScreenShowsIt) {
  // Over TCP the hundred steps come faster than a screen shows them.
  TransferWorld w(Via::Tcp);
  ASSERT_TRUE(w.Start());
  w.FillRecords(100000);
  PaintLog window;
  w.rx->Kom->CommForm = &window;
  const auto start = PaintLog::Clock::now();
  EXPECT_TRUE(w.rx->Kom->RunTransfer(TKom::kDownload));
  const auto took = PaintLog::Clock::now() - start;
  w.rx->Kom->CommForm = &w.form;
  ASSERT_FALSE(window.paints.empty());
  // One paint at the start, then one a frame at most.
  EXPECT_LE(window.paints.size(), 1 + static_cast<std::size_t>(took / kvx::TProgressPace::kFrame))
      << "in " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  // Each paint is a higher value than the one before.
  for (std::size_t i = 1; i < window.paints.size(); ++i)
    EXPECT_LT(window.paints[i - 1].second, window.paints[i].second) << "paint " << i;
}

}  // namespace
