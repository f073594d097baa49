/*
 * Simulates a receiver reached over a pseudo-terminal and over loopback TCP. All state is guarded
 * by mutex_: public methods lock it to change the Device or copy its logs, then Wake the loop
 * thread through an eventfd. Loop waits on the wake fd, the listening socket and each Channel, and
 * queues incoming bytes stamped with the time a paced line would deliver them. Process then feeds
 * due bytes to the channel's Protocol, sends answers at the baud rate, pours flood text and sends
 * R notices. The first link starts the thread, and Stop joins it and closes every descriptor.
 */
#include "RxSim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>

namespace kvx {

using namespace rxsim;

// One link, owned by channels_ and used only under mutex_. The poll list refers to links by id,
// because channels_ can grow while Loop waits unlocked.
struct RxSim::Channel {
  Channel(Device& device, int id_, bool pty_, int fd_, std::string name_)
      : id(id_), pty(pty_), fd(fd_), name(std::move(name_)), proto(device, id_, name) {}
  int id;
  bool pty;
  int fd;
  std::string name;
  Protocol proto;
  // Bytes waiting to be sent. A negative entry is an action for Act rather than a byte, and Flush
  // runs it in its place in the queue.
  OutQueue out;
  std::deque<std::pair<double, std::uint8_t>> in;  // bytes with the time they have arrived
  double inFree = 0;                               // the paced line in each direction is busy until then
  double outFree = 0;
  // R notices owed to this link. Receive adds to it and Process pays it once the link is quiet.
  int notices = 0;
  std::size_t floodAt = 0;  // the next byte of the flood's text
  double floodNext = 0;     // when a slow flood's next byte is due
  // Set when the descriptor would not take more. The loop then polls for POLLOUT, and Flush and
  // Pour hold back until that arrives.
  bool wantWrite = false;
  // Set only for TCP links. Loop closes and removes dead links at the end of its pass.
  bool dead = false;
};

namespace {

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

RxSim::RxSim() : start_(std::chrono::steady_clock::now()) {}

RxSim::~RxSim() { Stop(); }

// Seconds since construction. Every due time, deadline and line-free time is on this clock.
double RxSim::Now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

// Adding to the eventfd ends the loop's ppoll, so it recomputes its next deadline at once. Before
// the thread exists, wakeFd_ is negative and nothing happens.
void RxSim::Wake() const {
  if (wakeFd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = write(wakeFd_, &one, sizeof one);
  }
}

// --- memory ----------------------------------------------------------------

void RxSim::SetLayout(const Layout& layout) {
  std::lock_guard l(mutex_);
  device_.SetLayout(layout);
}

RxSim::Layout RxSim::GetLayout() const {
  std::lock_guard l(mutex_);
  return device_.GetLayout();
}

// error is assigned on success too, with whatever the device left in e.
bool RxSim::LoadDataFile(const std::string& path, std::string* error) {
  std::string e;
  std::lock_guard l(mutex_);
  const bool ok = device_.LoadDataFile(path, &e);
  if (error) *error = e;
  return ok;
}

bool RxSim::LoadDescription(const std::string& path, std::string* error) {
  std::string e;
  std::lock_guard l(mutex_);
  const bool ok = device_.LoadDescription(path, &e);
  if (error) *error = e;
  return ok;
}

bool RxSim::LoadDescriptionText(const std::string& text, std::string* error) {
  std::string e;
  std::lock_guard l(mutex_);
  const bool ok = device_.LoadDescriptionText(text, &e);
  if (error) *error = e;
  return ok;
}

bool RxSim::SaveDataFile(const std::string& path, std::string* error) const {
  std::string e;
  std::lock_guard l(mutex_);
  // The comment-name callback set by SetCommentNames goes along with the save.
  const bool ok = device_.SaveDataFile(path, &e, commentNames_);
  if (error) *error = e;
  return ok;
}

void RxSim::SetCommentNames(rxsim::CommentNames names) {
  std::lock_guard l(mutex_);
  commentNames_ = std::move(names);
}

void RxSim::SetRecordSize(int bytes) {
  std::lock_guard l(mutex_);
  device_.SetRecordSize(bytes);
}

void RxSim::WriteMemory(int address, const std::vector<std::uint8_t>& bytes) {
  std::lock_guard l(mutex_);
  device_.Write(address, bytes);
}

std::vector<std::uint8_t> RxSim::ReadMemory(int address, int count) const {
  std::lock_guard l(mutex_);
  return device_.Read(address, count);
}

std::string RxSim::RecordImage() const {
  std::lock_guard l(mutex_);
  return device_.RecordImage();
}

// --- behaviour ---------------------------------------------------------------

void RxSim::AddFault(const Fault& fault) {
  std::lock_guard l(mutex_);
  device_.AddFault(fault);
}

// Silence is lifted here as well, because fault actions in Act set device_.silent.
void RxSim::ClearFaults() {
  std::lock_guard l(mutex_);
  device_.ClearFaults();
  device_.silent = false;
}

int RxSim::FrameCount() const {
  std::lock_guard l(mutex_);
  return device_.FrameCount();
}

void RxSim::SetSilent(bool silent) {
  std::lock_guard l(mutex_);
  device_.silent = silent;
  device_.LogText(Now(), silent ? "silent" : "answering again");
}

void RxSim::SetFloodText(const std::string& text) {
  std::lock_guard l(mutex_);
  device_.floodText = text;
}

bool RxSim::Silent() const {
  std::lock_guard l(mutex_);
  return device_.silent;
}

void RxSim::SetBaud(int baud) {
  std::lock_guard l(mutex_);
  // A negative rate clamps to 0, which the loop treats as unpaced: the byte time is 0 and bytes
  // are due as soon as they arrive.
  baud_ = std::max(baud, 0);
  Wake();
}

bool RxSim::Receive(int button, const std::string& txCode, bool lowBattery, int position) {
  std::array<std::uint8_t, 16> record{};
  // An unusable argument returns false before the device or any link is touched.
  if (!MakeLastRecord(button, txCode, lowBattery, position, &record)) return false;
  Receive(record);
  return true;
}

void RxSim::Receive(const std::array<std::uint8_t, 16>& record) {
  std::lock_guard l(mutex_);
  device_.SetLastRecord(record);
  std::string hex;
  for (auto b : record) hex += Hex(b, 2);
  device_.LogText(Now(), "reception " + hex + (channels_.empty() ? " (no link for the R notice)" : ""));
  // Each link owes one more notice. Process sends it once that link has nothing else pending.
  for (auto& ch : channels_) ++ch->notices;
  Wake();
}

// --- logs ----------------------------------------------------------------------

std::vector<RxSim::FrameEntry> RxSim::Frames() const {
  std::lock_guard l(mutex_);
  return {device_.Frames().begin(), device_.Frames().end()};
}

std::vector<RxSim::InputChunk> RxSim::InputChunks() const {
  std::lock_guard l(mutex_);
  return {device_.Input().begin(), device_.Input().end()};
}

std::vector<std::string> RxSim::LogLines() const {
  std::lock_guard l(mutex_);
  return {device_.Lines().begin(), device_.Lines().end()};
}

void RxSim::ClearLog() {
  std::lock_guard l(mutex_);
  device_.ClearLogs();
}

void RxSim::SetLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard l(mutex_);
  device_.sink = std::move(sink);
}

// Loop notifies changed_ after every Process pass, so the predicate is rechecked then. The result
// is false on timeout.
bool RxSim::WaitForFrames(std::size_t count, int timeoutMs) const {
  std::unique_lock l(mutex_);
  return changed_.wait_for(l, std::chrono::milliseconds(timeoutMs),
                           [&] { return device_.Frames().size() >= count; });
}

// Input counts as handled once ptyBytes_ has reached bytes and every link's input queue has been
// drained. Stop ends the wait early, but the result still reports handled().
bool RxSim::WaitForPtyInput(std::uint64_t bytes, int timeoutMs) const {
  std::unique_lock l(mutex_);
  const auto handled = [&] {
    return ptyBytes_ >= bytes &&
           std::all_of(channels_.begin(), channels_.end(), [](const auto& ch) { return ch->in.empty(); });
  };
  changed_.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return stop_ || handled(); });
  return handled();
}

