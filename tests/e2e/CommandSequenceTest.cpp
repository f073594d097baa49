#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <random>
#include <set>

#include "SequenceModel.h"
#include "platform/Texts.h"
#include "support/ProgramRun.h"

// Random sequences of the commands a user takes with files and a receiver,
// run through the real main window against the simulator. After every
// command the program must show what a model of its own says, the receiver
// must hold what was uploaded last and every file written must read back as
// what was shown; a saved data file must equal what is shown.
//
// KVX_SEQUENCE_SEEDS ("7" or "100-399") and KVX_SEQUENCE_STEPS choose other
// seeds (one test each) and lengths than the fixed ones, for long runs by hand.

namespace {

namespace txt = kvx::txt;
namespace seq = kvx::test::seq;
using kvx::IdCancel;
using kvx::IdNo;
using kvx::IdOk;
using kvx::IdYes;
using kvx::test::ProgramRun;
using seq::Cell;
using seq::Change;
using seq::FileData;
using seq::Slot;
using seq::Tx;

// Records every message and answers the questions from a queue (Cancel when
// it runs out).
class Answerer {
 public:
  Answerer() {
    previous_ = kvx::SetMessageHandler([this](const kvx::MessageRequest& r) {
      texts << r.text;
      if (r.buttons == kvx::MsgButtons::Ok) return int(IdOk);
      if (queue.empty()) return int(IdCancel);
      const int a = queue.front();
      queue.pop_front();
      return a;
    });
  }
  ~Answerer() { kvx::SetMessageHandler(previous_); }
  Answerer(const Answerer&) = delete;
  Answerer& operator=(const Answerer&) = delete;

  QStringList texts;
  std::deque<int> queue;

 private:
  kvx::MessageHandler previous_;
};

enum class Command {
  New,
  Open,
  OpenBackup,
  Close,
  Save,
  SaveAs,
  Import,
  Login,
  Download,
  Upload,
  Add,
  Edit,
  Delete
};

const char* Name(Command c) {
  static const char* names[] = {"New",   "Open",     "OpenBackup", "Close", "Save", "SaveAs", "Import",
                                "Login", "Download", "Upload",     "Add",   "Edit", "Delete"};
  return names[static_cast<int>(c)];
}

const char* Action(Command c) {
  static const char* actions[] = {"MenuNew",    "MenuOpen",   "MenuOpenBackup", "MenuClose",    "MenuSave",
                                  "MenuSaveAs", "MenuImport", "MenuLogin",      "MenuDownload", "MenuUpload",
                                  "MenuAdd",    "MenuEdit",   "MenuDelete"};
  return actions[static_cast<int>(c)];
}

const char* AnswerName(int a) { return a == IdYes ? "Yes" : a == IdNo ? "No" : "Cancel"; }

QString Hex(std::mt19937& rng, int digits) {
  QString s;
  for (int i = 0; i < digits; ++i)
    s += QStringLiteral("0123456789ABCDEF")[std::uniform_int_distribution(0, 15)(rng)];
  return s;
}

// Letters, digits, blanks inside and letters that the code page writes as
// one byte above 7Fh.
QString Word(std::mt19937& rng, int most) {
  static const QString letters =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 \u00E1\u00E9\u00ED\u00F3\u00FD\u00C4\u00F6");
  const int n = std::uniform_int_distribution(0, most)(rng);
  QString s;
  for (int i = 0; i < n; ++i)
    s += letters[std::uniform_int_distribution<qsizetype>(0, letters.size() - 1)(rng)];
  if (s.endsWith(u' ')) s.back() = u'Z';
  return s;
}

bool Chance(std::mt19937& rng, double p) { return std::bernoulli_distribution(p)(rng); }

template <class T>
const T& Pick(std::mt19937& rng, const std::vector<T>& from) {
  return from[std::size_t(std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng))];
}

QString Show(const Slot& s) {
  if (!s) return QStringLiteral("empty");
  return QStringLiteral("%1 %2 %3 %4 %5 h%6 [%7|%8|%9|%10] id%11 %12 %13")
      .arg(s->function, s->serial, s->buttons, s->channels, s->time, s->head)
      .arg(s->user[0], s->user[1], s->user[2], s->user[3])
      .arg(s->userId)
      .arg(s->txType, s->prefix);
}

