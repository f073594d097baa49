#pragma once

#include <QString>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "link/ProgressPace.h"
#include "platform/PopisType.h"
#include "receiver/Device.h"

class QTimer;
class TKomunikace;

// What the transfer thread needs of the progress window. Everything but
// Cancelled is used on the GUI thread only.
class TProgressWindow {
 public:
  virtual ~TProgressWindow() = default;
  virtual void SetProgress(int percent) = 0;
  // Ends ShowModal; a close that comes before the window shows ends it at once.
  virtual void CloseWindow() = 0;
  virtual void ShowModal() = 0;

  // Set by the window's Cancel button, polled by the transfer thread.
  std::atomic<bool> Cancelled{false};
};

// What the transfers read and write of the receiver that is logged in
// (TRx, which hands them out): the transfer thread knows no more of it.
struct TTransferReceiver {
  const TDevice& Device;
  QString& Image;               // a download's result
  const QString& EncodedImage;  // what an upload writes
  // TRx::ReadMemory.
  std::function<bool(QChar type, int address, int count, QString& data)> ReadMemory;
};

// TKom ("communication"): the transfer thread of a login: downloads, uploads and the online poll.
// The GUI thread hands it one command at a time; it waits for the next one
// on a condition. Shared: a transfer or a stop under way keeps it alive, and
// the last owner's release ends the thread.
class TKom : public QThread, public std::enable_shared_from_this<TKom> {
  Q_OBJECT

 public:
  static std::shared_ptr<TKom> Create(TTransferReceiver rx, TKomunikace& link,
                                      const PopisType& languageTable);
  ~TKom() override;

  static inline const QString kDownload = QStringLiteral("Download");
  static inline const QString kUpload = QStringLiteral("Upload");
  static inline const QString kOnline = QStringLiteral("Online");

  std::atomic<int> Progress{0};
  std::atomic<bool> Succeeded{false};
  std::atomic<bool> Idle{false};
  const PopisType& LanguageTable;
  // The progress window of the transfers; owned by the caller.
  TProgressWindow* CommForm = nullptr;

  QString Command() const;
  // Hands over a command (empty: none) and wakes the thread.
  void SetCommand(const QString& command);

  // GUI thread: runs a download or upload while the progress window shows
  // modally; the result.
  bool RunTransfer(const QString& command);
  // GUI thread: empties the command and keeps the message loop running
  // until the thread is idle.
  void StopCommand();
  // GUI thread: ends the command under way and the thread, keeping the
  // message loop running meanwhile. When the thread waits for a GUI call
  // that this one runs inside of (a message of the transfer), it is only
  // told to end: waiting would never end.
  void Finish();

  bool Download();
  bool Upload();

  // GUI-thread steps of the thread. ShowProgress shows a value at once; the
  // thread's own values reach the window paced by kvx::TProgressPace.
  void ShowProgress(int percent);
  void CloseCommForm();
  void PollEvent();
  void StartOnlineTimer();

 signals:
  // An 'R' came while polling online: the command is emptied, the
  // receiver's last record waits to be read.
  void onlineNotice();
  void idleReached();

 protected:
  void run() override;

 private:
  TKom(TTransferReceiver rx, TKomunikace& link, const PopisType& languageTable);
  static void Release(TKom* kom);
  void Execute();
  // Runs `fn` on the GUI thread for the thread and waits for it.
  void OnGui(const std::function<void()>& fn);
  bool Stopping() const;
  void SetProgress(double value);
  // GUI thread: shows the newest value now, or once the pace allows.
  void ShowLatest();
  void Fail(int reason);
  bool AskStop();
  bool DownloadNormal();
  bool DownloadDump();

  TTransferReceiver rx_;
  TKomunikace& link_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  QString command_;
  bool terminate_ = false;
  int shown_ = -1;
  // The newest value for the window, and whether a show of it is asked for
  // and not yet made; the pace and its timer are the GUI thread's.
  std::atomic<int> latest_{0};
  std::atomic<bool> showAsked_{false};
  kvx::TProgressPace pace_;
  QTimer* paceTimer_ = nullptr;
  int guiCalls_ = 0;  // GUI thread only: calls of the thread under way
};
