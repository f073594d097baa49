#pragma once

#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "LinkWorld.h"
#include "link/forms/CommForm.h"

namespace kvx::test {

// A logged-in receiver with the progress window of the transfers.
class TransferWorld : public LinkWorld {
 public:
  explicit TransferWorld(Via via, const TLinkTiming& timing = SteadyTiming()) : LinkWorld(via, timing) {}

  bool Start() {
    if (!Login()) return false;
    form.LanguageTable = &UsTable();
    rx->Kom->CommForm = &form;
    ClearLog();
    return true;
  }
  int RecordBytes() const { return static_cast<int>(rx->Device.EmptyPattern.size() / 2); }

  // Fills records [0, used) with data and records [used, end) with `tail`
  // (erased memory when empty); gives the memory as the receiver holds it.
  std::string FillRecords(int used, bool junkAfterGap = false) {
    std::mt19937 random(7);
    const TDevice& d = rx->Device;
    const int size = d.MemoryEnd - d.MemoryStart + 1;
    std::vector<std::uint8_t> memory(size, 0xFF);
    for (int i = 0; i < used * RecordBytes() && i < size; ++i)
      memory[i] = static_cast<std::uint8_t>(random() % 0xF0);
    if (junkAfterGap)
      for (int i = (used + 1) * RecordBytes(); i < (used + 2) * RecordBytes() && i < size; ++i)
        memory[i] = 0x12;
    sim.WriteMemory(d.MemoryStart, memory);
    return sim.RecordImage();
  }

  // Runs a transfer; a watchdog ends a window that never closes.
  bool Run(const QString& command, int watchdogMs = 60000) {
    bool fired = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
      fired = true;
      form.CloseWindow();
    });
    watchdog.start(watchdogMs);
    const bool ok = rx->Kom->RunTransfer(command);
    EXPECT_FALSE(fired) << "the progress window stayed open";
    EXPECT_FALSE(form.isVisible());
    return ok;
  }

  // Presses Cancel once the bar has reached `percent`.
  void CancelAt(int percent) {
    auto* timer = new QTimer(&form);
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, percent] {
      if (form.isVisible() && form.ProgressBar1()->value() >= percent) {
        form.CancelButton()->click();
        timer->deleteLater();
      }
    });
    timer->start(2);
  }

  // Presses Cancel on the GUI thread while the receiver answers the first
  // frame whose log line holds `text`. The receiver finishes its answer only
  // once the press is made, so the transfer's next check sees it however
  // late the GUI thread comes to it.
  void CancelWhileAnswering(const std::string& text) {
    auto pressed = std::make_shared<std::promise<void>>();
    auto seen = std::make_shared<std::atomic<bool>>(false);
    sim.SetLogSink([this, text, pressed, seen](const std::string& line) {
      if (line.find(text) == std::string::npos || seen->exchange(true)) return;
      QMetaObject::invokeMethod(
          &form,
          [this, pressed] {
            form.CancelButton()->click();
            pressed->set_value();
          },
          Qt::QueuedConnection);
      pressed->get_future().wait_for(std::chrono::seconds(10));
    });
  }

  TCommForm form;
};

}  // namespace kvx::test