// --- links ---------------------------------------------------------------------

bool RxSim::EnsureThread(std::string* error) {
  if (thread_.joinable()) return true;
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) {
    if (error) *error = Errno("eventfd");
    return false;
  }
  stop_ = false;
  thread_ = std::thread([this] { Loop(); });
  return true;
}

bool RxSim::StartPty(std::string* error) {
  std::lock_guard l(mutex_);
  // A second call keeps the existing terminal and reports success.
  if (!ptyPath_.empty()) return true;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) {
    if (error) *error = Errno("posix_openpt");
    return false;
  }
  char name[256] = {};
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    if (error) *error = Errno("pseudo-terminal");
    close(master);
    return false;
  }
  // Non-blocking, so ReadFrom and Flush return on EAGAIN instead of stalling the loop under the
  // lock.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  SetNonBlocking(master);
  // Holding the slave open keeps the master from hanging up between the
  // program's opens of the port, and keeps its raw settings.
  const int slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios t{};
  if (slave < 0 || tcgetattr(slave, &t) != 0) {
    if (error) *error = Errno(name);
    if (slave >= 0) close(slave);
    close(master);
    return false;
  }
  cfmakeraw(&t);
  cfsetspeed(&t, B19200);
  tcsetattr(slave, TCSANOW, &t);
  if (!EnsureThread(error)) {
    close(slave);
    close(master);
    return false;
  }
  ptySlave_ = slave;
  ptyPath_ = name;
  // The channel talks through the master, and the program opens ptyPath_ as its serial port.
  channels_.push_back(std::make_unique<Channel>(device_, nextId_++, true, master, "pty"));
  device_.LogText(Now(), "pty " + ptyPath_);
  Wake();
  return true;
}

