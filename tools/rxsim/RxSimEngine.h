#pragma once

// The receiver the simulator stands in for, without any I/O: one flat 64 KiB
// memory, the fault script, the logs, and the per-link protocol state that
// turns received bytes into the receiver's answers.

#include <array>
#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kvx::rxsim {

constexpr int kMemorySize = 0x10000;
constexpr int kInfoAddress = 0x0F00;
constexpr int kAllFrames = INT_MAX;

// Where things lie in the receiver and what it holds at power-up. Addresses
// are absolute; the information block at 0F00h is built from them.
struct Layout {
  std::string model = "MK1TRA-S";
  std::string password;
  int memoryStart = 0x1000;
  int memoryEnd = 0x1FFF;
  int eventAddress = 0x0F10;
  int nameAddress = 0x0F20;
  int passwordAddress = 0x0F30;
  int eraseBlock = 2048;
  int recordSize = 16;
  // Writes into the record memory only clear bits, as on flash, so that a
  // write without its erase shows up in the memory.
  bool flashWrites = true;
};

enum class FaultKind {
  EchoDigit,     // param: 1-based position in the frame whose echo is changed (default 4)
  Status,        // param: the status character sent instead (default 'X'); 'X' leaves memory alone
  IgnoreFrame,   // no echo, no answer, nothing applied
  GoSilent,      // after param bytes of the answer (default 0) the receiver falls silent
  Drop,          // after param bytes of the answer (default 0) the TCP connection is closed
                 // (a pseudo-terminal cannot hang up: it falls silent instead)
  NoticeInEcho,  // an 'R' after param echoed characters (default 5)
  BreakLine,     // the CR of data line param (0-based, default 0) becomes '?'
  ChangeData,    // the first data digit of data line param (default 0) is changed
  GarbleData,    // the first data digit of data line param (default 0) becomes 'G', no hex digit
  CutReply,      // only the first param bytes of the answer are sent (default 0)
  WakeupReply,   // a 'U' is answered with byte param instead; param < 0: not answered
  Flood,         // from the frame's ':' on, nothing is echoed or answered; the flood text is sent over
                 // and over instead, one byte every param ms (<= 0: as fast as the link takes them),
                 // until a frame that the fault does not cover begins
};

// One scripted fault. Frames are numbered from 1 in the order their ':'
// arrives, over all links; wake-up bytes belong to the frame that follows
// them. `type` ('0'-'F', 0 = any) limits it to frames of that type digit; it
// is ignored by the kinds that act before the type is known (EchoDigit,
// NoticeInEcho, IgnoreFrame, WakeupReply).
struct Fault {
  FaultKind kind = FaultKind::Status;
  int firstFrame = 1;
  int lastFrame = kAllFrames;
  int param = -1;
  char type = 0;
};

// Parses "kind[@frames][/type][=param]", e.g. "echo@3", "status@5-7=X",
// "silent@10-", "drop@12=100", "wakeup=-1"; frames "N", "N-M" or "N-".
bool ParseFault(const std::string& text, Fault* fault, std::string* error);
std::string FaultName(FaultKind kind);

struct FrameEntry {
  int number = 0;
  int channel = 0;
  std::string link;     // "pty", "tcp1", ...
  double time = 0;      // seconds since the simulator started
  std::string text;     // as received, from ':' on (CR LF included for reads)
  std::string verdict;  // "ok" or why it was refused
  std::string action;   // what the receiver did, e.g. "read 0F00-0F0F"
  std::string faults;   // faults applied, comma-separated
};

struct InputChunk {
  int channel = 0;
  double time = 0;
  std::string bytes;  // one read from the link
};

// Builds the 16-byte last-received record: button digit, transmitter code
// of seven hex digits, battery "01" when low, memory position (-1: "FFFF").
// False when the code is not seven hex digits or a value is out of range.
bool MakeLastRecord(int button, const std::string& txCode, bool lowBattery, int position,
                    std::array<std::uint8_t, 16>* record);

// The intel-hex style checksum of a line without one (':' counts 0).
std::string Checksum(const std::string& line);
// The record size in bytes of `model` in the text of an Rx.def (half the
// length of its empty pattern, the entry's third line); 0 when the model
// has no usable entry. The last entry of a model stands, as in the program.
int RxDefRecordSize(const std::string& rxDefText, const std::string& model);
std::string Hex(std::uint32_t value, int digits);

// The User1 texts of a saved data file's comment lines as code-page bytes,
// one per position from position 1, for a model, its record image (hex
// digits) and its position count. Without them the lines carry no text.
using CommentNames = std::function<std::vector<std::string>(const std::string& model,
                                                            const std::string& image, int positions)>;

