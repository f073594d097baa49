#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RxSimEngine.h"

namespace kvx {

// A receiver on a pseudo-terminal and on TCP 127.0.0.1, served by a poll
// loop on its own thread. Every method is thread-safe and may be called
// before, while or after it serves; memory, faults and logs survive Stop.
class RxSim {
 public:
  using Layout = rxsim::Layout;
  using Fault = rxsim::Fault;
  using FaultKind = rxsim::FaultKind;
  using FrameEntry = rxsim::FrameEntry;
  using InputChunk = rxsim::InputChunk;

  RxSim();
  ~RxSim();
  RxSim(const RxSim&) = delete;
  RxSim& operator=(const RxSim&) = delete;

  // Memory. SetLayout and the loaders put the whole memory back to its
  // power-up state first: erased (FFh), information block at 0F00h, name,
  // password and last-received record areas 00h with the name and password.
  void SetLayout(const Layout& layout);
  Layout GetLayout() const;
  bool LoadDataFile(const std::string& path, std::string* error = nullptr);
  bool LoadDescription(const std::string& path, std::string* error = nullptr);
  bool LoadDescriptionText(const std::string& text, std::string* error = nullptr);
  bool SaveDataFile(const std::string& path, std::string* error = nullptr) const;
  // What gives the saved comment lines their User1 texts.
  void SetCommentNames(rxsim::CommentNames names);
  void SetRecordSize(int bytes);
  void WriteMemory(int address, const std::vector<std::uint8_t>& bytes);
  std::vector<std::uint8_t> ReadMemory(int address, int count) const;
  std::string RecordImage() const;  // memory start to end as hex digits

  // Links. The pseudo-terminal starts in raw mode; its slave path is what a
  // serial port is opened on. Port 0 takes a free port.
  bool StartPty(std::string* error = nullptr);
  std::string PtyPath() const;
  bool StartTcp(int port = 0, std::string* error = nullptr);
  int TcpPort() const;
  int TcpClients() const;
  void Stop();

  // Behaviour.
  void AddFault(const Fault& fault);
  void ClearFaults();      // also ends a silence
  int FrameCount() const;  // frames begun so far; the next one is FrameCount() + 1
  void SetSilent(bool silent);
  // What a flood sends over and over (by default the hex digits 0 to F).
  void SetFloodText(const std::string& text);
  bool Silent() const;
  void SetBaud(int baud);  // 0: no pacing
  // A reception: writes the last-received record and sends 'R' on every
  // link as soon as that link has nothing else to say.
  bool Receive(int button, const std::string& txCode, bool lowBattery, int position);
  void Receive(const std::array<std::uint8_t, 16>& record);

  // Logs.
  std::vector<FrameEntry> Frames() const;
  std::vector<InputChunk> InputChunks() const;
  std::vector<std::string> LogLines() const;
  void ClearLog();
  void SetLogSink(std::function<void(const std::string&)> sink);
  // Waits until `count` frames have been logged in all.
  bool WaitForFrames(std::size_t count, int timeoutMs) const;
  // Waits until `bytes` bytes have come over the pseudo-terminal in all and
  // every byte that came has been handled; false when the time ran out or
  // the simulator has stopped.
  bool WaitForPtyInput(std::uint64_t bytes, int timeoutMs) const;

 private:
  struct Channel;

  bool EnsureThread(std::string* error);
  void Loop();
  void Process(double now);
  void Flush(Channel& ch, double now);
  // The next piece of a flood, when the link has nothing else to send.
  void Pour(Channel& ch, const Fault& flood, double now);
  void Act(Channel& ch, int action, double now);
  void ReadFrom(Channel& ch, double now);
  void Accept(double now);
  double Now() const;
  void Wake() const;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  rxsim::Device device_;
  rxsim::CommentNames commentNames_;
  std::vector<std::unique_ptr<Channel>> channels_;
  std::thread thread_;
  bool stop_ = false;
  int baud_ = 0;
  int wakeFd_ = -1;
  int listenFd_ = -1;
  int tcpPort_ = 0;
  int ptySlave_ = -1;
  std::string ptyPath_;
  int nextId_ = 1;
  std::uint64_t ptyBytes_ = 0;
  int tcpCount_ = 0;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace kvx
