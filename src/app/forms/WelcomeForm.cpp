#include "app/forms/WelcomeForm.h"

#include <QShowEvent>

#include "app/forms/ProductPicture.h"
#include "app/forms/ToolIcons.h"
#include "platform/Texts.h"
#include "ui_WelcomeForm.h"

namespace {

constexpr kvx::TTextBinding kTexts[] = {
    {"TWelcomeForm", kvx::txt::kWelcomeCaption}, {"Label1", kvx::txt::kWelcomeTitle},
    {"LabelNew", kvx::txt::kNewCaption},         {"LabelOpen", kvx::txt::kWelcomeOpen},
    {"LabelOpen2", kvx::txt::kWelcomeOpen2},     {"ShowBox", kvx::txt::kWelcomeShowBox},
    {"LabelLogin", kvx::txt::kMenuLogin},        {"LabelSetup", kvx::txt::kMenuCommSetup},
};

}  // namespace

TWelcomeForm::TWelcomeForm(TWorkspace& workspace, TWelcomeCommands& commands, QWidget* parent)
    : QDialog(parent), ws_(workspace), commands_(commands), ui_(std::make_unique<Ui::TWelcomeForm>()) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  QFont title = ui_->Label1->font();
  title.setBold(true);
  title.setPointSizeF(title.pointSizeF() * 1.3);
  ui_->Label1->setFont(title);
  ui_->Image1->setPixmap(ProductPicture(48));
  const struct {
    QPushButton* button;
    TToolGlyph glyph;
    void (TWelcomeForm::*handler)();
  } buttons[] = {{ui_->BtnNew, TToolGlyph::New, &TWelcomeForm::BtnNewClick},
                 {ui_->BtnOpen, TToolGlyph::Open, &TWelcomeForm::BtnOpenClick},
                 {ui_->BtnOpen2, TToolGlyph::Open, &TWelcomeForm::BtnOpen2Click},
                 {ui_->BtnLogin, TToolGlyph::Login, &TWelcomeForm::BtnLoginClick},
                 {ui_->BtnSetup, TToolGlyph::Online, &TWelcomeForm::BtnSetupClick}};
  for (const auto& b : buttons) {
    b.button->setIcon(ToolIcon(b.glyph));
    b.button->setIconSize(QSize(32, 32));
    b.button->setAutoDefault(false);
    connect(b.button, &QPushButton::clicked, this, b.handler);
  }
  connect(this, &QDialog::finished, this, &TWelcomeForm::FormClose);
}

TWelcomeForm::~TWelcomeForm() = default;

std::span<const kvx::TTextBinding> TWelcomeForm::Texts() { return kTexts; }

void TWelcomeForm::showEvent(QShowEvent* event) {
  FormShow();
  const std::optional<TDialogPlace> place = std::exchange(place_, std::nullopt);
  if (!place || event->spontaneous() || testAttribute(Qt::WA_Moved)) {
    QDialog::showEvent(event);
    return;
  }
  // In place of the dialog's own centring, which then leaves it; like that, no explicit position,
  // so that the next show centres it anew.
  move(DialogCorner(*place, size()));
  QDialog::showEvent(event);
  setAttribute(Qt::WA_Moved, false);
}

void TWelcomeForm::FormShow() {
  kvx::ApplyTexts(*this, Texts(), ws_.LanguageTable);
  ui_->LabelRecent->setText(RecentFileText(ws_.DataFile.LastFilePath));
  ui_->BtnOpen2->setEnabled(!ws_.DataFile.LastFilePath.isEmpty());
  ui_->LabelConn->setText(commands_.ConnectionText());
}

void TWelcomeForm::RunCommand(const std::function<void()>& command, const std::function<bool()>& reached) {
  // The panel stays on top of every other window: while the command runs it steps aside, so that what the
  // command opens comes up in front and takes the focus.
  hide();
  command();
  if (reached()) {
    reject();
    return;
  }
  show();
  raise();
  activateWindow();
}

void TWelcomeForm::BtnNewClick() {
  RunCommand([this] { commands_.MenuNewClick(); }, [this] { return ws_.DataFile.DataFileOpen; });
}

void TWelcomeForm::BtnOpenClick() {
  RunCommand([this] { commands_.MenuOpenClick(); }, [this] { return ws_.DataFile.DataFileOpen; });
}

void TWelcomeForm::BtnOpen2Click() {
  close();
  commands_.OpenDataFile(ws_.DataFile.LastFilePath);
}

void TWelcomeForm::BtnLoginClick() {
  RunCommand([this] { commands_.MenuLoginClick(); }, [this] { return ws_.Link.LoggedIn; });
}

void TWelcomeForm::BtnSetupClick() {
  RunCommand([this] { commands_.CommSetup(); }, [] { return false; });
  ui_->LabelConn->setText(commands_.ConnectionText());
  ws_.Changed();
}

void TWelcomeForm::FormClose() {
  if (ui_->ShowBox->isChecked()) ws_.Settings.Welcome = false;
}
