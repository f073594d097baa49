#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <vector>

struct TMonitorData;

// One trigger of a message: a transmitter and a button condition.
struct TEvent {
  QString Code;     // the TxCode: type prefix and five hex digits of the serial
  QString Buttons;  // one hex digit, or an input text for codes beginning with "A"
  // Copied from the transmitter's record; not stored in the monitoring file.
  int UserID = 0;
  std::array<QString, 4> User;  // User1 to User4 are User[0] to User[3]
};

// What the message dialog sets up of a message, and exchanges with it.
struct TMessageFields {
  QString Text;
  int ColorType = 0;
  int FontSize = 8;
  bool Blink = false;
  int SoundKind = 0;
  QString SoundFile;
  QString PictureFile;
  bool BringToFront = false;
  bool ShowWindow = false;

  // The dialog's fields of `message`.
  static TMessageFields From(const TMonitorData& message);
  // Writes them over those of `message` and leaves the rest of it.
  void ApplyTo(TMonitorData& message) const;
};

// One monitored message: its set-up (the dialog's fields and the events,
// stored in the monitoring file), then its run-time state.
struct TMonitorData : TMessageFields {
  int Number = 0;  // index in the message list + 1
  std::vector<TEvent> Activation;
  std::vector<TEvent> Deactivation;

  int ActiveOrder = 0;  // 0 inactive, else the place in the activation order
  int WindowSlot = -1;
  QDateTime ActivationTime;
  bool ChangedThisReception = false;
  bool Checked = false;
  bool Window = false;  // its message window is open (the window layer keeps it by message index)
};

// A new message window's slot steps this far from the last (Left + 200 on
// the row, Top + 150 to the next row), or by the room its window took when
// that is more.
inline constexpr int kWindowSlotWidth = 200;
inline constexpr int kWindowSlotHeight = 150;

// One screen position for a message window, and the room on the screen that
// the window last opened there took, frame included: the next slot to its
// right, or the next row below, starts beyond it.
struct TWindowSlot {
  int Top = 0;
  int Left = 0;
  int MessageIndex = -1;  // -1: free
  int Width = kWindowSlotWidth;
  int Height = kWindowSlotHeight;
};

inline TMessageFields TMessageFields::From(const TMonitorData& message) { return message; }

inline void TMessageFields::ApplyTo(TMonitorData& message) const {
  static_cast<TMessageFields&>(message) = *this;
}
