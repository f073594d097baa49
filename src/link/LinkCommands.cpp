#include "link/LinkCommands.h"

#include <QDir>
#include <algorithm>
#include <vector>

#include "link/Komunikace.h"
#include "link/Rx.h"
#include "platform/MessageBox.h"
#include "platform/Texts.h"
#include "receiver/DataFile.h"
#include "receiver/MemoryCodec.h"

namespace txt = kvx::txt;

namespace {

bool AskYes(int text, const PopisType& table) {
  return kvx::ShowMessage(QStringLiteral("Varnel"), table[text], kvx::MsgIcon::Question,
                          kvx::MsgButtons::YesNo) == kvx::IdYes;
}

// The positions that hold a transmitter.
std::vector<int> UsedPositions(const TDevice& device, const TRecords& records) {
  std::vector<int> used;
  const int last = std::min<int>(device.Positions, static_cast<int>(records.size()) - 1);
  for (int p = 1; p <= last; ++p)
    if (!records[static_cast<std::size_t>(p)].Empty) used.push_back(p);
  return used;
}

}  // namespace

// One command from its start to every way out: marks it running and, when
// it ends, closes the working notice and the link and enables the
// communication commands.
class TLinkCommands::CommandRun {
 public:
  explicit CommandRun(TLinkCommands& commands) : commands_(commands) {
    if (commands_.running_++ == 0) emit commands_.runningChanged(true);
  }
  ~CommandRun() {
    commands_.shell_.CloseInfo();
    commands_.shell_.EnableCommCommands();
    commands_.link_.Zavri();
    if (--commands_.running_ == 0) emit commands_.runningChanged(false);
  }
  CommandRun(const CommandRun&) = delete;
  CommandRun& operator=(const CommandRun&) = delete;

 private:
  TLinkCommands& commands_;
};

TLinkCommands::TLinkCommands(TWorkspace& workspace, TKomunikace& link, TRx& rx, TLinkShell& shell)
    : ws_(workspace), link_(link), rx_(rx), shell_(shell) {}

bool TLinkCommands::Blocked() const { return Running() || link_.Busy(); }

kvx::DataContext TLinkCommands::Context() { return ws_.Context(rx_.Device, rx_.Image, rx_.EncodedImage); }

void TLinkCommands::MenuLoginClick() {
  if (!Blocked()) Login();
}

void TLinkCommands::Logout() {
  if (!Blocked()) LogoutNow();
}

void TLinkCommands::MenuPassChangeClick() {
  if (Blocked()) return;
  if (PassChange()) shell_.MenuOnlineClick();
}

void TLinkCommands::MenuDownloadClick() {
  if (Blocked()) return;
  if (Download()) shell_.MenuOnlineClick();
}

void TLinkCommands::MenuUploadClick() {
  if (Blocked()) return;
  if (Upload()) shell_.MenuOnlineClick();
}

void TLinkCommands::MenuCommSetupClick() {
  if (Blocked()) return;
  const bool wasOnline = ws_.Link.Online;
  if (wasOnline) shell_.StopOnline();
  {
    CommandRun run(*this);
    link_.Nastav();
    ws_.Changed();
  }
  if (wasOnline) shell_.MenuOnlineClick();
}

void TLinkCommands::Login() {
  if (ws_.Link.LoggedIn) {
    LogoutAsking();
    return;
  }
  if (ws_.Link.Online) shell_.StopOnline();
  CommandRun run(*this);
  shell_.DisableCommCommands(TLinkHold::All);
  shell_.ShowInfo(ws_.LanguageTable[txt::kInfoWorking]);
  if (!rx_.Init()) return;
  QString password = rx_.LoginDevice.Password;
  shell_.CloseInfo();
  if (!CloseOtherModelFile()) {
    rx_.DeInit();
    return;
  }
  if (password.isEmpty()) {
    CompleteLogin();
    return;
  }
  switch (shell_.RunLoginForm(rx_.LoginDevice.Description, password)) {
    case kPasswordAccepted: CompleteLogin(); break;
    case kPasswordFirst:
      if (rx_.PisPass(password))
        CompleteLogin();
      else
        rx_.DeInit();
      break;
    default: rx_.DeInit();
  }
}

bool TLinkCommands::CloseOtherModelFile() {
  // Until a login completes, the current model is the open file's.
  if (!ws_.DataFile.DataFileOpen || rx_.Device.Model == rx_.LoginDevice.Model) return true;
  if (AskYes(txt::kAskCloseOtherModelFile, ws_.LanguageTable)) shell_.MenuCloseClick();
  // Declined, or the file stayed open because its save was cancelled.
  return !ws_.DataFile.DataFileOpen;
}

