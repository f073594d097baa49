#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "platform/PopisType.h"
#include "receiver/AppSettings.h"
#include "receiver/Data.h"
#include "receiver/DataContext.h"
#include "receiver/RxFunkce.h"

// The two layouts of the record views.
enum class TViewLayout { Single, Multi };

// The receiver link's state.
struct TLinkState {
  bool LoggedIn = false;
  // The logged-in receiver's capacity in records. The records may hold
  // more: a data file of a larger memory opened before the login keeps
  // them all.
  int Capacity = 0;
  bool Online = false;
  // A reception asked for by the user in online mode: it is not sounded.
  bool ManualRefresh = false;
  // The attempts of a reception's read that failed so far; 0 while none
  // did or no reception is read. The status bar shows them.
  int ReceptionRetries = 0;
};

// The Memory view's records against the receiver's memory.
struct TMemoryState {
  bool MemoryDownloaded = false;
  // The records differ from what the receiver holds.
  bool MemoryChanged = false;
  // The records came from the receiver or from a data file, opened or made,
  // edits since included: an upload may send them. Not at start, nor after
  // a login without a data file: its blank memory would erase the receiver.
  bool Uploadable = false;
};

// The open data file.
struct TDataFileState {
  bool DataFileOpen = false;
  bool FileSaved = true;
  QString DataFilePath;
  // The last file as the settings keep it, offered by the start panel.
  QString LastFilePath;
};

// What the record views show.
struct TViewState {
  bool MemoryViewEmpty = true;
  bool FileViewEmpty = true;
  // The layout each record view's grid was last built with in this run;
  // empty while it was never built, so that its stored widths stay alone.
  std::optional<TViewLayout> MemGridLayout;
  std::optional<TViewLayout> UserGridLayout;
};

// How far start-up has come.
struct TStartupState {
  bool StartupDone = false;
  bool CommandLineFileGiven = false;
  bool FirstActivation = true;
};

// The program's shared state for the whole run, owned by the program and
// free of windows: the language table, the records, the function table, the
// flags of the main window, grouped by what changes together, and the
// settings.
//
// Fields are plain; whoever changes a flag, a path or the records calls
// Changed() right after (several changes may share one call). Changed() is
// the status refresh request of every code below the application shell: it
// emits changed(), and the status refresh coalesces any number of them into
// one refresh.
class TWorkspace : public QObject {
  Q_OBJECT

 public:
  explicit TWorkspace(QObject* parent = nullptr) : QObject(parent) {}

  // The program's folder, without a trailing separator.
  QString AppDir;
  PopisType LanguageTable;
  TRecords Records;
  TRxFnc RxFunctions{&LanguageTable};
  QString RxFncFileName;

  TLinkState Link;
  TMemoryState Memory;
  TDataFileState DataFile;
  TViewState Views;
  TStartupState Startup;

  TAppSettings Settings;

  // The layout of the current function table.
  TViewLayout Layout() const {
    return RxFunctions.SingleRelay > 0 ? TViewLayout::Multi : TViewLayout::Single;
  }

  // The context of the data operations on these records, tables, folder and
  // login, over a receiver's model and memory images.
  kvx::DataContext Context(TDevice& device, QString& image, QString& encodedImage) {
    return {device,        image,  encodedImage,  Records,      RxFunctions,
            LanguageTable, AppDir, Link.LoggedIn, Link.Capacity};
  }

  void Changed() { emit changed(); }

 signals:
  // Flags, paths or records changed: status bar, page markers, commands.
  void changed();
};
