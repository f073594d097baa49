/*
 * Simulates a receiver's memory and its serial command protocol. Device owns the memory image, the
 * layout read from it, the list of injected faults and the capped logs. One Protocol per link
 * turns incoming bytes into frames, which are a colon, a count byte, a four-digit address, a type
 * byte, the data and a checksum byte, all as upper-case hex digits. It echoes each byte into an
 * OutQueue, checks and applies the finished frame to the Device, and queues the answer. Fault
 * lookups use the frame number that Device hands out across all links, together with the frame's
 * type digit. The loaders parse their text first and then rebuild the memory through SetLayout, so
 * that a load starts from the power-up state.
 */
#include "RxSimEngine.h"

#include <QFile>

#include "platform/FileWriter.h"
#include "platform/StrUtils.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace kvx::rxsim {
namespace {

// Each log keeps at most this many entries. A push beyond the cap drops the oldest entry, so long
// runs keep only their most recent history.
constexpr std::size_t kMaxFrames = 100000;
constexpr std::size_t kMaxChunks = 100000;
constexpr std::size_t kMaxLines = 100000;

// The value of n hex digits at pos, or -1.
long HexAt(const std::string& s, std::size_t pos, std::size_t n) {
  // More digits than a long holds are no value either.
  if (pos + n > s.size() || n == 0 || n > 2 * sizeof(long) - 1) return -1;
  // Digits are accumulated most significant first. For example, "1A" gives 1*16+10 = 26.
  long v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const int d = HexDigitValue(static_cast<unsigned char>(s[pos + i]));
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// An odd length is refused. On a bad pair the function returns false, leaving in *bytes the bytes
// parsed before it. An empty string succeeds with no bytes, so callers that need data must check
// for that themselves.
bool ParseHexBytes(const std::string& hex, std::vector<std::uint8_t>* bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes->clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const long v = HexAt(hex, i, 2);
    if (v < 0) return false;
    bytes->push_back(static_cast<std::uint8_t>(v));
  }
  return true;
}

// An address: hex, with an optional 0x prefix or h suffix.
bool ParseAddress(std::string v, int* out) {
  // "0x1F00", "1F00h" and "1F00" all give 1F00h. At most four digits are accepted, so the result
  // never exceeds FFFFh. A string that is empty after stripping fails, because HexAt refuses n ==
  // 0.
  if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) v = v.substr(2);
  if (!v.empty() && (v.back() == 'h' || v.back() == 'H')) v.pop_back();
  if (v.size() > 4) return false;
  const long a = HexAt(v, 0, v.size());
  if (a < 0) return false;
  *out = static_cast<int>(a);
  return true;
}

// Accepts one optional sign. Any magnitude above INT_MAX is refused, so the most negative int is
// refused as well.
bool ParseDecimal(const std::string& v, int* out) {
  if (v.empty()) return false;
  std::size_t i = (v[0] == '-' || v[0] == '+') ? 1 : 0;
  if (i == v.size()) return false;
  long n = 0;
  for (; i < v.size(); ++i) {
    if (v[i] < '0' || v[i] > '9') return false;
    n = n * 10 + (v[i] - '0');
    if (n > INT_MAX) return false;
  }
  *out = static_cast<int>(v[0] == '-' ? -n : n);
  return true;
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// CR, LF and CR LF each end a line, and empty lines between terminators are kept. A trailing
// terminator adds no empty last line; only a non-empty unterminated tail becomes a line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

// Opened in binary mode so that CR characters reach SplitLines unchanged.
bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  *text = ss.str();
  return !f.bad();
}

// Makes control and non-ASCII bytes visible in log lines. For example, byte 02h becomes "<02>".
std::string Printable(const std::string& s) {
  std::string r;
  for (unsigned char c : s) {
    if (c == '\r')
      r += "<CR>";
    else if (c == '\n')
      r += "<LF>";
    else if (c < 0x20 || c >= 0x7F)
      r += "<" + Hex(c, 2) + ">";
    else
      r += static_cast<char>(c);
  }
  return r;
}

// Seconds since start with millisecond resolution, right-aligned in nine columns.
std::string Stamp(double t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "[%9.3f] ", t);
  return buf;
}

}  // namespace

// Fills the digits from the right and keeps only the lowest digits*4 bits. For example,
// Hex(0x1234, 2) is "34".
std::string Hex(std::uint32_t value, int digits) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string s(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) s[static_cast<std::size_t>(i)] = kDigits[value & 15];
  return s;
}

