#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>

class QWidget;

namespace kvx {

// Qt drops the close that the window system asks of a window while a modal
// window blocks it, so a click on the main window's close box during a
// modal run would be lost without a trace. On X11 this filter sees the
// request (WM_DELETE_WINDOW) first and reports it, so that the caller can
// close once the modal run is over. Elsewhere it stays inert.
class BlockedCloseFilter : public QAbstractNativeEventFilter {
 public:
  // `blockedClose` runs for a close request of `window` while a modal
  // window blocks it; Qt then drops the request as before.
  BlockedCloseFilter(QWidget& window, std::function<void()> blockedClose);
  ~BlockedCloseFilter() override;
  BlockedCloseFilter(const BlockedCloseFilter&) = delete;
  BlockedCloseFilter& operator=(const BlockedCloseFilter&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  // The atoms WM_PROTOCOLS and WM_DELETE_WINDOW; read from the X server
  // when the program runs on one.
  void SetAtoms(std::uint32_t protocols, std::uint32_t deleteWindow);

 private:
  QWidget& window_;
  std::function<void()> blockedClose_;
  std::uint32_t protocols_ = 0;
  std::uint32_t deleteWindow_ = 0;
};

}  // namespace kvx