std::string RxSim::PtyPath() const {
  std::lock_guard l(mutex_);
  return ptyPath_;
}

bool RxSim::StartTcp(int port, std::string* error) {
  std::lock_guard l(mutex_);
  // Only one listener exists; a later call keeps it whatever port it names.
  if (listenFd_ >= 0) return true;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = Errno("socket");
    return false;
  }
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // Port 0 lets the system choose. getsockname writes the port actually bound back into a, which
  // TcpPort then reports.
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (error) *error = Errno("TCP 127.0.0.1:" + std::to_string(port));
    close(fd);
    return false;
  }
  if (!EnsureThread(error)) {
    close(fd);
    return false;
  }
  listenFd_ = fd;
  tcpPort_ = ntohs(a.sin_port);
  device_.LogText(Now(), "TCP 127.0.0.1:" + std::to_string(tcpPort_));
  Wake();
  return true;
}

int RxSim::TcpPort() const {
  std::lock_guard l(mutex_);
  return tcpPort_;
}

int RxSim::TcpClients() const {
  std::lock_guard l(mutex_);
  return static_cast<int>(
      std::count_if(channels_.begin(), channels_.end(), [](const auto& c) { return !c->pty; }));
}

// stop_ is set and the loop woken under the lock. changed_ is notified so waiters in WaitFor
// methods return. Joining happens outside the lock, because Loop needs the lock to see stop_. A
// second call finds the thread gone and every descriptor at -1.
void RxSim::Stop() {
  {
    std::lock_guard l(mutex_);
    stop_ = true;
    Wake();
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  std::lock_guard l(mutex_);
  for (auto& ch : channels_) close(ch->fd);
  channels_.clear();
  for (int* fd : {&listenFd_, &ptySlave_, &wakeFd_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  ptyPath_.clear();
  tcpPort_ = 0;
}

// --- the loop ------------------------------------------------------------------

void RxSim::Loop() {
  // A paced byte is due at an exact time: no timer slack on its waits.
  prctl(PR_SET_TIMERSLACK, 1UL);
  // The lock is held for the whole pass and released only around ppoll.
  std::unique_lock lock(mutex_);
  std::vector<pollfd> fds;
  std::vector<int> ids;
  while (!stop_) {
    double now = Now();
    Process(now);
    changed_.notify_all();

    // next is the earliest absolute time at which something is due: a queued input byte, a
    // protocol deadline, the next paced output byte or a slow flood's next byte. Links waiting for
    // POLLOUT are left out, since the poll itself wakes for them.
    double next = std::numeric_limits<double>::infinity();
    // For example, 9600 baud gives a byte time of 10/9600, about 1.04 ms.
    const double byteTime = baud_ > 0 ? 10.0 / baud_ : 0;
    fds.clear();
    ids.clear();
    // The wake fd takes id 0 and the listener -1, so dispatch can tell them from channel ids.
    fds.push_back({wakeFd_, POLLIN, 0});
    ids.push_back(0);
    if (listenFd_ >= 0) {
      fds.push_back({listenFd_, POLLIN, 0});
      ids.push_back(-1);
    }
    for (auto& ch : channels_) {
      if (!ch->in.empty()) next = std::min(next, ch->in.front().first);
      if (const double d = ch->proto.Deadline(); d >= 0) next = std::min(next, d);
      if (!ch->out.empty() && !ch->wantWrite) next = std::min(next, ch->outFree + byteTime);
      if (const Fault* f = ch->proto.Flood(); f && f->param > 0 && !ch->wantWrite)
        next = std::min(next, ch->floodNext);
      fds.push_back({ch->fd, static_cast<short>(POLLIN | (ch->wantWrite ? POLLOUT : 0)), 0});
      ids.push_back(ch->id);
    }
    timespec ts{};
    timespec* timeout = nullptr;
    if (next != std::numeric_limits<double>::infinity()) {
      // The deadline is absolute: the wait is taken from the clock just
      // before it starts, rounded up so that it never ends early.
      const double wait = std::max(next - Now(), 0.0);
      // For example, a wait of 0.0025 s becomes 0 s and 2,500,000 ns. The clamp keeps rounding
      // from producing a full second in tv_nsec.
      ts.tv_sec = static_cast<time_t>(wait);
      ts.tv_nsec =
          std::min(static_cast<long>(std::ceil((wait - static_cast<double>(ts.tv_sec)) * 1e9)), 999'999'999L);
      timeout = &ts;
    }
    // While unlocked, the public methods can run, and their Wake ends the wait.
    lock.unlock();
    const int n = ppoll(fds.data(), fds.size(), timeout, nullptr);
    lock.lock();
    // On timeout or error, the next pass's Process handles whatever has become due.
    if (n <= 0) continue;
    now = Now();
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      if (ids[i] == 0) {
        std::uint64_t v;
        // Reading resets the eventfd counter, so it stops reporting readable.
        [[maybe_unused]] auto r = read(wakeFd_, &v, sizeof v);
      } else if (ids[i] == -1) {
        Accept(now);
      } else {
        for (auto& ch : channels_) {
          if (ch->id != ids[i]) continue;
          if (fds[i].revents & POLLOUT) ch->wantWrite = false;
          // Hangups and errors are read too, so ReadFrom sees end of file and can mark a TCP link
          // dead.
          if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) ReadFrom(*ch, now);
        }
      }
    }
    // Dead links are closed only after dispatch, so no descriptor in this pass's fds is closed
    // while still in use.
    for (auto& ch : channels_) {
      if (!ch->dead) continue;
      close(ch->fd);
      device_.LogText(now, ch->name + " closed");
    }
    std::erase_if(channels_, [](const auto& ch) { return ch->dead; });
  }
}

void RxSim::Accept(double now) {
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  // A failed accept is ignored; the listener stays in the poll set for the next try.
  const int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  const int on = 1;
  // Nagle's delay is turned off, so each small answer goes out at once.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  const std::string name = "tcp" + std::to_string(++tcpCount_);
  channels_.push_back(std::make_unique<Channel>(device_, nextId_++, false, fd, name));
  device_.LogText(now, name + " connected from port " + std::to_string(ntohs(peer.sin_port)));
}

// Reads until the descriptor has nothing more. With pacing, each byte is due one byte time after
// the later of inFree and now: at 1 ms per byte, three bytes read at t=5 s on an idle line are due
// at 5.001, 5.002 and 5.003. inFree carries over, so a later burst queues behind them.
void RxSim::ReadFrom(Channel& ch, double now) {
  const double byteTime = baud_ > 0 ? 10.0 / baud_ : 0;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(ch.fd, buf, sizeof buf);
    if (n > 0) {
      device_.LogInput({ch.id, now, std::string(buf, static_cast<std::size_t>(n))});
      if (ch.pty) ptyBytes_ += static_cast<std::uint64_t>(n);
      for (ssize_t i = 0; i < n; ++i) {
        double due = now;
        if (byteTime > 0) {
          due = std::max(ch.inFree, now) + byteTime;
          ch.inFree = due;
        }
        ch.in.emplace_back(due, static_cast<std::uint8_t>(buf[i]));
      }
      continue;
    }
    // EINTR ends this read too; the next poll reports the descriptor again if data remains.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // End of file or a read error closes only TCP links. A pty link stays open.
    if (!ch.pty) {
      ch.dead = true;  // closed by the peer, or broken
    }
    return;
  }
}

