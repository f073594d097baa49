#include "app/forms/LinkController.h"

#include <QAction>
#include <QCoreApplication>
#include <QToolButton>

#include "app/forms/DataCommands.h"
#include "app/forms/MainForm.h"
#include "link/forms/ChangePassForm.h"
#include "link/forms/CommForm.h"
#include "link/forms/InfoForm.h"
#include "link/forms/LoginForm.h"
#include "platform/Texts.h"
#include "platform/forms/Grid.h"
#include "ui_MainForm.h"

namespace {

// Shows the login or password-change dialog; without the dialog the command
// is cancelled.
template <class Form>
int RunPasswordForm(Form* f, const QString& rxType, QString& password) {
  if (!f) return kPasswordCancelled;
  f->RxTypeText = rxType;
  f->Password = password;
  const int result = f->exec();
  password = f->Password;
  return result;
}

}  // namespace

TLinkController::TLinkController(TMainForm& form)
    : form_(form),
      ui_(*form.Controls().Layout),
      commands_(form.Workspace(), form.Shell().Connection, form.Shell().Receiver, *this) {
  runningConnection_ =
      QObject::connect(&commands_, &TLinkCommands::runningChanged, &form_, [this] { CloseIfIdle(); });
  busyConnection_ = QObject::connect(&form.Shell().Connection, &TKomunikace::busyChanged, &form_,
                                     [this] { CloseIfIdle(); });
}

TLinkController::~TLinkController() {
  QObject::disconnect(runningConnection_);
  QObject::disconnect(busyConnection_);
}

bool TLinkController::Busy() const { return commands_.Running() || form_.Shell().Connection.Busy(); }

void TLinkController::CloseWhenIdle() {
  closePending_ = true;
  CloseIfIdle();
}

void TLinkController::CloseIfIdle() {
  if (!closePending_ || Busy()) return;
  closePending_ = false;
  QMetaObject::invokeMethod(&form_, &QWidget::close, Qt::QueuedConnection);
}

int TLinkController::RunLoginForm(const QString& rxType, QString& password) {
  return RunPasswordForm(windows_.LoginForm, rxType, password);
}

int TLinkController::RunChangePassForm(const QString& rxType, QString& password) {
  return RunPasswordForm(windows_.ChangePassForm, rxType, password);
}

void TLinkController::ShowInfo(const QString& text) {
  if (windows_.InfoForm) windows_.InfoForm->ShowText(text);
}

void TLinkController::CloseInfo() {
  if (windows_.InfoForm) windows_.InfoForm->close();
}

TProgressWindow& TLinkController::CommForm(const QString& label) {
  windows_.CommForm->SetLabelText(label);
  return *windows_.CommForm;
}

void TLinkController::EnableCommCommands() {
  form_.ChangeCommandState([](TCommandState& s) { s.LinkCommand = TLinkHold::None; });
  for (QAction* a : {ui_.MenuDownload, ui_.MenuUpload})
    if (auto* b = qobject_cast<QToolButton*>(ui_.ToolBar1->widgetForAction(a))) b->setDown(false);
}

void TLinkController::DisableCommCommands(TLinkHold hold) {
  form_.ChangeCommandState([hold](TCommandState& s) { s.LinkCommand = hold; });
}

void TLinkController::ShowLoginState(bool loggedIn) {
  const QString text =
      form_.Workspace().LanguageTable[loggedIn ? kvx::txt::kMenuLogout : kvx::txt::kMenuLogin];
  QAction* a = ui_.MenuLogin;
  a->setText(text);
  a->setToolTip(QString(text).remove(u'&'));
  a->setIconText(QString(text).remove(u'&').remove(QStringLiteral(" ...")));
}

void TLinkController::HideMemoryView() {
  form_.Shell().SettingsFile.SaveMemoryViewWidths(form_.MemoryViewWidths());
  TGrid* grid = ui_.MemGrid;
  grid->hide();
  grid->SetRows({});
}

void TLinkController::RefreshViews() { form_.RefreshViews(); }

void TLinkController::ShowPage(kvx::MainPage page) { form_.ShowPage(page); }

void TLinkController::MenuCloseClick() {
  // The file commands answer the menu item; Close asks to save first.
  ui_.MenuClose->trigger();
}

bool TLinkController::MemoryDropQuery() { return form_.DataCommands().MemoryDropQuery(); }
bool TLinkController::RecordsDropQuery() { return form_.DataCommands().RecordsDropQuery(); }

void TLinkController::StopOnline() { form_.StopOnline(); }

void TLinkController::MenuOnlineClick() { form_.MenuOnlineClick(); }

void TLinkController::ProcessEvents() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
