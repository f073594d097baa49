#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTabWidget>
#include <QTimer>

#include "ShellWorld.h"
#include "app/forms/Program.h"
#include "monitor/MonitorStyle.h"
#include "monitor/forms/MonitorMessageForm.h"
#include "platform/Texts.h"
#include "platform/forms/PageControl.h"
#include "receiver/RxDef.h"
#include "support/FormTest.h"
#include "support/LayoutCheck.h"

// Every window of the program with the shipped texts, at the platform's default font and at a larger one:
// no text is cut, and the pictures are kept under the artifacts.
namespace {

using kvx::test::TFontSize;

// Runs `look` on the modal dialog as soon as it is up, then closes it.
void WhenModal(std::function<void(QWidget&)> look) {
  kvx::test::WhenModal<QDialog>([look = std::move(look)](QDialog& dialog) {
    look(dialog);
    dialog.done(QDialog::Rejected);
  });
}

class WindowLayout : public ::testing::TestWithParam<TFontSize> {
 protected:
  WindowLayout() {
    program_ = std::make_unique<TProgram>(folder_.dir.path(), QStringList());
    program_->MainForm.resize(900, 600);
    program_->MainForm.show();
    QApplication::processEvents();
  }
  ~WindowLayout() override {
    program_->MainForm.close();
    program_.reset();
  }

  void Look(QWidget& window, const QString& name) { kvx::test::ExpectTextsFit(window, name, GetParam()); }
  const PopisType& Texts() { return program_->Workspace.LanguageTable; }

  // The record editor on a record of a shipped model, showing `page`.
  void LookAtEditor(const QString& model, const QString& function, const QString& buttons, int page,
                    const QString& name) {
    TDevice device;
    device.Model = model;
    ASSERT_TRUE(ReadDeviceDef(kvx::test::DataDir(), device, Texts()));
    TRxFnc fnc(&Texts());
    fnc.AppDir = kvx::test::DataDir();
    fnc.FileName = "RxFncUS.def";
    ASSERT_TRUE(fnc.Load(model));
    TEditForm& form = *program_->EditForm;
    form.Setup({kvx::test::DataDir(), kTxDefFileName, &fnc, device.Outputs, kvx::TFieldLengths::Of(device)});
    form.SetUserCaptions(program_->Workspace.Settings.UserColumnNames);
    TData record = BlankRecord(device, 7);
    record.Empty = false;
    record.Serial = "1A2B3";
    record.SerialPrefix = buttons == "F" ? "A0" : "10";
    record.TxType = buttons == "F" ? "Wireless input A/B" : "Remote control 4 buttons";
    record.Buttons = buttons;
    record.Function = function;
    record.User = {"Novak", "12", "", ""};
    WhenModal([&](QWidget& dialog) {
      dialog.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(page);
      Look(dialog, name);
    });
    form.Execute(record);
  }