Slot ShownSlot(const TData& r, bool head) {
  if (r.Empty) return Slot();
  Tx tx;
  tx.function = r.Function;
  tx.serial = r.Serial;
  tx.buttons = r.Buttons;
  tx.channels = r.Channels;
  tx.time = r.Time;
  if (head) tx.head = r.Data.left(1);
  tx.userId = r.UserID;
  tx.user = r.User;
  tx.txType = r.TxType;
  tx.prefix = r.SerialPrefix;
  return tx;
}

// The records a data file holds, with their comments, by position.
std::vector<Slot> SlotsOf(const FileData& file) {
  std::vector<Slot> onFile(std::size_t(file.n) + 1);
  for (int i = 1; i <= file.n; ++i) {
    const Cell& c = file.cells[std::size_t(i)];
    if (c.kind != Cell::Record) continue;
    Tx tx = c.tx;
    const Tx& k = file.comments[std::size_t(i)];
    tx.userId = k.userId;
    tx.user = k.user;
    tx.txType = k.txType;
    tx.prefix = k.prefix;
    onFile[std::size_t(i)] = tx;
  }
  return onFile;
}

class Sequence {
 public:
  Sequence(unsigned seed, int steps) : seed_(seed), steps_(steps), rng_(seed) {}

  void Run() {
    MakeFixtures();
    run_.Start();
    model_ = std::make_unique<seq::Model>(receiver_, run_.dir.path());
    model_->text = [this](int n) { return run_.Text(n); };
    Answerer answerer;
    answerer_ = &answerer;
    QStringList differences = Differences();
    for (int step = 1; step <= steps_ && differences.isEmpty(); ++step) {
      Step(step);
      differences = Differences();
    }
    if (!differences.isEmpty())
      ADD_FAILURE() << "seed " << seed_ << ", after step " << log_.size() << ":\n  "
                    << log_.join(QStringLiteral("\n  ")).toStdString() << "\ndiffers:\n  "
                    << differences.join(QStringLiteral("\n  ")).toStdString()
                    << "\nmodel: " << seq::Describe(model_->memory).toStdString();
    answerer_ = nullptr;
  }

 private:
  // Transmitters that the receiver and the files share, so that comments meet.
  Tx NewTx(bool head) {
    Tx tx;
    QString serial;
    do serial = Hex(rng_, 5);
    while (serial == u"00000" || serial == u"FFFFF" || !serials_.insert(serial).second);
    tx.function = Pick(rng_, std::vector<QString>{"01", "02", "03", "04", "05"});
    tx.serial = serial;
    tx.buttons = QString::number(std::uniform_int_distribution(1, 9)(rng_));
    tx.channels = QStringLiteral("01");
    tx.time = Hex(rng_, 4);
    if (head) tx.head = QString::number(std::uniform_int_distribution(1, 9)(rng_));
    tx.user[0] = Word(rng_, 16);
    return tx;
  }

  Tx WithComments(Tx tx) {
    if (Chance(rng_, 0.7)) tx.userId = std::uniform_int_distribution(1, 999)(rng_);
    tx.user[1] = Chance(rng_, 0.6) ? Word(rng_, 8) : QString();
    tx.user[3] = Chance(rng_, 0.3) ? Word(rng_, 8) : QString();
    if (Chance(rng_, 0.5)) tx.txType = QStringLiteral("Remote 4");
    if (Chance(rng_, 0.5)) tx.prefix = QStringLiteral("A1");
    return tx;
  }

  // A file of `n` positions: `txs` with holes of both kinds among them, erased after them.
  FileData MakeFile(const seq::RecordModel& m, int n, const std::vector<Tx>& txs, bool holes) {
    FileData f;
    f.model = m.name;
    f.n = n;
    f.cells.resize(std::size_t(n) + 1);
    f.comments.resize(std::size_t(n) + 1);
    int i = 1;
    for (const Tx& t : txs) {
      if (i > n) break;
      if (holes && i > 1 && i < n - 1 && Chance(rng_, 0.15))
        f.cells[std::size_t(i++)].kind = Chance(rng_, 0.7) ? Cell::Zero : Cell::Erased;
      Tx image = t;
      Tx comments = WithComments(t);
      // Now and then a comment that is not the name in the image: edited by
      // hand, it stands and a save or an upload writes it into the image.
      if (Chance(rng_, 0.1)) comments.user[0] = QStringLiteral("OTHER");
      image.userId = 0;
      image.user = {t.user[0], {}, {}, {}};
      image.txType = QStringLiteral("-");
      image.prefix = QStringLiteral("x0");
      f.cells[std::size_t(i)] = {Cell::Record, image};
      f.comments[std::size_t(i++)] = comments;
    }
    return f;
  }