// Output queue entries: bytes 0-255 or one of these actions, carried out
// when the paced output reaches them.
constexpr int kActionDrop = -1;
constexpr int kActionMute = -2;
using OutQueue = std::deque<int>;

class Device {
 public:
  Device();

  void SetLayout(const Layout& layout);  // memory back to its power-up state
  const Layout& GetLayout() const { return layout_; }
  // The record size of a saved data file; the memory stays as it is.
  void SetRecordSize(int bytes) { layout_.recordSize = bytes; }
  // A data file: model, position count, memory image; the image goes to
  // the layout's memory start, which keeps its other fields.
  bool LoadDataFile(const std::string& path, std::string* error);
  // "key value" lines; see the README for the keys.
  bool LoadDescription(const std::string& path, std::string* error);
  bool LoadDescriptionText(const std::string& text, std::string* error);
  // The records as a data file (model, positions, image) that the program
  // opens; `names` gives the User1 texts of its comment lines.
  bool SaveDataFile(const std::string& path, std::string* error, const CommentNames& names = {}) const;

  void Write(int address, const std::vector<std::uint8_t>& bytes);  // plain, no flash rule
  std::vector<std::uint8_t> Read(int address, int count) const;
  const std::vector<std::uint8_t>& Memory() const { return memory_; }
  // The record memory as upper-case hex digits.
  std::string RecordImage() const;
  void SetLastRecord(const std::array<std::uint8_t, 16>& record);

  void AddFault(const Fault& fault) { faults_.push_back(fault); }
  void ClearFaults() { faults_.clear(); }
  const std::vector<Fault>& Faults() const { return faults_; }
  bool silent = false;
  std::string floodText = "0123456789ABCDEF";  // what a flood sends in turn

  int FrameCount() const { return frameCount_; }
  int NextFrame() { return ++frameCount_; }
  const Fault* FindFault(FaultKind kind, int frame, char type) const;

  // Logs, bounded so that a long run does not grow without end.
  void LogFrame(const FrameEntry& entry);
  void LogInput(const InputChunk& chunk);
  void LogText(double time, const std::string& text);
  const std::deque<FrameEntry>& Frames() const { return frames_; }
  const std::deque<InputChunk>& Input() const { return input_; }
  const std::deque<std::string>& Lines() const { return lines_; }
  void ClearLogs();
  std::function<void(const std::string&)> sink;  // every log line, as written

  // Applied commands.
  void Erase(int address);
  void WriteData(int address, const std::vector<std::uint8_t>& bytes);

 private:
  Layout layout_;
  std::vector<std::uint8_t> memory_;
  std::vector<Fault> faults_;
  int frameCount_ = 0;
  std::deque<FrameEntry> frames_;
  std::deque<InputChunk> input_;
  std::deque<std::string> lines_;
};

// What one link of the receiver does with the bytes it receives. Every byte
// is echoed (AAh excepted, which resets the link's parser); a frame from ':'
// to its checksum (and CR LF for reads) is checked and answered.
class Protocol {
 public:
  Protocol(Device& device, int channel, std::string name);

  void Input(std::uint8_t byte, double now, OutQueue& out);
  // Ends a frame that stopped arriving; returns when that is due (or < 0).
  void Tick(double now);
  double Deadline() const;
  bool Idle() const { return state_ == State::Idle; }
  // The flood this link sends, while the fault that started it stands.
  const Fault* Flood() const;
  // True while the answer to a read may still be queued; a new byte cuts it.
  bool streaming = false;

  static constexpr double kFrameTimeout = 1.0;

 private:
  enum class State { Idle, Frame, AwaitCr, AwaitLf };

  void BeginFrame(double now, OutQueue& out);
  void Echo(std::uint8_t byte, OutQueue& out);
  void Emit(std::uint8_t byte, OutQueue& out);
  void HexComplete(OutQueue& out);
  void ReadComplete(OutQueue& out);
  void Reject(const std::string& verdict, OutQueue& out);
  void Finish();
  void Answer(const std::string& reply, OutQueue& out);
  std::string DataLines(int first, int last);
  void NoteFault(FaultKind kind);
  bool Suppressed() const { return ignored_ || device_.silent || Flood(); }

  Device& device_;
  int channel_;
  std::string name_;
  State state_ = State::Idle;
  FrameEntry entry_;
  std::size_t expected_ = 0;
  double lastByte_ = 0;
  bool ignored_ = false;
  bool good_ = false;
  int status_ = -1;     // status character replacing the usual answer, -1 none
  int floodFrame_ = 0;  // the frame whose fault started the flood, 0 none
  int readFirst_ = 0, readLast_ = 0;
  std::optional<Fault> echoFault_;
  std::optional<Fault> noticeFault_;
};

}  // namespace kvx::rxsim
