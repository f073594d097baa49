#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <vector>

// One trigger of a message: a transmitter and a button condition.
struct TEvent {
  QString Code;     // the TxCode: type prefix and five hex digits of the serial
  QString Buttons;  // one hex digit, or an input text for codes beginning with "A"
  // Copied from the transmitter's record; not stored in the monitoring file.
  int UserID = 0;
  std::array<QString, 4> User;  // User1 to User4 are User[0] to User[3]
};

// One monitored message: its set-up (stored in the monitoring file), then its
// run-time state.
struct TMonitorData {
  int Number = 0;  // index in the message list + 1
  std::vector<TEvent> Activation;
  std::vector<TEvent> Deactivation;
  QString Text;
  int ColorType = 0;
  int FontSize = 8;
  bool Blink = false;
  int SoundKind = 0;
  QString SoundFile;
  QString PictureFile;
  bool BringToFront = false;
  bool ShowWindow = false;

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

// The exchange fields of the message dialog, one to one with the message's
// fields of the same names.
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

  static TMessageFields From(const TMonitorData& message);
  void ApplyTo(TMonitorData& message) const;
};

inline TMessageFields TMessageFields::From(const TMonitorData& m) {
  return {m.Text,      m.ColorType,   m.FontSize,     m.Blink,     m.SoundKind,
          m.SoundFile, m.PictureFile, m.BringToFront, m.ShowWindow};
}

inline void TMessageFields::ApplyTo(TMonitorData& m) const {
  m.Text = Text;
  m.ColorType = ColorType;
  m.FontSize = FontSize;
  m.Blink = Blink;
  m.SoundKind = SoundKind;
  m.SoundFile = SoundFile;
  m.PictureFile = PictureFile;
  m.BringToFront = BringToFront;
  m.ShowWindow = ShowWindow;
}