  void MakeFixtures() {
    const seq::RecordModel& rx = seq::ReceiverModel();
    const int positions = run_.Device().Positions;
    std::vector<Tx> pool;
    for (int i = 0; i < 30; ++i) pool.push_back(NewTx(false));
    const auto some = [&](int most) {
      std::vector<Tx> out;
      for (const Tx& t : pool)
        if (Chance(rng_, 0.5) && static_cast<int>(out.size()) < most) out.push_back(t);
      return out;
    };
    std::vector<Tx> full = some(positions);
    while (static_cast<int>(full.size()) < positions) full.push_back(NewTx(false));
    // The receiver: mostly some of them with holes, erased after them; now
    // and then full or erased.
    const int kind = std::uniform_int_distribution(0, 9)(rng_);
    const FileData memory = kind == 0   ? MakeFile(rx, positions, {}, false)
                            : kind == 1 ? MakeFile(rx, positions, full, false)
                                        : MakeFile(rx, positions, some(20), true);
    receiver_ = memory.cells;
    QString image;
    for (int i = 1; i <= positions; ++i) image += seq::EncodeCell(rx, receiver_[std::size_t(i)]);
    for (Cell& c : receiver_) c.tx.user = {c.tx.user[0], {}, {}, {}};
    std::vector<std::uint8_t> bytes;
    for (qsizetype i = 0; i + 1 < image.size(); i += 2)
      bytes.push_back(std::uint8_t(image.mid(i, 2).toUInt(nullptr, 16)));
    run_.sim.WriteMemory(run_.sim.GetLayout().memoryStart, bytes);

    // More than the receiver holds.
    std::vector<Tx> big = full;
    for (int i = 0; i < 12; ++i) big.push_back(NewTx(false));
    std::vector<Tx> other;
    for (const Tx& t : some(12)) {
      Tx o = t;
      o.head = QStringLiteral("3");
      other.push_back(o);
    }
    other.push_back(NewTx(true));
    for (const auto& [name, file] : std::vector<std::pair<QString, FileData>>{
             {"site.kvt", MakeFile(rx, positions, some(25), true)},
             {"full.kvt", MakeFile(rx, positions, full, false)},
             {"small.kvt", MakeFile(rx, 40, some(15), true)},
             {"other.kvt", MakeFile(seq::OtherModel(), 40, other, true)},
             {"big.kvt", MakeFile(rx, seq::ReceiverModel().newPositions, big, true)}}) {
      seq::WriteFile(run_.Path(name), file);
      fixtures_.push_back(run_.Path(name));
    }
  }

  QStringList Backups() const {
    QStringList found;
    for (const QString& name : QDir(run_.Path("Backup")).entryList({"*.kvt"}, QDir::Files))
      found << run_.Path("Backup/" + name);
    return found;
  }

  // The files a chooser may pick from: the fixtures and what was saved.
  std::vector<QString> DataFiles() const {
    std::vector<QString> found = fixtures_;
    for (const char* name : {"a.kvt", "b.kvt"})
      if (QFileInfo::exists(run_.Path(name)) || model_->written.count(run_.Path(name)))
        found.push_back(run_.Path(name));
    return found;
  }

  QString Choose(const QString& call) {
    if (Chance(rng_, 0.12)) return {};
    if (call == u"New") return Chance(rng_, 0.8) ? seq::ReceiverModel().name : seq::OtherModel().name;
    if (call.startsWith(u"Save ")) {
      if (Chance(rng_, 0.1)) return Pick(rng_, fixtures_);
      return run_.Path(Chance(rng_, 0.5) ? "a.kvt" : "b.kvt");
    }
    std::vector<QString> files = DataFiles();
    if (call.startsWith(u"Backup ")) {
      for (const QString& b : Backups()) files.push_back(b);
      for (const QString& b : Backups()) files.push_back(b);
    }
    return Pick(rng_, files);
  }