void RxSim::Process(double now) {
  for (auto& chp : channels_) {
    Channel& ch = *chp;
    if (ch.dead) continue;
    // Bytes go to the protocol in arrival order and carry their due time, not the time this pass
    // runs.
    while (!ch.in.empty() && ch.in.front().first <= now) {
      const auto [due, byte] = ch.in.front();
      ch.in.pop_front();
      // An idle line takes the answer to a byte from the moment the byte
      // arrived, however late this loop got to it.
      if (ch.out.empty()) ch.outFree = std::max(ch.outFree, due);
      ch.proto.Input(byte, due, ch.out);
    }
    // Lets the protocol act on time passing, such as a deadline it reported through Deadline.
    ch.proto.Tick(now);
    Flush(ch, now);
    if (const Fault* flood = ch.proto.Flood()) Pour(ch, *flood, now);
    // Notices wait until the link has nothing else to say.
    if (ch.notices > 0 && ch.proto.Idle() && ch.out.empty() && ch.in.empty() && !ch.dead) {
      if (!device_.silent) {
        for (int i = 0; i < ch.notices; ++i) ch.out.push_back('R');
        device_.LogText(now, ch.name + ": notice R");
        ch.outFree = std::max(ch.outFree, now);
        Flush(ch, now);
      }
      // Owed notices are cleared even while the device is silent, so they are dropped, not kept
      // for later.
      ch.notices = 0;
    }
  }
}

