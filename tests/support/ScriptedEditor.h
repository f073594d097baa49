#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <array>
#include <deque>
#include <functional>
#include <vector>

#include "platform/MessageBox.h"
#include "receiver/RecordCommands.h"

namespace kvx::test {

// Answers each showing of the record editor from a script (Cancel when it runs out) and notes what it
// was shown.
class ScriptedEditor : public TEditorRunner {
 public:
  struct Step {
    int result;
    // What OK wrote into the record.
    std::function<void(TData&)> change = [](TData&) {};
  };
  std::deque<Step> script;
  std::vector<int> positions;
  std::vector<QString> buttons;
  std::vector<bool> captionsGiven;

  int Edit(const TEditorSetup& setup, const std::array<QString, 5>* captions, TData& record) override {
    EXPECT_NE(setup.RxFnc, nullptr);
    positions.push_back(record.Position);
    buttons.push_back(record.Buttons);
    captionsGiven.push_back(captions != nullptr);
    if (script.empty()) return IdCancel;
    const Step step = script.front();
    script.pop_front();
    if (step.result == IdOk) step.change(record);
    return step.result;
  }
};

// A step's change that gives the record `serial`.
inline std::function<void(TData&)> SetSerial(const QString& serial) {
  return [serial](TData& r) { r.Serial = serial; };
}

}  // namespace kvx::test