  kvx::test::ScopedAppFont font_{GetParam()};
  kvx::test::ProgramFolder folder_;
  std::unique_ptr<TProgram> program_;
};

TEST_P(WindowLayout, MainWindowPagesAndStartPanel) {
  TPageControl* pages = program_->MainForm.PageControl();
  for (int page = 0; page < 5; ++page) {
    pages->SetActivePageIndex(page);
    Look(program_->MainForm, QStringLiteral("MainForm-page%1").arg(page));
  }
  ASSERT_TRUE(program_->WelcomeForm->isVisible());
  Look(*program_->WelcomeForm, "WelcomeForm");
}

TEST_P(WindowLayout, MonitoringModePanel) {
  TMainForm& main = program_->MainForm;
  main.findChild<QWidget*>("MessagesPanel")->show();
  main.PageControl()->hide();
  main.findChild<QWidget*>("PanelOnline")->hide();
  Look(main, "MainForm-monitoring");
}

TEST_P(WindowLayout, RecordEditor) {
  LookAtEditor("MK4STD", "03", "C", 1, "EditForm-UserInfo-single");
  LookAtEditor("MK4RELE", "03", "8", 1, "EditForm-UserInfo-relays");
  LookAtEditor("MK4STD", "01", "F", 1, "EditForm-UserInfo-input");
  LookAtEditor("MK1ZENT", "E0", "A", 0, "EditForm-Projector-two");
  LookAtEditor("MK1LOGA3", "E0", "A", 0, "EditForm-Projector-delays");
  LookAtEditor("MK1LOGA2", "01", "8", 0, "EditForm-Projector-four");
}

TEST_P(WindowLayout, DialogsOfTheMainWindowsCommands) {
  TMainForm& main = program_->MainForm;
  WhenModal([&](QWidget& d) { Look(d, "AboutForm"); });
  main.MenuAboutClick();
  WhenModal([&](QWidget& d) { Look(d, "NewForm"); });
  main.MenuNewClick();
  WhenModal([&](QWidget& d) {
    Look(d, "CommSetupForm-serial");
    d.findChild<QAbstractButton*>("ConnTypeRadioTcp")->click();
    Look(d, "CommSetupForm-tcp");
  });
  main.MenuCommSetupClick();
  WhenModal([&](QWidget& d) {
    auto* pages = d.findChild<QTabWidget*>("PageControl1");
    for (int page = 0; page < pages->count(); ++page) {
      if (!pages->isTabVisible(page)) continue;
      pages->setCurrentIndex(page);
      Look(d, "AppSetupForm-" + pages->widget(page)->objectName());
    }
  });
  main.MenuAppSetupClick();
  TFindState find;
  WhenModal([&](QWidget& d) { Look(d, "FindForm"); });
  program_->FindForm->Execute({Texts()[kvx::txt::kColSerial], Texts()[kvx::txt::kUser1Caption]}, find);
}

TEST_P(WindowLayout, LinkWindows) {
  for (QDialog* form :
       {static_cast<QDialog*>(&program_->LoginForm), static_cast<QDialog*>(&program_->ChangePassForm)}) {
    WhenModal([&](QWidget& d) { Look(d, d.objectName()); });
    form->exec();
  }
  program_->CommForm.SetLabelText(Texts()[kvx::txt::kProgressDownload]);
  program_->CommForm.show();
  Look(program_->CommForm, "CommForm");
  program_->CommForm.OKButtonClick();
  program_->InfoForm.ShowText(Texts()[kvx::txt::kInfoWorking]);
  Look(program_->InfoForm, "InfoForm");
  program_->InfoForm.close();
}

TEST_P(WindowLayout, MonitoringWindows) {
  TMessageFields fields;
  fields.Text = "Door open";
  WhenModal([&](QWidget& d) { Look(d, "MonitorEditForm"); });
  program_->MonitorEditForm->Execute(fields);
  program_->MonitorEventEditForm->Editor().AppDir = folder_.dir.path();
  program_->MonitorEventEditForm->SetUserCaptions(program_->Workspace.Settings.UserColumnNames);
  for (const auto& [code, buttons, name] :
       {std::tuple{"1012345", "8", "buttons"}, std::tuple{"A312345", "A=1,B=0", "input"}}) {
    TEvent event;
    event.Code = code;
    event.Buttons = buttons;
    const QString shot = QStringLiteral("MonitorEventEditForm-") + name;
    WhenModal([&](QWidget& d) { Look(d, shot); });
    program_->MonitorEventEditForm->Execute(event);
  }
  program_->MonitorAddForm.show();
  Look(program_->MonitorAddForm, "MonitorAddForm");
  program_->MonitorAddForm.close();

  TMonitorMessageForm message;
  TMessageWindowLook look;
  look.Caption = Texts()[kvx::txt::kColMessage] + " 1";
  look.Text = "Door open";
  look.Style = SchemeStyle(2);
  message.Setup(look, QApplication::font().family(), QImage());
  message.show();
  Look(message, "MonitorMessageForm");
}

INSTANTIATE_TEST_SUITE_P(Fonts, WindowLayout, ::testing::Values(TFontSize::Default, TFontSize::Large),
                         [](const auto& info) { return std::string(kvx::test::FontSizeName(info.param)); });

}  // namespace