  Change RandomChange(bool serial) {
    Change c;
    if (serial) {
      Tx fresh = NewTx(false);
      c.serial = fresh.serial;
      if (Chance(rng_, 0.3)) c.buttons = fresh.buttons;
    }
    if (Chance(rng_, 0.3)) c.name = Word(rng_, 16);
    if (Chance(rng_, 0.3)) c.userId = std::uniform_int_distribution(0, 999)(rng_);
    if (Chance(rng_, 0.3)) c.user2 = Word(rng_, 8);
    if (Chance(rng_, 0.2)) c.txType = Chance(rng_, 0.5) ? QStringLiteral("Key 2") : QStringLiteral("-");
    if (Chance(rng_, 0.2)) c.prefix = Chance(rng_, 0.5) ? QStringLiteral("B2") : QStringLiteral("x0");
    if (!serial && !c.Any()) c.user2 = Word(rng_, 8);
    return c;
  }

  static std::function<void(TData&)> OnRecord(const Change& c) {
    return [c](TData& r) {
      if (c.serial) r.Serial = *c.serial;
      if (c.buttons) r.Buttons = *c.buttons;
      if (c.name) r.User[0] = *c.name;
      if (c.txType) r.TxType = *c.txType;
      if (c.prefix) r.SerialPrefix = *c.prefix;
      if (c.userId) r.UserID = *c.userId;
      if (c.user2) r.User[1] = *c.user2;
    };
  }

  Command PickCommand() {
    static const std::vector<std::pair<Command, int>> weights = {
        {Command::New, 5},      {Command::Open, 10},  {Command::OpenBackup, 4}, {Command::Close, 6},
        {Command::Save, 8},     {Command::SaveAs, 6}, {Command::Import, 5},     {Command::Login, 8},
        {Command::Download, 8}, {Command::Upload, 8}, {Command::Add, 10},       {Command::Edit, 12},
        {Command::Delete, 6}};
    std::vector<int> w;
    for (const auto& p : weights) w.push_back(p.second);
    return weights[std::size_t(std::discrete_distribution<int>(w.begin(), w.end())(rng_))].first;
  }

  TGrid* PageGrid(kvx::MainPage page) { return Grid(page == kvx::kMemoryPage ? "MemGrid" : "UserGrid"); }

  TGrid* Grid(const char* name) { return run_.Form().findChild<TGrid*>(QLatin1String(name)); }