// Runs a negative queue entry. Any bytes still queued after it are discarded. A drop on a TCP link
// shuts the socket and marks it dead; every other case silences the device, which all links share.
void RxSim::Act(Channel& ch, int action, double now) {
  ch.out.clear();
  if (action == kActionDrop && !ch.pty) {
    device_.LogText(now, ch.name + ": connection dropped (fault)");
    shutdown(ch.fd, SHUT_RDWR);
    ch.dead = true;
    return;
  }
  device_.silent = true;
  device_.LogText(now, ch.name + (action == kActionDrop ? ": a serial line cannot hang up; silent (fault)"
                                                        : ": silent (fault)"));
}

void RxSim::Pour(Channel& ch, const Fault& flood, double now) {
  const std::string& text = device_.floodText;
  // Flood text goes out only when the link has no answer queued and is not waiting for POLLOUT.
  if (!ch.out.empty() || ch.wantWrite || ch.dead || text.empty()) return;
  char buf[4096];
  std::size_t count = sizeof buf;
  // A positive param sends one byte every param milliseconds; otherwise a full buffer is tried at
  // once.
  if (flood.param > 0) {
    if (now < ch.floodNext) return;
    count = 1;
    ch.floodNext = now + flood.param / 1000.0;
  }
  // The text repeats from floodAt. For example, with "abc", floodAt 2 and count 4, the bytes are
  // "cabc".
  for (std::size_t i = 0; i < count; ++i) buf[i] = text[(ch.floodAt + i) % text.size()];
  const ssize_t n = ch.pty ? write(ch.fd, buf, count) : send(ch.fd, buf, count, MSG_NOSIGNAL);
  // Only the bytes actually taken advance the position, so a short write resumes where it stopped.
  if (n > 0) ch.floodAt = (ch.floodAt + static_cast<std::size_t>(n)) % text.size();
  if (n < 0 && errno != EAGAIN && errno != EINTR) {
    if (!ch.pty) ch.dead = true;
    return;
  }
  // Unpaced, it goes on as soon as the link takes more.
  if (flood.param <= 0) ch.wantWrite = true;
}

// Sends queued bytes no faster than the line allows, stopping at each action so it runs only after
// the bytes before it.
void RxSim::Flush(Channel& ch, double now) {
  const double byteTime = baud_ > 0 ? 10.0 / baud_ : 0;
  while (!ch.out.empty() && !ch.wantWrite && !ch.dead) {
    if (ch.out.front() < 0) {
      const int action = ch.out.front();
      ch.out.pop_front();
      Act(ch, action, now);
      continue;
    }
    std::size_t allowed = ch.out.size();
    if (byteTime > 0) {
      // Counts the whole byte times since the line was last free; the 1e-9 absorbs floating error.
      // For example, at 1 ms per byte, outFree 10.000 s and now 10.0035 s allow 3 bytes. Under one
      // byte returns, and Loop's deadline of outFree plus a byte time brings the next pass.
      const double due = std::floor((now - ch.outFree) / byteTime + 1e-9);
      if (due < 1) return;
      allowed = static_cast<std::size_t>(std::min<double>(due, static_cast<double>(allowed)));
    }
    char buf[4096];
    std::size_t k = 0;
    while (k < allowed && k < sizeof buf && ch.out[k] >= 0) {
      buf[k] = static_cast<char>(ch.out[k]);
      ++k;
    }
    const ssize_t n = ch.pty ? write(ch.fd, buf, k) : send(ch.fd, buf, k, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) {
        ch.wantWrite = true;
      } else if (!ch.pty) {
        ch.dead = true;
      } else {
        // A pty write error discards the queued answer instead of closing the link.
        ch.out.clear();
      }
      return;
    }
    ch.out.erase(ch.out.begin(), ch.out.begin() + n);
    // The line stays busy for the bytes actually sent, measured from where it was last free.
    if (byteTime > 0) ch.outFree += static_cast<double>(n) * byteTime;
    // A short write means the descriptor is full: wait for POLLOUT before sending the rest.
    if (static_cast<std::size_t>(n) < k) {
      ch.wantWrite = true;
      return;
    }
  }
}

}  // namespace kvx