void TLinkCommands::CompleteLogin() {
  rx_.CommitLogin();
  // A function table that cannot be read is told once a run; the blank
  // memory of the receiver and the views go on without it.
  ws_.RxFunctions.Load(rx_.Device.Model, TRxFnc::TReport::OncePerRun);
  ws_.Link.LoggedIn = true;
  ws_.Link.Capacity = rx_.LoginDevice.Positions;
  if (!ws_.DataFile.DataFileOpen) {
    kvx::DataContext ctx = Context();
    CreateBlankMemory(ctx, rx_.Device.Model);
    // A blank memory holds nothing to save or to upload.
    ws_.Memory.MemoryChanged = false;
    ws_.Memory.Uploadable = false;
  } else if (ws_.DataFile.DataFileOpen) {
    // The records are the file's, whether it was opened before this login
    // or before an earlier one that a logout ended.
    ws_.Memory.MemoryChanged = true;
  }
  shell_.ShowLoginState(true);
  ws_.Changed();
  shell_.RefreshViews();
  shell_.EnableCommCommands();
}

bool TLinkCommands::LogoutAsking() {
  if (!shell_.MemoryDropQuery()) return false;
  LogoutNow();
  return true;
}

void TLinkCommands::LogoutNow() {
  if (ws_.Link.Online) shell_.StopOnline();
  if (!ws_.Link.LoggedIn) return;
  rx_.DeInit();
  shell_.HideMemoryView();
  ws_.Link.LoggedIn = false;
  ws_.Memory.MemoryChanged = false;
  shell_.EnableCommCommands();
  shell_.ShowLoginState(false);
  if (ws_.DataFile.DataFileOpen) shell_.ShowPage(kvx::kUserPage);
  ws_.Changed();
}

bool TLinkCommands::PassChange() {
  const bool wasOnline = ws_.Link.Online;
  CommandRun run(*this);
  shell_.ShowInfo(ws_.LanguageTable[txt::kInfoWorking]);
  if (wasOnline) shell_.StopOnline();
  shell_.DisableCommCommands(TLinkHold::All);
  const bool loggedIn = ws_.Link.LoggedIn;
  if (loggedIn) {
    if (!link_.Connected && !link_.Otevri()) return false;
    if (!rx_.OverHeslo()) return false;
  } else if (!rx_.Init()) {
    return false;
  }
  QString password = rx_.LoginDevice.Password;
  shell_.CloseInfo();
  // The change logs in: it takes the login's way past a file of another model.
  if (!loggedIn && !CloseOtherModelFile()) {
    rx_.DeInit();
    return wasOnline;
  }
  if (shell_.RunChangePassForm(rx_.LoginDevice.Description, password) == kPasswordAccepted) {
    if (!rx_.PisPass(password)) {
      // The login ends, unless the user keeps it for unsaved records.
      if (loggedIn)
        LogoutAsking();
      else
        rx_.DeInit();
      return false;
    }
    // What the receiver holds now, read back after the write.
    if (loggedIn)
      rx_.Device.Password = rx_.LoginDevice.Password;
    else
      CompleteLogin();
  } else if (!loggedIn) {
    rx_.DeInit();
  }
  return wasOnline;
}