  void Step(int step) {
    std::vector<kvx::MainPage> pages;
    if (model_->loggedIn) pages.push_back(kvx::kMemoryPage);
    if (model_->fileOpen) pages.push_back(kvx::kUserPage);
    Command command;
    bool records;
    do {
      command = PickCommand();
      records = command == Command::Add || command == Command::Edit || command == Command::Delete;
    } while (records && pages.empty());

    QStringList said;
    seq::Answers answers;
    std::vector<int> given;
    std::deque<QString> chosen;
    answers.answer = [&] {
      const int a = Pick(rng_, std::vector<int>{IdYes, IdYes, IdYes, IdNo, IdNo, IdCancel});
      given.push_back(a);
      said << AnswerName(a);
      return a;
    };
    answers.choose = [&](const QString& call) {
      const QString c = Choose(call);
      chosen.push_back(c);
      said << (c.isEmpty() ? QStringLiteral("cancel") : QFileInfo(c).fileName());
      return c;
    };
    model_->answers = &answers;
    model_->messages.clear();
    model_->calls.clear();
    model_->edited.clear();
    model_->written.clear();
    const bool backup = !lastBackup_.isValid() || lastBackup_.elapsed() > 1100;
    run_.Ws().Settings.Backup = backup;
    backupsBefore_ = Backups();

    QString what = QLatin1String(Name(command));
    if (records) {
      const kvx::MainPage page = Pick(rng_, pages);
      run_.Form().ShowPage(page);
      QCoreApplication::processEvents();
      what += page == kvx::kMemoryPage ? QStringLiteral(" on Memory") : QStringLiteral(" on File");
      TGrid* grid = PageGrid(page);
      if (page == kvx::kUserPage && Chance(rng_, 0.3)) {
        // A click on a header sorts the File view by that column.
        const int column = std::uniform_int_distribution<int>(0, grid->ColCount() - 1)(rng_);
        emit grid->HeaderClicked(column, Qt::LeftButton);
        QCoreApplication::processEvents();
        what += QStringLiteral(" sorted by %1").arg(grid->Rows().Header.value(column));
      }
      const std::vector<int>& rows = grid->Rows().Positions;
      const bool any = !rows.empty() && rows.front() != 0;
      std::vector<int> selected;
      if (any) {
        const int top = std::uniform_int_distribution<int>(1, int(rows.size()))(rng_);
        const int bottom = command != Command::Add && Chance(rng_, 0.2) ? top + 1 : top;
        grid->SetSelection(top, bottom);
        const TGridSelection s = grid->Selection();
        for (int r = s.Top; r <= s.Bottom; ++r) selected.push_back(rows[std::size_t(r - 1)]);
      }
      QStringList shown;
      for (int p : selected) shown << QString::number(p);
      what += QStringLiteral(" rows ") + shown.join(u',');
      if (command == Command::Add) {
        const bool ok = Chance(rng_, 0.85);
        const Change change = RandomChange(Chance(rng_, 0.9));
        run_.editor.script.push_back({ok ? int(IdOk) : int(IdCancel), OnRecord(change)});
        said << (ok ? QStringLiteral("OK") : QStringLiteral("Cancel"));
        model_->Add(selected.empty() ? 0 : selected.front(), ok, change);
      } else if (command == Command::Edit && any) {
        std::vector<std::pair<bool, Change>> results;
        for (std::size_t k = 0; k < selected.size(); ++k) {
          const bool ok = Chance(rng_, 0.85);
          const Change change = RandomChange(Chance(rng_, 0.2));
          results.push_back({ok, change});
          run_.editor.script.push_back({ok ? int(IdOk) : int(IdCancel), OnRecord(change)});
          said << (ok ? QStringLiteral("OK") : QStringLiteral("Cancel"));
        }
        model_->Edit(selected, results);
      } else if (command == Command::Delete && any) {
        model_->Delete(selected);
      }
    } else {
      switch (command) {
        case Command::New: model_->New(); break;
        case Command::Open: model_->Open(); break;
        case Command::OpenBackup: model_->OpenBackup(); break;
        case Command::Close: model_->Close(); break;
        case Command::Save: model_->Save(); break;
        case Command::SaveAs: model_->SaveAs(); break;
        case Command::Import: model_->Import(); break;
        case Command::Login: model_->LoginCommand(); break;
        case Command::Download: model_->Download(backup); break;
        case Command::Upload: model_->Upload(); break;
        default: break;
      }
    }
    log_ << QStringLiteral("%1 %2 (%3)").arg(step).arg(what, said.join(u' '));

    answerer_->texts.clear();
    answerer_->queue.assign(given.begin(), given.end());
    run_.files.answers = chosen;
    run_.files.calls.clear();
    run_.editor.positions.clear();
    enabled_ = run_.Form().findChild<QAction*>(QLatin1String(Action(command)))->isEnabled();
    run_.Trigger(Action(command));
    QCoreApplication::processEvents();
    run_.editor.script.clear();
    if (model_->written.count(QString())) lastBackup_.start();
  }