// Skips line[0], which is the colon, and sums the following digit pairs. A non-digit counts as 0,
// and a lone final digit counts as a high nibble. The result makes the total zero modulo 256,
// which is what HexComplete checks. For example, pairs 03 and 00 sum to 3, which gives "FD".
std::string Checksum(const std::string& line) {
  unsigned sum = 0;
  for (std::size_t i = 1; i < line.size(); i += 2) {
    const int hi = HexDigitValue(static_cast<unsigned char>(line[i]));
    const int lo = i + 1 < line.size() ? HexDigitValue(static_cast<unsigned char>(line[i + 1])) : 0;
    sum += static_cast<unsigned>(std::max(hi, 0) * 16 + std::max(lo, 0));
  }
  return Hex((256 - (sum & 0xFF)) & 0xFF, 2);
}

// Builds 16 bytes from 22 hex digits padded to 32: button (1 digit), txCode (7), eight zero
// digits, battery (2) and position (4). For example, button 3, code "ABCDEF1", low battery and
// position 5 give 3A BC DE F1 00 00 00 00 01 00 05 followed by five 00h bytes. A position of -1 is
// stored as FFFF, which is why FFFEh is the highest real position.
bool MakeLastRecord(int button, const std::string& txCode, bool lowBattery, int position,
                    std::array<std::uint8_t, 16>* record) {
  if (button < 0 || button > 15 || txCode.size() != 7 || position < -1 || position > 0xFFFE) return false;
  for (char c : txCode)
    if (!IsUpperHexDigit(static_cast<unsigned char>(c))) return false;
  std::string hex = Hex(static_cast<std::uint32_t>(button), 1) + txCode + "00000000" +
                    (lowBattery ? "01" : "00") +
                    (position < 0 ? std::string("FFFF") : Hex(static_cast<std::uint32_t>(position), 4));
  hex.resize(32, '0');
  for (std::size_t i = 0; i < 16; ++i) (*record)[i] = static_cast<std::uint8_t>(HexAt(hex, 2 * i, 2));
  return true;
}

// These are the exact names that ParseFault accepts.
std::string FaultName(FaultKind kind) {
  switch (kind) {
    case FaultKind::EchoDigit: return "echo";
    case FaultKind::Status: return "status";
    case FaultKind::IgnoreFrame: return "ignore";
    case FaultKind::GoSilent: return "silent";
    case FaultKind::Drop: return "drop";
    case FaultKind::NoticeInEcho: return "notice";
    case FaultKind::BreakLine: return "break";
    case FaultKind::ChangeData: return "change";
    case FaultKind::GarbleData: return "garble";
    case FaultKind::CutReply: return "cut";
    case FaultKind::WakeupReply: return "wakeup";
    case FaultKind::Flood: return "flood";
  }
  return "?";
}

// The syntax is name[@first[-last]][/digit][=param]. For example, "cut@3-5/7=2" cuts answers to
// two bytes in frames 3 to 5 whose type digit is '7'.
bool ParseFault(const std::string& text, Fault* fault, std::string* error) {
  static const FaultKind kKinds[] = {FaultKind::EchoDigit, FaultKind::Status,      FaultKind::IgnoreFrame,
                                     FaultKind::GoSilent,  FaultKind::Drop,        FaultKind::NoticeInEcho,
                                     FaultKind::BreakLine, FaultKind::ChangeData,  FaultKind::GarbleData,
                                     FaultKind::CutReply,  FaultKind::WakeupReply, FaultKind::Flood};
  Fault f;
  std::string rest = text;
  std::string param;
  // The text is split at the first '=' before looking for '/' and '@', so everything after the '='
  // belongs to the parameter.
  if (const auto eq = rest.find('='); eq != std::string::npos) {
    param = rest.substr(eq + 1);
    rest = rest.substr(0, eq);
  }
  std::string type;
  if (const auto slash = rest.find('/'); slash != std::string::npos) {
    type = rest.substr(slash + 1);
    rest = rest.substr(0, slash);
  }
  std::string frames;
  if (const auto at = rest.find('@'); at != std::string::npos) {
    frames = rest.substr(at + 1);
    rest = rest.substr(0, at);
  }
  bool known = false;
  for (FaultKind k : kKinds) {
    if (FaultName(k) == rest) {
      f.kind = k;
      known = true;
    }
  }
  if (!known) {
    *error = "unknown fault \"" + rest + "\"";
    return false;
  }
  if (!frames.empty()) {
    const auto dash = frames.find('-');
    const std::string a = frames.substr(0, dash);
    // Frame numbers start at 1, matching the numbering that BeginFrame obtains from the Device.
    if (!ParseDecimal(a, &f.firstFrame) || f.firstFrame < 1) {
      *error = "bad frame number in \"" + text + "\"";
      return false;
    }
    f.lastFrame = f.firstFrame;
    if (dash != std::string::npos) {
      const std::string b = frames.substr(dash + 1);
      f.lastFrame = kAllFrames;
      // A range with nothing after the dash, such as "@4-", runs through kAllFrames.
      if (!b.empty() && (!ParseDecimal(b, &f.lastFrame) || f.lastFrame < f.firstFrame)) {
        *error = "bad frame range in \"" + text + "\"";
        return false;
      }
    }
  }
  if (!type.empty()) {
    if (type.size() != 1 || !IsUpperHexDigit(static_cast<unsigned char>(type[0]))) {
      *error = "bad type digit in \"" + text + "\"";
      return false;
    }
    f.type = type[0];
  }
  // A decimal parameter is taken as a number. Any other single character is taken as its character
  // code. So "=5" means 5, while "=E" means 69, the code of 'E'.
  if (!param.empty() && !ParseDecimal(param, &f.param)) {
    if (param.size() != 1) {
      *error = "bad parameter in \"" + text + "\"";
      return false;
    }
    f.param = static_cast<unsigned char>(param[0]);
  }
  *fault = f;
  return true;
}

