#pragma once

class QAction;
class QMenu;
class QTimer;
namespace Ui {
class TMainForm;
}

// The main window's controls as its controllers reach them: the layout's,
// and the timers and the pick menu that the window adds to it.
struct TMainControls {
  const Ui::TMainForm* Layout = nullptr;
  QTimer* OnLineTimer = nullptr;
  QTimer* TimeOutTimer = nullptr;
  QTimer* BlinkTimer = nullptr;
  QMenu* AddPopupMenu = nullptr;
  QAction* AddPopupSerialNumber = nullptr;
  QAction* AddPopupMemory = nullptr;
  QAction* AddPopupUser = nullptr;
  QAction* AddPopupHistory = nullptr;
};