bool TLinkCommands::Download() {
  if (!ws_.Link.LoggedIn) {
    Login();
    if (!ws_.Link.LoggedIn) return false;
  }
  // The receiver's records replace the shown ones; only comments are merged back.
  if (!shell_.RecordsDropQuery()) return false;
  const bool wasOnline = ws_.Link.Online;
  if (wasOnline) shell_.StopOnline();
  CommandRun run(*this);
  shell_.ShowInfo(ws_.LanguageTable[txt::kInfoWorking]);
  shell_.DisableCommCommands(TLinkHold::All);
  if (!link_.Connected && !link_.Otevri()) return false;
  if (!rx_.OverHeslo()) {
    LogoutAsking();
    return false;
  }
  // Kept for the whole transfer, whatever happens to the login meanwhile.
  const std::shared_ptr<TKom> kom = rx_.Kom;
  if (!kom) return false;
  TProgressWindow& form = shell_.CommForm(ws_.LanguageTable[txt::kProgressDownload]);
  kom->CommForm = &form;
  shell_.CloseInfo();
  shell_.ProcessEvents();
  const QString before = rx_.Image;
  // What the user has in front of them now, for its comments.
  const TDevice deviceBefore = rx_.Device;
  TRecords recordsBefore = ws_.DataFile.DataFileOpen ? ws_.Records : TRecords();
  if (!kom->RunTransfer(TKom::kDownload)) {
    // What was read so far is not used.
    rx_.Image = before;
    return wasOnline && form.Cancelled;
  }
  kvx::DataContext ctx = Context();
  // The receiver's memory, whatever the records held before.
  rx_.Device.Positions = ws_.Link.Capacity;
  if (!DecodeMemory(ctx)) {
    rx_.Image = before;
    rx_.Device.Positions = deviceBefore.Positions;
    return false;
  }
  if (ws_.Settings.Backup) WriteBackup();
  ws_.Memory.MemoryChanged = false;
  ws_.Memory.MemoryDownloaded = true;
  ws_.Memory.Uploadable = true;
  // The receiver's records can be read again: they leave nothing unsaved.
  // An open file keeps what it had: its comments are merged in, and those
  // typed since its last save were asked about before.
  if (!ws_.DataFile.DataFileOpen) ws_.DataFile.FileSaved = true;
  // The comments come from the records as they were, unsaved edits
  // included, not from the file on disk (a new file has none there).
  if (ws_.DataFile.DataFileOpen) {
    MergeComments(ctx, deviceBefore, std::move(recordsBefore));
    shell_.RefreshBatteryUserInfo();
  } else {
    shell_.ShowPage(kvx::kMemoryPage);
  }
  ws_.Changed();
  shell_.RefreshViews();
  return wasOnline;
}

bool TLinkCommands::Upload() {
  if (!ws_.Link.LoggedIn) {
    Login();
    if (!ws_.Link.LoggedIn) return false;
  }
  // A blank memory that nobody has seen, whichever login made it, would
  // only erase the receiver.
  if (!ws_.Memory.Uploadable) {
    kvx::ShowError(ws_.LanguageTable[txt::kNothingToUpload]);
    return false;
  }
  // Records of a larger memory stay with the user; the receiver takes
  // those that fit.
  const bool fits = PackedCount(rx_.Device, ws_.Records) <= ws_.Link.Capacity;
  if (!fits) kvx::ShowError(ws_.LanguageTable[txt::kFileMorePositions]);
  if (!AskYes(txt::kAskUpload, ws_.LanguageTable)) return false;
  const bool wasOnline = ws_.Link.Online;
  if (wasOnline) shell_.StopOnline();
  CommandRun run(*this);
  shell_.DisableCommCommands(TLinkHold::All);
  shell_.ShowInfo(ws_.LanguageTable[txt::kInfoWorking]);
  if (!link_.Connected && !link_.Otevri()) return false;
  kvx::DataContext ctx = Context();
  const std::vector<int> before = UsedPositions(rx_.Device, ws_.Records);
  const bool encoded = EncodeMemory(ctx);
  // The encoder packs the records, whether it succeeds or not. Records that
  // moved are no longer where the open data file keeps them.
  if (ws_.DataFile.DataFileOpen && UsedPositions(rx_.Device, ws_.Records) != before)
    ws_.DataFile.FileSaved = false;
  shell_.RefreshViews();
  if (!encoded) return false;
  const qsizetype room = static_cast<qsizetype>(ws_.Link.Capacity) * rx_.Device.EmptyPattern.size();
  if (rx_.EncodedImage.size() > room) rx_.EncodedImage.truncate(room);
  if (!rx_.OverHeslo()) {
    LogoutAsking();
    return false;
  }
  const std::shared_ptr<TKom> kom = rx_.Kom;
  if (!kom) return false;
  TProgressWindow& form = shell_.CommForm(ws_.LanguageTable[txt::kProgressUpload]);
  kom->CommForm = &form;
  shell_.CloseInfo();
  shell_.ProcessEvents();
  if (kom->RunTransfer(TKom::kUpload) && fits) ws_.Memory.MemoryChanged = false;
  ws_.Changed();
  shell_.RefreshViews();
  return wasOnline;
}

QString TLinkCommands::BackupFile(const QString& appDir, const QString& model, const QDateTime& time) {
  QString name = model;
  for (QChar& c : name)
    if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20) c = u'_';
  return appDir + QStringLiteral("/Backup/") + name + u'_' + time.toString(QStringLiteral("yyMMdd_HHmmss")) +
         QStringLiteral(".kvt");
}

void TLinkCommands::WriteBackup() {
  LastBackupPath = BackupFile(ws_.AppDir, rx_.Device.Model, Now());
  kvx::DataContext ctx = Context();
  // The download counts whether or not its backup could be written. The
  // name is made new: nothing that stands there, a link included, is written.
  SaveDataFile(ctx, LastBackupPath, kvx::WriteMode::CreateNewReadOnly);
}