// ---------------------------------------------------------------------------

Device::Device() { SetLayout(Layout{}); }

// Restores the power-up state in a fixed order: all FFh, the event area, the name and password
// areas, then the information block last. Because the block is written last, it wins wherever an
// area overlaps it. Name and password are truncated to 16 bytes and padded with 00h.
void Device::SetLayout(const Layout& layout) {
  layout_ = layout;
  memory_.assign(kMemorySize, 0xFF);
  const int words[] = {layout.memoryStart, layout.memoryEnd, layout.eventAddress, layout.nameAddress,
                       layout.passwordAddress};
  std::vector<std::uint8_t> info(16, 0);
  // Each of the five words is stored big-endian. For example, a memory start of 1000h becomes the
  // bytes 10 00; the remaining six bytes stay 00h.
  for (int i = 0; i < 5; ++i) {
    info[2 * i] = static_cast<std::uint8_t>((words[i] >> 8) & 0xFF);
    info[2 * i + 1] = static_cast<std::uint8_t>(words[i] & 0xFF);
  }
  Write(layout.eventAddress, std::vector<std::uint8_t>(16, 0));
  for (const auto& [address, text] :
       {std::pair{layout.nameAddress, layout.model}, std::pair{layout.passwordAddress, layout.password}}) {
    std::vector<std::uint8_t> area(16, 0);
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 16), area.begin());
    Write(address, area);
  }
  Write(kInfoAddress, info);
}

// Bytes that fall outside the memory, including those at negative addresses, are skipped without
// an error.
void Device::Write(int address, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const long a = static_cast<long>(address) + static_cast<long>(i);
    if (a >= 0 && a < kMemorySize) memory_[static_cast<std::size_t>(a)] = bytes[i];
  }
}

// Any address outside the memory reads as FFh, just like erased memory.
std::vector<std::uint8_t> Device::Read(int address, int count) const {
  std::vector<std::uint8_t> r;
  for (int i = 0; i < count; ++i) {
    const long a = static_cast<long>(address) + i;
    r.push_back(a >= 0 && a < kMemorySize ? memory_[static_cast<std::size_t>(a)] : 0xFF);
  }
  return r;
}

// Two hex digits per byte from memoryStart to memoryEnd inclusive. The walk stops at the memory
// size even if memoryEnd lies beyond it.
std::string Device::RecordImage() const {
  std::string s;
  for (int a = layout_.memoryStart; a <= layout_.memoryEnd && a < kMemorySize; ++a)
    s += Hex(memory_[static_cast<std::size_t>(a)], 2);
  return s;
}

void Device::SetLastRecord(const std::array<std::uint8_t, 16>& record) {
  Write(layout_.eventAddress, std::vector<std::uint8_t>(record.begin(), record.end()));
}

// Sets eraseBlock bytes starting at address to FFh. The address is not aligned to the block size.
void Device::Erase(int address) {
  for (long a = address; a < static_cast<long>(address) + layout_.eraseBlock && a < kMemorySize; ++a)
    if (a >= 0) memory_[static_cast<std::size_t>(a)] = 0xFF;
}

// With flashWrites on, bytes inside the data range can only clear bits, so only Erase brings ones
// back. For example, a cell holding 0Fh written with F3h becomes 03h. Outside that range, and with
// flashWrites off, the byte is stored as given.
void Device::WriteData(int address, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const long a = static_cast<long>(address) + static_cast<long>(i);
    if (a < 0 || a >= kMemorySize) continue;
    auto& cell = memory_[static_cast<std::size_t>(a)];
    const bool flash = layout_.flashWrites && a >= layout_.memoryStart && a <= layout_.memoryEnd;
    cell = flash ? static_cast<std::uint8_t>(cell & bytes[i]) : bytes[i];
  }
}

