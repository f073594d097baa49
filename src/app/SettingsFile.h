#pragma once

#include <QString>
#include <vector>

#include "receiver/Workspace.h"

class TColumnMap;
class TKomunikace;
namespace kvx {
class IniFile;
}

// The default column maps of the File view (entry 0 is not read): the user columns, then the kinds the
// layout shows (TColumnShown, app/ColumnKinds.h), in Multi one output function and time per relay.
inline constexpr char kDefaultUserSingle[] = "12,7,8,9,10,11,0,1,2,3,4,5,6,15,";
inline constexpr char kDefaultUserMulti[] =
    "11,7,8,9,10,11,0,1,2,3,15,21,41,22,42,23,43,24,44,25,45,26,46,27,47,28,48,29,49,30,50,31,51,32,52,33,53,"
    "34,54,"
    "35,55,36,56,37,57,38,58,39,59,";

// The most columns a record view grid can have.
inline constexpr int kUserGridMaxColumns = 60;
inline constexpr int kMemGridMaxColumns = 30;

// The connection's six keys of section Setup.
void ReadConnectionSettings(const kvx::IniFile& ini, TKomunikace& connection);
// False when a value could not be written (see IniFile::WriteString).
bool WriteConnectionSettings(kvx::IniFile& ini, const TKomunikace& connection);

// The settings file "VarnelProj.ini": every operation reads or writes the
// file anew. The connection's keys go to and from `connection`, everything
// else to and from the workspace. A failed write, or a text the file cannot
// hold (which keeps its old value there), is reported once a run; a file
// name it cannot hold leaves its key as it was without a word.
class TSettingsFile {
 public:
  TSettingsFile(TWorkspace& workspace, TKomunikace& connection);

  // Section Setup's Language, "US" when missing.
  QString ReadLanguage() const;
  // The user column captions; a missing key reads as the current language's
  // default caption.
  void LoadUserColumnNames();
  // Everything but the language, the user captions, the column maps and the
  // visibility flags. Values that would index out of range are clamped.
  void LoadSettings();
  // Section Setup (but the visibility flags), every column width of the
  // fixed grids (a width of kvx::kFitColumnWidth as the column's default),
  // the panel heights and section Window, from Settings and DataFilePath.
  void SaveSettings();

  void LoadColumnMap();
  // The File view's column map to the current layout's key, with all ten
  // visibility flags.
  void StoreColumnMap(const TColumnMap& columnMap);
  // Shown user columns of the current layout.
  int VisibleUserColumns() const;

  // The record views' stored widths for `layout`, one per possible column
  // (kvx::kFitColumnWidth where none is stored).
  std::vector<int> LoadFileViewWidths(TViewLayout layout) const;
  std::vector<int> LoadMemoryViewWidths(TViewLayout layout) const;
  // Every column's width under the layout the grid was built with; nothing
  // when the grid was not built in this run.
  void SaveFileViewWidths(const std::vector<int>& widths);
  void SaveMemoryViewWidths(const std::vector<int>& widths);

 private:
  std::vector<int> LoadWidths(const QString& section, int columns) const;
  void SaveWidths(const QString& section, const std::vector<int>& widths);
  // Saves `ini` now; reports the first failure of the run, a refused value
  // (`allWritten` false) included.
  void Commit(kvx::IniFile& ini, bool allWritten = true);

  TWorkspace& ws_;
  TKomunikace& connection_;
  bool writeFailed_ = false;
};

// The sections of the record views' widths.
QString FileViewSection(TViewLayout layout);
QString MemoryViewSection(TViewLayout layout);