  QStringList Differences() {
    QStringList d;
    const auto expect = [&d](bool ok, const QString& what) {
      if (!ok) d << what;
    };
    TWorkspace& ws = run_.Ws();
    seq::Model& m = *model_;
    expect(enabled_, QStringLiteral("the command was disabled"));
    expect(answerer_->texts == m.messages, QStringLiteral("messages [%1], expected [%2]")
                                               .arg(answerer_->texts.join(" | "), m.messages.join(" | ")));
    expect(
        run_.files.calls == m.calls,
        QStringLiteral("choosers [%1], expected [%2]").arg(run_.files.calls.join(", "), m.calls.join(", ")));
    expect(run_.editor.positions == m.edited, QStringLiteral("the editor was shown other positions"));
    const auto flag = [&](const char* name, bool is, bool should) {
      expect(is == should, QStringLiteral("%1 is %2").arg(QLatin1String(name)).arg(is));
    };
    flag("LoggedIn", ws.Link.LoggedIn, m.loggedIn);
    flag("DataFileOpen", ws.DataFile.DataFileOpen, m.fileOpen);
    flag("FileSaved", ws.DataFile.FileSaved, m.saved);
    flag("MemoryChanged", ws.Memory.MemoryChanged, m.changed);
    flag("MemoryDownloaded", ws.Memory.MemoryDownloaded, m.downloaded);
    expect(ws.DataFile.DataFilePath == m.path,
           QStringLiteral("DataFilePath %1, expected %2").arg(ws.DataFile.DataFilePath, m.path));
    if (!d.isEmpty()) return d;

    // The records, where a view shows them.
    const TDevice& device = run_.Rx().Device;
    const seq::Memory& mem = m.memory;
    const bool head = seq::FindModel(device.Model) && seq::FindModel(device.Model)->head;
    const int last = std::min<int>(device.Positions, int(ws.Records.size()) - 1);
    if (m.loggedIn || m.fileOpen) {
      expect(device.Model == mem.model && last == mem.Last() && device.UsedCount == mem.used,
             QStringLiteral("%1 with %2 positions shown, used %3")
                 .arg(device.Model)
                 .arg(last)
                 .arg(device.UsedCount));
      for (int p = 1; p <= std::min(last, mem.Last()); ++p) {
        const Slot is = ShownSlot(ws.Records[std::size_t(p)], head);
        const Slot& should = mem.at[std::size_t(p)];
        expect(is == should,
               QStringLiteral("position %1: %2, expected %3").arg(p).arg(Show(is), Show(should)));
      }
    }
    // The two views.
    std::vector<int> positions;
    for (int p = 1; p <= mem.Last(); ++p)
      if (mem.at[std::size_t(p)]) positions.push_back(p);
    if (positions.empty()) positions.push_back(0);
    const auto view = [&](const char* name, bool shown, bool sorted) {
      TGrid* grid = Grid(name);
      expect(grid->isHidden() != shown,
             QStringLiteral("%1 hidden: %2").arg(QLatin1String(name)).arg(grid->isHidden()));
      if (!shown) return;
      const TGridRows& rows = grid->Rows();
      std::vector<int> at = rows.Positions;
      if (sorted) std::sort(at.begin(), at.end());
      expect(at == positions, QStringLiteral("%1 shows other positions").arg(QLatin1String(name)));
      const int positionColumn = int(rows.Header.indexOf(run_.Text(txt::kColPosition)));
      for (std::size_t r = 0; positionColumn >= 0 && r < rows.Positions.size(); ++r)
        if (rows.Positions[r] > 0)
          expect(rows.Cells[r].value(positionColumn) == QString::number(rows.Positions[r]),
                 QStringLiteral("%1 row %2 shows position %3 for %4")
                     .arg(QLatin1String(name))
                     .arg(r + 1)
                     .arg(rows.Cells[r].value(positionColumn))
                     .arg(rows.Positions[r]));
      const int serialColumn = int(rows.Header.indexOf(run_.Text(txt::kColSerial)));
      for (std::size_t r = 0; serialColumn >= 0 && r < rows.Positions.size(); ++r) {
        const int p = rows.Positions[r];
        if (p < 1 || p > mem.Last() || !mem.at[std::size_t(p)]) continue;
        const Tx& tx = *mem.at[std::size_t(p)];
        expect(rows.Cells[r].value(serialColumn) == tx.prefix + tx.serial,
               QStringLiteral("%1 shows %2 at position %3")
                   .arg(QLatin1String(name), rows.Cells[r].value(serialColumn))
                   .arg(p));
      }
    };
    view("MemGrid", m.loggedIn, false);
    view("UserGrid", m.fileOpen, true);

    // The receiver holds what was uploaded last.
    const QString memory = QString::fromStdString(run_.sim.RecordImage());
    const std::vector<Cell> rx = seq::DecodeImage(seq::ReceiverModel(), memory, int(m.receiver.size()) - 1);
    for (std::size_t i = 1; i < rx.size(); ++i) {
      const bool same =
          rx[i].kind == m.receiver[i].kind && (rx[i].kind != Cell::Record || rx[i].tx == m.receiver[i].tx);
      expect(same, QStringLiteral("receiver position %1: %2, expected %3")
                       .arg(i)
                       .arg(Show(rx[i].kind == Cell::Record ? Slot(rx[i].tx) : Slot()),
                            Show(m.receiver[i].kind == Cell::Record ? Slot(m.receiver[i].tx) : Slot())));
    }

    // Every file written reads back as what was shown when it was written.
    const QStringList backups = Backups();
    QStringList fresh;
    for (const QString& b : backups)
      if (!backupsBefore_.contains(b)) fresh << b;
    expect(fresh.size() == int(m.written.count(QString())),
           QStringLiteral("%1 backups written").arg(fresh.size()));
    for (const auto& [path, file] : m.written) {
      const QString target = path.isEmpty() ? fresh.value(0) : path;
      if (target.isEmpty()) continue;
      QString why;
      const std::optional<FileData> read = seq::ReadFile(target, &why);
      expect(read && *read == file, QStringLiteral("%1 holds %2\n    expected %3")
                                        .arg(target, read ? seq::Describe(*read) : why, seq::Describe(file)));
      // And the program opens it to them.
      const std::vector<Slot> reopened = Reopen(target);
      const std::vector<Slot> expected = SlotsOf(file);
      expect(reopened == expected, QStringLiteral("%1 reopens to other records").arg(target));
    }
    backupsBefore_ = backups;

    // "Saved" means the file holds what is shown.
    if (ws.DataFile.DataFileOpen && ws.DataFile.FileSaved && !ws.DataFile.DataFilePath.isEmpty()) {
      const std::optional<FileData> file = seq::ReadFile(ws.DataFile.DataFilePath);
      expect(file.has_value(), QStringLiteral("the saved file cannot be read"));
      if (file) {
        const std::vector<Slot> onFile = SlotsOf(*file);
        for (int p = 1; p <= std::max(last, file->n); ++p) {
          const Slot is = p <= last ? ShownSlot(ws.Records[std::size_t(p)], head) : Slot();
          const Slot on = p <= file->n ? onFile[std::size_t(p)] : Slot();
          expect(is == on,
                 QStringLiteral("saved file position %1: %2, shown %3").arg(p).arg(Show(on), Show(is)));
        }
      }
    }
    return d;
  }

