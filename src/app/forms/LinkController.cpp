/*
 * Carries out the main window's side of the link commands: TLinkCommands, built here with this
 * controller as its shell, calls back into it to run the login and password dialogs, show or close
 * the notice, get the progress window, switch the command states and reach the window's other
 * parts through the TCalls functions. A close asked for while something runs is held in
 * closePending_. Both the commands' running signal and the connection's busy signal call
 * CloseIfIdle, so the held close happens once the last of the two has ended. The dialog methods
 * can only show something after SetWindows has handed over the lazy windows.
 */
#include "app/forms/LinkController.h"

#include <QAction>
#include <QCoreApplication>
#include <QToolButton>
#include <QWidget>

#include "app/forms/ToolIcons.h"
#include "link/Komunikace.h"
#include "link/forms/ChangePassForm.h"
#include "link/forms/CommForm.h"
#include "link/forms/InfoForm.h"
#include "link/forms/LoginForm.h"
#include "platform/Texts.h"
#include "platform/forms/LazyWindow.h"

namespace {

// Shows the login or password-change dialog; without the dialog the command
// is cancelled.
template <class Form>
int RunPasswordForm(TLazyWindow<Form>* form, const QString& rxType, QString& password) {
  // With no lazy window to make the dialog from, the command gets kPasswordCancelled, just as if
  // the user had cancelled.
  if (!form) return kPasswordCancelled;
  Form* f = &**form;
  f->RxTypeText = rxType;
  f->Password = password;
  const int result = f->exec();
  // The field is copied back whatever exec returned, so the caller's password always holds what
  // the dialog last had.
  password = f->Password;
  return result;
}

}  // namespace

TLinkController::TLinkController(TWorkspace& workspace, TKomunikace& connection, TRx& receiver,
                                 const TWidgets& widgets, TCalls calls)
    : ws_(workspace),
      connection_(connection),
      widgets_(widgets),
      calls_(std::move(calls)),
      commands_(workspace, connection, receiver, *this) {
  // The main window is the connections' context, so the lambdas are dropped if the window goes
  // first.
  runningConnection_ = QObject::connect(&commands_, &TLinkCommands::runningChanged, widgets_.Window,
                                        [this] { CloseIfIdle(); });
  busyConnection_ =
      QObject::connect(&connection_, &TKomunikace::busyChanged, widgets_.Window, [this] { CloseIfIdle(); });
}

// The lambdas capture this; removing them here keeps a later signal from reaching a destroyed
// controller while the window lives on.
TLinkController::~TLinkController() {
  QObject::disconnect(runningConnection_);
  QObject::disconnect(busyConnection_);
}

bool TLinkController::Busy() const { return commands_.Running() || connection_.Busy(); }

void TLinkController::CloseWhenIdle() {
  closePending_ = true;
  CloseIfIdle();
}

void TLinkController::CloseIfIdle() {
  // The flag is cleared before the close is queued, so that further state changes cannot queue a
  // second close.
  if (!closePending_ || Busy()) return;
  closePending_ = false;
  // The close is queued, so it runs from the event loop after the signal handler and the command's
  // call stack have returned.
  QMetaObject::invokeMethod(widgets_.Window, &QWidget::close, Qt::QueuedConnection);
}

int TLinkController::RunLoginForm(const QString& rxType, QString& password) {
  return RunPasswordForm(windows_.LoginForm, rxType, password);
}

int TLinkController::RunChangePassForm(const QString& rxType, QString& password) {
  return RunPasswordForm(windows_.ChangePassForm, rxType, password);
}

void TLinkController::ShowInfo(const QString& text) {
  if (windows_.InfoForm) (*windows_.InfoForm)->ShowText(text);
}

void TLinkController::CloseInfo() {
  if (TInfoForm* info = windows_.InfoForm ? windows_.InfoForm->IfMade() : nullptr) info->close();
}

TProgressWindow& TLinkController::CommForm(const QString& label) {
  TCommForm& form = **windows_.CommForm;
  form.SetLabelText(label);
  return form;
}

void TLinkController::EnableCommCommands() {
  // LinkCommand back to None lets the command states enable the link commands again, and the
  // transfer buttons held down during the command are released.
  calls_.ChangeCommandState([](TCommandState& s) { s.LinkCommand = TLinkHold::None; });
  for (QToolButton* b : widgets_.TransferButtons)
    if (b) b->setDown(false);
}

void TLinkController::DisableCommCommands(TLinkHold hold) {
  calls_.ChangeCommandState([hold](TCommandState& s) { s.LinkCommand = hold; });
}

void TLinkController::ShowLoginState(bool loggedIn) {
  const QString text = ws_.LanguageTable[loggedIn ? kvx::txt::kMenuLogout : kvx::txt::kMenuLogin];
  QAction* a = widgets_.MenuLogin;
  a->setText(text);
  // For "&Login ...", the tool tip is "Login ..." and the icon text is "Login".
  a->setToolTip(QString(text).remove(u'&'));
  a->setIconText(QString(text).remove(u'&').remove(QStringLiteral(" ...")));
  a->setIcon(ToolIcon(TToolGlyph::Login, loggedIn));
}

void TLinkController::HideMemoryView() { calls_.HideMemoryView(); }

void TLinkController::RefreshViews() { calls_.RefreshViews(); }

void TLinkController::RefreshBatteryUserInfo() { calls_.RefreshBatteryUserInfo(); }

void TLinkController::ShowPage(kvx::MainPage page) { calls_.ShowPage(page); }

void TLinkController::MenuCloseClick() { calls_.MenuCloseClick(); }

bool TLinkController::MemoryDropQuery() { return calls_.MemoryDropQuery(); }
bool TLinkController::RecordsDropQuery() { return calls_.RecordsDropQuery(); }

void TLinkController::StopOnline() { calls_.StopOnline(); }

void TLinkController::MenuOnlineClick() { calls_.MenuOnlineClick(); }

// User input is left out, so a click or key press cannot start another command while a link
// command keeps the loop turning.
void TLinkController::ProcessEvents() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
