#include "monitor/forms/MessageWindows.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include "monitor/forms/AlarmMedia.h"
#include "monitor/forms/MonitorMessageForm.h"

TMessageWindows::TMessageWindows(QWidget* mainWindow, std::function<QString()> fontName)
    : mainWindow_(mainWindow), fontName_(std::move(fontName)) {}

TMessageWindows::~TMessageWindows() { CloseAll(); }

QSize TMessageWindows::WorkArea() const {
  if (FixedWorkArea) return *FixedWorkArea;
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry().size() : QSize(1024, 768);
}

void TMessageWindows::OpenMessageWindow(int index, const TMessageWindowLook& look) {
  CloseMessageWindow(index);
  // Decoded before the window exists: a picture that cannot be read leaves the default one.
  const QImage picture =
      kvx::LoadMessagePicture(look.PictureFile).value_or(kvx::DefaultMessagePicture(AppDir));
  // No owner: a message window is a window of its own, not part of the main window.
  auto* form = new TMonitorMessageForm();
  form->Setup(look, fontName_ ? fontName_() : QString(), picture);
  form->show();
  windows_[index] = form;
}

QSize TMessageWindows::MessageWindowExtent(int index) const {
  const TMonitorMessageForm* window = Window(index);
  if (!window) return {};
  const QRect frame = window->frameGeometry();
  if (frame != window->geometry() || !mainWindow_) return frame.size();
  const QRect mainFrame = mainWindow_->frameGeometry();
  const QRect mainClient = mainWindow_->geometry();
  return window->size() + (mainFrame.size() - mainClient.size());
}

void TMessageWindows::CloseMessageWindow(int index) {
  const auto it = windows_.find(index);
  if (it == windows_.end()) return;
  delete it->second.data();
  windows_.erase(it);
}

void TMessageWindows::RaiseMessageWindow(int index) {
  if (TMonitorMessageForm* w = Window(index)) w->raise();
}

void TMessageWindows::StyleMessageWindow(int index, const TMessageStyle& style) {
  if (TMonitorMessageForm* w = Window(index)) w->ApplyStyle(style);
}

void TMessageWindows::BringApplicationToFront() {
  if (!mainWindow_ || mainWindow_->isHidden()) return;
  if (mainWindow_->isMinimized()) mainWindow_->showNormal();
  mainWindow_->raise();
  mainWindow_->activateWindow();
}

void TMessageWindows::ShowMessageGrid(const TGridRows& rows) {
  if (OnMessageGrid) OnMessageGrid(rows);
}

TMonitorMessageForm* TMessageWindows::Window(int index) const {
  const auto it = windows_.find(index);
  return it == windows_.end() ? nullptr : it->second.data();
}

void TMessageWindows::CloseAll() {
  for (auto& [index, window] : windows_) delete window.data();
  windows_.clear();
}