  // The records of a data file as the program opens it without a receiver.
  std::vector<Slot> Reopen(const QString& path) {
    TWorkspace opened;
    opened.LanguageTable = run_.Ws().LanguageTable;
    kvx::test::SetProgramFolder(opened, run_.Ws().AppDir);
    TDevice device;
    QString image, encoded;
    kvx::DataContext ctx = opened.Context(device, image, encoded);
    if (!Otevri(ctx, path)) return {};
    const bool head = seq::FindModel(device.Model) && seq::FindModel(device.Model)->head;
    std::vector<Slot> records(std::size_t(device.Positions) + 1);
    for (int p = 1; p <= device.Positions && p < int(opened.Records.size()); ++p)
      records[std::size_t(p)] = ShownSlot(opened.Records[std::size_t(p)], head);
    return records;
  }

  unsigned seed_;
  int steps_;
  std::mt19937 rng_;
  ProgramRun run_;
  std::unique_ptr<seq::Model> model_;
  std::vector<Cell> receiver_;
  std::vector<QString> fixtures_;
  std::set<QString> serials_;
  Answerer* answerer_ = nullptr;
  QStringList log_;
  QStringList backupsBefore_;
  QElapsedTimer lastBackup_;
  bool enabled_ = true;
};

// Seeds from KVX_SEQUENCE_SEEDS ("7" or "100-399"), else `fixed`.
std::vector<unsigned> Seeds(std::vector<unsigned> fixed) {
  const QString spec = qEnvironmentVariable("KVX_SEQUENCE_SEEDS");
  if (spec.isEmpty()) return fixed;
  const QStringList range = spec.split(u'-');
  const unsigned first = range.value(0).toUInt();
  const unsigned last = range.size() > 1 ? range.value(1).toUInt() : first;
  std::vector<unsigned> seeds;
  for (unsigned s = first; s <= last; ++s) seeds.push_back(s);
  return seeds;
}

int Steps(int fixed) {
  bool ok = false;
  const int steps = qEnvironmentVariableIntValue("KVX_SEQUENCE_STEPS", &ok);
  return ok && steps > 0 ? steps : fixed;
}

class CommandSequence : public testing::TestWithParam<unsigned> {};

TEST_P(CommandSequence, ShowsSavesAndUploadsWhatTheModelSays) {
  Sequence sequence(GetParam(), Steps(100));
  sequence.Run();
}

INSTANTIATE_TEST_SUITE_P(Seeds, CommandSequence, testing::ValuesIn(Seeds({1, 2, 3, 4})),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

}  // namespace