// The file's first three lines are model, position count and memory image; any further lines are
// ignored. The record size is the image size divided by the count, so 320 bytes over 10 positions
// gives 32. memoryStart and the other layout fields are kept, and memoryEnd is recomputed from the
// image size.
bool Device::LoadDataFile(const std::string& path, std::string* error) {
  std::string text;
  if (!ReadFile(path, &text)) {
    *error = "cannot read " + path;
    return false;
  }
  const auto lines = SplitLines(text);
  int positions = 0;
  std::vector<std::uint8_t> image;
  if (lines.size() < 3 || lines[0].empty() || !ParseDecimal(Trim(lines[1]), &positions) || positions <= 0) {
    *error = path + ": not a data file (model, positions, image)";
    return false;
  }
  if (!ParseHexBytes(lines[2], &image) || image.empty() ||
      image.size() % static_cast<std::size_t>(positions)) {
    *error = path + ": the memory image is not " + std::to_string(positions) + " records of hex digits";
    return false;
  }
  Layout l = layout_;
  l.model = lines[0];
  l.recordSize = static_cast<int>(image.size()) / positions;
  l.memoryEnd = l.memoryStart + static_cast<int>(image.size()) - 1;
  // Refused before SetLayout, so a failed load leaves the memory unchanged.
  if (l.memoryEnd >= kMemorySize) {
    *error = path + ": the memory image does not fit below 10000h";
    return false;
  }
  // SetLayout resets the whole memory first, so the image must be written after it.
  SetLayout(l);
  Write(l.memoryStart, image);
  return true;
}

bool Device::LoadDescription(const std::string& path, std::string* error) {
  std::string text;
  if (!ReadFile(path, &text)) {
    *error = "cannot read " + path;
    return false;
  }
  if (!LoadDescriptionText(text, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

// Starts from a default Layout rather than the current one, so any key left out reverts to its
// default. Records are placed back to back from the memory start only after every line has been
// read, so the position of "start" in the text does not matter. A parse failure leaves the memory
// untouched. Records that do not fit are refused after the reset, when the earlier records are
// already written.
bool Device::LoadDescriptionText(const std::string& text, std::string* error) {
  Layout l;
  std::vector<std::pair<int, std::vector<std::uint8_t>>> writes;
  int nextRecord = -1;  // offset from the memory start, counted once the start is final
  std::vector<std::vector<std::uint8_t>> records;
  int lineNo = 0;
  for (const std::string& raw : SplitLines(text)) {
    ++lineNo;
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    // A key ends at a space, a tab or '='. Stripping a leading '=' from the value also accepts
    // "key = value".
    const auto sep = line.find_first_of(" \t=");
    const std::string key = line.substr(0, sep);
    std::string value = sep == std::string::npos ? std::string() : Trim(line.substr(sep + 1));
    if (!value.empty() && value[0] == '=') value = Trim(value.substr(1));
    auto fail = [&](const std::string& what) {
      *error = "line " + std::to_string(lineNo) + ": " + what;
      return false;
    };
    bool ok = true;
    if (key == "model")
      l.model = value;
    else if (key == "password")
      l.password = value;
    else if (key == "start")
      ok = ParseAddress(value, &l.memoryStart);
    else if (key == "end")
      ok = ParseAddress(value, &l.memoryEnd);
    else if (key == "event")
      ok = ParseAddress(value, &l.eventAddress);
    else if (key == "name-at")
      ok = ParseAddress(value, &l.nameAddress);
    else if (key == "password-at")
      ok = ParseAddress(value, &l.passwordAddress);
    else if (key == "erase-block")
      ok = ParseDecimal(value, &l.eraseBlock) && l.eraseBlock > 0;
    else if (key == "record-size")
      ok = ParseDecimal(value, &l.recordSize) && l.recordSize > 0;
    else if (key == "flash") {
      // Only the exact words "on" and "off" are accepted.
      ok = value == "on" || value == "off";
      l.flashWrites = value == "on";
    } else if (key == "record") {
      std::vector<std::uint8_t> bytes;
      ok = ParseHexBytes(value, &bytes) && !bytes.empty();
      records.push_back(bytes);
    } else if (key == "write") {
      const auto sp = value.find_first_of(" \t");
      int address = 0;
      std::vector<std::uint8_t> bytes;
      // The expected form is "write ADDRESS HEXBYTES", with whitespace between the two parts.
      ok = sp != std::string::npos && ParseAddress(value.substr(0, sp), &address) &&
           ParseHexBytes(Trim(value.substr(sp)), &bytes);
      writes.emplace_back(address, bytes);
    } else {
      return fail("unknown key \"" + key + "\"");
    }
    if (!ok) return fail("bad value for \"" + key + "\"");
  }
  if (l.memoryEnd < l.memoryStart) {
    *error = "the memory ends before it starts";
    return false;
  }
  SetLayout(l);
  nextRecord = l.memoryStart;
  for (const auto& r : records) {
    if (nextRecord + static_cast<int>(r.size()) - 1 > l.memoryEnd) {
      *error = "the records do not fit into the memory";
      return false;
    }
    Write(nextRecord, r);
    nextRecord += static_cast<int>(r.size());
  }
  // Applied after the records, so these writes override both the records and the power-up areas.
  for (const auto& [address, bytes] : writes) Write(address, bytes);
  return true;
}

// An entry is a key line equal to the model, and its pattern sits on the third line after the key.
// The size is half the pattern's length, so 64 characters give 32. If several entries match, the
// last one wins. The inner loop jumps to the "#E" line, so only the first line of each entry is
// compared with the model.
int RxDefRecordSize(const std::string& rxDefText, const std::string& model) {
  const auto lines = SplitLines(rxDefText);
  int size = 0;
  // Each entry is a key line, then lines up to "#E".
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (Trim(lines[i]) == model && i + 3 < lines.size()) {
      const std::string pattern = Trim(lines[i + 3]);
      if (pattern.size() >= 2) size = static_cast<int>(pattern.size() / 2);
    }
    while (i < lines.size() && Trim(lines[i]) != "#E") ++i;
  }
  return size;
}

// Only whole records are saved. For example, a range of 100 bytes with 32-byte records gives 3
// positions and 96 bytes. Each position then gets a comment line followed by "x0 -", and all lines
// end in CR LF.
bool Device::SaveDataFile(const std::string& path, std::string* error, const CommentNames& names) const {
  const int size = layout_.memoryEnd - layout_.memoryStart + 1;
  if (layout_.recordSize <= 0 || size < layout_.recordSize) {
    *error = "the memory holds no whole record";
    return false;
  }
  const int positions = size / layout_.recordSize;
  const std::string image =
      RecordImage().substr(0, static_cast<std::size_t>(positions * layout_.recordSize * 2));
  const std::vector<std::string> user1 =
      names ? names(layout_.model, image, positions) : std::vector<std::string>();
  std::string out = layout_.model + "\r\n" + std::to_string(positions) + "\r\n" + image + "\r\n";
  for (int i = 1; i <= positions; ++i) {
    std::string pos = std::to_string(i);
    // The position number is padded on the right to four characters. For example, 7 becomes "7   "
    // followed by "0#".
    if (pos.size() < 4) pos.resize(4, ' ');
    const auto k = static_cast<std::size_t>(i - 1);
    out += pos + "0#" + (k < user1.size() ? user1[k] : std::string()) + "####\r\nx0 -\r\n";
  }
  bool opened = false;
  QString cause;
  if (kvx::WriteFileBytes(QFile::decodeName(path.c_str()), QByteArray::fromStdString(out), opened, cause))
    return true;
  *error = "cannot write " + path + ": " + cause.toStdString();
  return false;
}

// Faults are checked in the order they were added, and the first match wins. A fault with type 0
// matches every type digit.
const Fault* Device::FindFault(FaultKind kind, int frame, char type) const {
  for (const Fault& f : faults_)
    if (f.kind == kind && frame >= f.firstFrame && frame <= f.lastFrame && (f.type == 0 || f.type == type))
      return &f;
  return nullptr;
}

// Besides being stored, each frame becomes one text line: link, number, printable text, verdict,
// then the action and the fault names when they are present.
void Device::LogFrame(const FrameEntry& e) {
  frames_.push_back(e);
  if (frames_.size() > kMaxFrames) frames_.pop_front();
  std::string line =
      e.link + " frame " + std::to_string(e.number) + " " + Printable(e.text) + " -> " + e.verdict;
  if (!e.action.empty()) line += ", " + e.action;
  if (!e.faults.empty()) line += " [fault " + e.faults + "]";
  LogText(e.time, line);
}

void Device::LogInput(const InputChunk& chunk) {
  input_.push_back(chunk);
  if (input_.size() > kMaxChunks) input_.pop_front();
}

// Every line is timestamped, stored and also passed to the sink when one is set.
void Device::LogText(double time, const std::string& text) {
  const std::string line = Stamp(time) + text;
  lines_.push_back(line);
  if (lines_.size() > kMaxLines) lines_.pop_front();
  if (sink) sink(line);
}

void Device::ClearLogs() {
  frames_.clear();
  input_.clear();
  lines_.clear();
}

// ---------------------------------------------------------------------------

Protocol::Protocol(Device& device, int channel, std::string name)
    : device_(device), channel_(channel), name_(std::move(name)) {}

// Each fault kind appears at most once in the frame's comma-separated list, even if it fires on
// several bytes or lines.
void Protocol::NoteFault(FaultKind kind) {
  const std::string n = FaultName(kind);
  if (entry_.faults.find(n) != std::string::npos) return;
  if (!entry_.faults.empty()) entry_.faults += ",";
  entry_.faults += n;
}

// While Suppressed() holds, nothing is queued.
void Protocol::Emit(std::uint8_t byte, OutQueue& out) {
  if (!Suppressed()) out.push_back(byte);
}

// Position is the length of the frame text, which already includes this byte. The colon is 1, so
// the default of 4 hits the first address digit. The echoed digit becomes the next one modulo 16,
// so '3' becomes '4' and 'F' becomes '0'; a non-digit becomes '?'. The notice 'R' follows the echo
// at its position, which is 5 by default.
void Protocol::Echo(std::uint8_t byte, OutQueue& out) {
  const auto position = static_cast<int>(entry_.text.size());
  if (echoFault_ && position == (echoFault_->param < 0 ? 4 : echoFault_->param)) {
    const int v = HexDigitValue(byte);
    byte = v < 0 ? '?' : static_cast<std::uint8_t>(Hex(static_cast<std::uint32_t>((v + 1) & 15), 1)[0]);
    NoteFault(FaultKind::EchoDigit);
  }
  Emit(byte, out);
  if (noticeFault_ && position == (noticeFault_->param < 0 ? 5 : noticeFault_->param)) {
    Emit('R', out);
    NoteFault(FaultKind::NoticeInEcho);
  }
}

// Per-frame faults are looked up once here and kept for the whole frame. The frame number comes
// from the Device, so numbers are shared across links.
void Protocol::BeginFrame(double now, OutQueue& out) {
  entry_ = FrameEntry{};
  entry_.number = device_.NextFrame();
  entry_.channel = channel_;
  entry_.link = name_;
  entry_.time = now;
  entry_.text = ":";
  expected_ = 0;
  status_ = -1;
  good_ = false;
  const Fault* ignore = device_.FindFault(FaultKind::IgnoreFrame, entry_.number, 0);
  ignored_ = ignore != nullptr;
  if (ignored_) NoteFault(FaultKind::IgnoreFrame);
  // The frame number is kept so that Flood() can find the fault again after Finish.
  floodFrame_ = device_.FindFault(FaultKind::Flood, entry_.number, 0) ? entry_.number : 0;
  if (floodFrame_) NoteFault(FaultKind::Flood);
  echoFault_.reset();
  noticeFault_.reset();
  if (const Fault* f = device_.FindFault(FaultKind::EchoDigit, entry_.number, 0)) echoFault_ = *f;
  if (const Fault* f = device_.FindFault(FaultKind::NoticeInEcho, entry_.number, 0)) noticeFault_ = *f;
  state_ = State::Frame;
  Echo(':', out);
}

// While an answer is still streaming, any new byte drops the queued answer bytes (values 0 and
// up). Negative action markers stay in the queue.
void Protocol::Input(std::uint8_t byte, double now, OutQueue& out) {
  if (streaming) {
    if (std::any_of(out.begin(), out.end(), [](int v) { return v >= 0; })) {
      std::erase_if(out, [](int v) { return v >= 0; });
      device_.LogText(now, name_ + ": answer cut short by new input");
    }
    streaming = false;
  }
  lastByte_ = now;
  // AAh ends any frame in progress. AAh is logged but never echoed.
  if (byte == 0xAA) {
    if (state_ != State::Idle) {
      entry_.verdict = "reset by AAh";
      Finish();
    }
    device_.LogText(now, name_ + ": AAh");
    return;
  }
  switch (state_) {
    case State::Idle:
      if (byte == ':') {
        BeginFrame(now, out);
        return;
      }
      if (byte == 'U') {
        // Looks up the number the next frame will get. A matching fault replaces the echo of 'U'
        // with its parameter byte, or swallows 'U' when the parameter is negative.
        if (const Fault* f = device_.FindFault(FaultKind::WakeupReply, device_.FrameCount() + 1, 0)) {
          if (f->param >= 0) Emit(static_cast<std::uint8_t>(f->param), out);
          return;
        }
      } else if (byte == 'S') {
        device_.LogText(now, name_ + ": keep-alive S" + (device_.silent ? " (silent)" : ""));
      }
      // Outside a frame, every other byte is echoed back unchanged.
      Emit(byte, out);
      return;
    case State::Frame:
      if (byte == ':') {
        entry_.verdict = "interrupted by a new frame";
        Finish();
        BeginFrame(now, out);
        return;
      }
      entry_.text += static_cast<char>(byte);
      Echo(byte, out);
      // The byte has already been echoed, so a lower-case or non-hex character is still echoed
      // before the rejection.
      if (!IsUpperHexDigit(byte)) {
        Reject("unexpected character", out);
        return;
      }
      // Once the count byte is in, the full length is known: colon 1, count 2, address 4, type 2,
      // data 2n and checksum 2. For example, ":05…" is 21 characters.
      if (entry_.text.size() == 3) expected_ = 11 + 2 * static_cast<std::size_t>(HexAt(entry_.text, 1, 2));
      if (entry_.text.size() == expected_) HexComplete(out);
      return;
    case State::AwaitCr:
    case State::AwaitLf: {
      // After a read request, only CR and then LF are accepted. Anything else rejects the frame.
      const std::uint8_t want = state_ == State::AwaitCr ? '\r' : '\n';
      entry_.text += static_cast<char>(byte);
      if (byte != want) {
        Echo(byte, out);
        status_ = -1;
        Reject("no CR LF after a read request", out);
        return;
      }
      // When a status is pending, the CR LF is not echoed; the status line answers in its place.
      if (status_ < 0) Echo(byte, out);
      if (state_ == State::AwaitCr)
        state_ = State::AwaitLf;
      else
        ReadComplete(out);
      return;
    }
  }
}

// The sum covers every byte pair after the colon, checksum included. A valid frame sums to 0
// modulo 256.
void Protocol::HexComplete(OutQueue& out) {
  const std::string& s = entry_.text;
  unsigned sum = 0;
  for (std::size_t i = 1; i + 1 < s.size(); i += 2) sum += static_cast<unsigned>(HexAt(s, i, 2));
  const long n = HexAt(s, 1, 2);
  const long address = HexAt(s, 3, 4);
  const long type = HexAt(s, 7, 2);
  // The second digit of the type, for example '7' for type 07, is the digit that fault lookups
  // match against.
  const char digit = s[8];
  auto data = [&](int j) { return HexAt(s, 9 + 2 * static_cast<std::size_t>(j), 2); };
  // Read requests carry five data bytes: first address high and low, last address high and low,
  // and a zero.
  const bool read = type == 0x01 || type == 0x07 || type == 0x09;
  std::string verdict;
  if (sum & 0xFF) {
    verdict = "bad checksum";
  } else if (read) {
    readFirst_ = static_cast<int>(data(0) * 256 + data(1));
    readLast_ = static_cast<int>(data(2) * 256 + data(3));
    if (n != 5 || address != 0 || data(4) != 0)
      verdict = "bad read request";
    else if (readLast_ < readFirst_)
      verdict = "read range ends before it starts";
  } else if (type == 0x04) {
    // An erase carries three data bytes: 01h, then the block address high and low.
    if (n != 3 || address != 0 || data(0) != 1) verdict = "bad erase command";
  } else if (type == 0x00) {
    if (n < 1 || address + n > kMemorySize) verdict = "bad write record";
  } else if (type == 0x0A) {
    if (n != 16 || address + n > kMemorySize) verdict = "bad password record";
  } else {
    verdict = "unknown record type " + s.substr(7, 2);
  }
  good_ = verdict.empty();
  entry_.verdict = good_ ? "ok" : verdict;

  // '.' means accepted and 'X' means refused. A Status fault only applies to accepted frames; it
  // sends its parameter character, or 'X' when the parameter is negative.
  int status = good_ ? '.' : 'X';
  if (const Fault* f = good_ ? device_.FindFault(FaultKind::Status, entry_.number, digit) : nullptr) {
    status = f->param < 0 ? 'X' : f->param;
    NoteFault(FaultKind::Status);
  }
  if (read) {
    // A refused read answers its CR LF with a status in place of the echo.
    if (status != '.') status_ = status;
    state_ = State::AwaitCr;
    return;
  }
  // A Status fault other than 'X' still lets the command take effect. A suppressed frame is logged
  // but never applied.
  if (good_ && status != 'X') {
    if (Suppressed()) {
      entry_.action = "not applied (no answer)";
    } else if (type == 0x04) {
      const int block = static_cast<int>(data(1) * 256 + data(2));
      device_.Erase(block);
      entry_.action = "erase " + Hex(static_cast<std::uint32_t>(block), 4) + "+" +
                      std::to_string(device_.GetLayout().eraseBlock);
    } else {
      std::vector<std::uint8_t> bytes;
      for (int j = 0; j < n; ++j) bytes.push_back(static_cast<std::uint8_t>(data(j)));
      device_.WriteData(static_cast<int>(address), bytes);
      entry_.action = std::string(type == 0x0A ? "password " : "write ") +
                      Hex(static_cast<std::uint32_t>(address), 4) + "+" + std::to_string(n);
    }
  }
  // Every non-read frame ends here with one status line and no data.
  Answer(std::string(1, static_cast<char>(status)) + "\r\n", out);
  Finish();
}

// The reply is an optional status line, then the data lines and a final '.'. Setting streaming
// makes the next input byte cut off whatever of the reply is still queued.
void Protocol::ReadComplete(OutQueue& out) {
  std::string reply;
  if (status_ >= 0) reply = std::string(1, static_cast<char>(status_)) + "\r\n";
  if (good_ && status_ != 'X') {
    reply += DataLines(readFirst_, readLast_) + ".";
    entry_.action = "read " + Hex(static_cast<std::uint32_t>(readFirst_), 4) + "-" +
                    Hex(static_cast<std::uint32_t>(readLast_), 4);
    if (Suppressed()) entry_.action += " (no answer)";
  }
  Answer(reply, out);
  streaming = good_ && status_ != 'X' && !Suppressed();
  Finish();
}

std::string Protocol::DataLines(int first, int last) {
  const char digit = entry_.text.size() > 8 ? entry_.text[8] : 0;
  const Fault* broken = device_.FindFault(FaultKind::BreakLine, entry_.number, digit);
  const Fault* changed = device_.FindFault(FaultKind::ChangeData, entry_.number, digit);
  const Fault* garbled = device_.FindFault(FaultKind::GarbleData, entry_.number, digit);
  std::string r;
  int index = 0;
  for (long a = first; a <= last; a += 16, ++index) {
    const int count = static_cast<int>(std::min<long>(16, last - a + 1));
    std::string line = Hex(static_cast<std::uint32_t>(a), 4) + " ";
    for (std::uint8_t b : device_.Read(static_cast<int>(a), count)) line += Hex(b, 2);
    line += "\r\n";
    if (changed && index == std::max(changed->param, 0)) {
      line[5] = line[5] == '0' ? '1' : '0';
      NoteFault(FaultKind::ChangeData);
    }
    if (garbled && index == std::max(garbled->param, 0)) {
      line[5] = 'G';
      NoteFault(FaultKind::GarbleData);
    }
    if (broken && index == std::max(broken->param, 0)) {
      line[line.size() - 2] = '?';
      NoteFault(FaultKind::BreakLine);
    }
    r += line;
  }
  return r;
}

// Sends "X" plus CR LF and closes the frame at once, without waiting for the rest of it.
void Protocol::Reject(const std::string& verdict, OutQueue& out) {
  entry_.verdict = verdict;
  good_ = false;
  Answer("X\r\n", out);
  Finish();
}

// Cut, silent and drop faults each cap the reply at their parameter, and the smallest cap wins; a
// negative parameter sends nothing. For example, "X\r\n" with cut=1 sends only "X". An action
// marker then follows the kept bytes, and drop overrides mute when both match.
void Protocol::Answer(const std::string& reply, OutQueue& out) {
  if (Suppressed()) return;
  const char digit = entry_.text.size() > 8 ? entry_.text[8] : 0;
  std::size_t keep = reply.size();
  int action = 0;
  auto limit = [&](FaultKind kind) {
    const Fault* f = device_.FindFault(kind, entry_.number, digit);
    if (!f) return false;
    keep = std::min(keep, static_cast<std::size_t>(std::max(f->param, 0)));
    NoteFault(kind);
    return true;
  };
  limit(FaultKind::CutReply);
  if (limit(FaultKind::GoSilent)) action = kActionMute;
  if (limit(FaultKind::Drop)) action = kActionDrop;
  for (std::size_t i = 0; i < keep; ++i) out.push_back(static_cast<unsigned char>(reply[i]));
  if (action) out.push_back(action);
}

// Every frame passes through here exactly once, and the per-frame fault state is cleared so the
// next frame starts fresh.
void Protocol::Finish() {
  if (entry_.verdict.empty()) entry_.verdict = "ok";
  if (device_.silent) entry_.verdict += " (silent)";
  device_.LogFrame(entry_);
  state_ = State::Idle;
  ignored_ = false;
  echoFault_.reset();
  noticeFault_.reset();
}

// A frame ends as "incomplete" once more than kFrameTimeout has passed since its last byte.
void Protocol::Tick(double now) {
  if (state_ != State::Idle && now - lastByte_ > kFrameTimeout) {
    entry_.verdict = "incomplete";
    Finish();
  }
}

const Fault* Protocol::Flood() const {
  return floodFrame_ ? device_.FindFault(FaultKind::Flood, floodFrame_, 0) : nullptr;
}

// Returns -1 while idle, meaning no frame timeout is pending.
double Protocol::Deadline() const { return state_ == State::Idle ? -1 : lastByte_ + kFrameTimeout; }

}  // namespace kvx::rxsim
