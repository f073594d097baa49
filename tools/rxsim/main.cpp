// rxsim: a receiver on a pseudo-terminal and on TCP 127.0.0.1, to try the
// program without one. Type "help" for the commands it takes on stdin.

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramCommentNames.h"
#include "RxSim.h"

namespace {

// Printed for --help and after an unknown option; the defaults it names match the Layout defaults
// and main's own starting values, such as port 10001.
const char* kUsage = R"(usage: rxsim [options]
  --tcp PORT          serve TCP on 127.0.0.1:PORT (default 10001; 0 = a free port)
  --no-tcp            no TCP
  --no-pty            no pseudo-terminal
  --data FILE         memory from a data file (*.kvt), placed at the memory start
  --desc FILE         memory from a description file (see README)
  --model NAME        model name (default MK1TRA-S)
  --password TEXT     password (default none)
  --start HEX         first record address (default 1000)
  --end HEX           last record address (default 1FFF)
  --event HEX         last-received record address (default 0F10)
  --name-at HEX       model name address (default 0F20)
  --password-at HEX   password address (default 0F30)
  --erase-block N     bytes per erase command (default 2048)
  --record-size N     bytes per record, for --save (default: the model's in Rx.def)
  --rxdef FILE        Rx.def for the record size and the saved names (default: beside rxsim)
  --no-flash          writes overwrite memory instead of clearing bits
  --baud N            pace bytes at N baud (default: unpaced)
  --silent            start without answering
  --fault SPEC        a fault, repeatable: kind[@frames][/type][=param]
                      kinds: echo status ignore silent drop notice break change garble cut
                      wakeup
  --save FILE         write the records as a data file when it ends
  --quiet             do not print the log
)";

// Printed by the help or ? command; it lists the stdin commands that ProcessCommand handles.
const char* kCommands = R"(commands:
  r BUTTON TXCODE [POS|-] [low]   a reception: button hex digit, 7 hex digits,
                                  position in hex from 0 (- = not stored)
  silent on|off                   stop or resume answering
  baud N                          pace at N baud (0 = unpaced)
  fault SPEC                      add a fault;  clear: remove all faults
  mem ADDR [COUNT]                show memory (hex)
  save FILE                       write the records as a data file
  quit
)";

// Gives the folder of the running executable from the /proc/self/exe link, or "." when the link
// cannot be read or holds no slash; main looks for Rx.def there. readlink does not add a
// terminator, so the length n builds the string, and one byte of the buffer is kept spare.
std::string ProgramFolder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  const std::string exe(path, static_cast<std::size_t>(n));
  const auto slash = exe.rfind('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

// Carries out one stdin line. It returns false after printing why when a command is refused or
// unknown, and true otherwise, blank lines included. quit, q and exit only set *quit; the caller's
// loop does the stopping.
bool ProcessCommand(kvx::RxSim& sim, const std::string& line, bool* quit) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  if (cmd.empty()) return true;
  if (cmd == "quit" || cmd == "q" || cmd == "exit") {
    *quit = true;
  } else if (cmd == "help" || cmd == "?") {
    std::cout << kCommands;
  } else if (cmd == "r") {
    // pos keeps its "-" when the line ends after the code, because the failed extraction leaves it
    // as it was, so "r 3 1234567" is a reception that is not stored.
    std::string button, code, pos = "-", low;
    in >> button >> code >> pos >> low;
    int position = -1;
    // The position is hex, so "10" is position 16; strtol stops at the first non-hex character and
    // gives 0 for text with none.
    if (pos != "-") position = static_cast<int>(std::strtol(pos.c_str(), nullptr, 16));
    // strtol turns a non-hex button character into 0, so this line checks only its length; whether
    // the code is acceptable is left to the result of Receive.
    const int b = static_cast<int>(std::strtol(button.c_str(), nullptr, 16));
    if (button.size() != 1 || !sim.Receive(b, code, low == "low", position)) {
      std::cout << "r: need a button hex digit and a code of 7 hex digits\n";
      return false;
    }
  } else if (cmd == "silent") {
    std::string v;
    in >> v;
    // Any word other than "off", or no word at all, turns answering off.
    sim.SetSilent(v != "off");
  } else if (cmd == "baud") {
    // b stays 0 when no number follows, which the help text gives as unpaced.
    int b = 0;
    in >> b;
    sim.SetBaud(b);
  } else if (cmd == "fault") {
    std::string spec, error;
    in >> spec;
    kvx::RxSim::Fault f;
    // A spec that does not parse prints ParseFault's error and leaves the fault list as it was.
    if (!kvx::rxsim::ParseFault(spec, &f, &error)) {
      std::cout << "fault: " << error << "\n";
      return false;
    }
    sim.AddFault(f);
  } else if (cmd == "clear") {
    sim.ClearFaults();
  } else if (cmd == "mem") {
    std::string a;
    // 64 bytes when the line ends after the address; the count is decimal and is clamped to 1-4096
    // before the read.
    int count = 64;
    in >> a >> count;
    const int address = static_cast<int>(std::strtol(a.c_str(), nullptr, 16));
    const auto bytes = sim.ReadMemory(address, std::clamp(count, 1, 4096));
    // Sixteen bytes per row, each row led by its address in four hex digits; "mem 1000 20" prints
    // a row at 1000 with 16 bytes and one at 1010 with 4.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i % 16 == 0)
        std::cout << (i ? "\n" : "") << kvx::rxsim::Hex(static_cast<unsigned>(address + int(i)), 4) << " ";
      std::cout << kvx::rxsim::Hex(bytes[i], 2);
    }
    std::cout << "\n";
  } else if (cmd == "save") {
    std::string path, error;
    in >> path;
    if (!sim.SaveDataFile(path, &error)) {
      std::cout << "save: " << error << "\n";
      return false;
    }
  } else {
    std::cout << "unknown command; try help\n";
    return false;
  }
  // Flushed so that replies appear at once when stdout is a pipe.
  std::cout.flush();
  return true;
}

}  // namespace

// Turns the options into a description text, loads it and any data file, settles the record size,
// starts the pty and TCP links, then serves stdin commands until quit or a signal, and saves the
// records when --save was given. Exit code 2 marks a usage error, 1 a failure to load, start or
// save.
int main(int argc, char** argv) {
  int port = 10001;
  bool tcp = true, pty = true, quiet = false, silent = false;
  int baud = 0;
  std::string dataFile, descFile, savePath, overrides, rxDefPath;
  bool recordSizeGiven = false;
  std::vector<kvx::RxSim::Fault> faults;
  // Each of these options becomes a "key value" line in overrides, so the command line and a
  // --desc file go through the same LoadDescriptionText.
  const std::vector<std::pair<std::string, std::string>> layoutOptions = {{"--model", "model"},
                                                                          {"--password", "password"},
                                                                          {"--start", "start"},
                                                                          {"--end", "end"},
                                                                          {"--event", "event"},
                                                                          {"--name-at", "name-at"},
                                                                          {"--password-at", "password-at"},
                                                                          {"--erase-block", "erase-block"},
                                                                          {"--record-size", "record-size"}};

  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Returns the argument after the option and advances i past it; a missing value ends the
    // program with exit code 2.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "rxsim: " << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    bool layout = false;
    for (const auto& [option, key] : layoutOptions) {
      if (a == option) {
        overrides += key + " " + value() + "\n";
        layout = true;
      }
    }
    if (layout) {
      // Records an explicit --record-size, so the Rx.def lookup below leaves it alone.
      recordSizeGiven = recordSizeGiven || a == "--record-size";
      continue;
    }
    if (a == "--tcp")
      port = std::atoi(value().c_str());
    else if (a == "--no-tcp")
      tcp = false;
    else if (a == "--no-pty")
      pty = false;
    else if (a == "--data")
      dataFile = value();
    else if (a == "--desc")
      descFile = value();
    else if (a == "--no-flash")
      overrides += "flash off\n";
    else if (a == "--baud")
      baud = std::atoi(value().c_str());
    else if (a == "--silent")
      silent = true;
    else if (a == "--rxdef")
      rxDefPath = value();
    else if (a == "--save")
      savePath = value();
    else if (a == "--quiet")
      quiet = true;
    else if (a == "--fault") {
      kvx::RxSim::Fault f;
      std::string error;
      if (!kvx::rxsim::ParseFault(value(), &f, &error)) {
        std::cerr << "rxsim: " << error << "\n";
        return 2;
      }
      faults.push_back(f);
    } else if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      std::cerr << "rxsim: unknown option " << a << "\n" << kUsage;
      return 2;
    }
  }
  // Both would supply the memory, so giving both is refused.
  if (!dataFile.empty() && !descFile.empty()) {
    std::cerr << "rxsim: give either --data or --desc\n";
    return 2;
  }

  kvx::RxSim sim;
  std::string error;
  // Without --desc the overrides alone form the description; they still go through
  // LoadDescriptionText, so the layout options apply either way.
  std::string description = overrides;
  if (!descFile.empty()) {
    std::ifstream f(descFile, std::ios::binary);
    if (!f) {
      std::cerr << "rxsim: cannot read " << descFile << "\n";
      return 1;
    }
    std::ostringstream ss;
    ss << f.rdbuf();
    // Options given on the command line win over the file.
    description = ss.str() + "\n" + overrides;
  }
  // The description is loaded first and the data file after it, so the data image lands at the
  // memory start the options and description set.
  if (!sim.LoadDescriptionText(description, &error) ||
      (!dataFile.empty() && !sim.LoadDataFile(dataFile, &error))) {
    std::cerr << "rxsim: " << (descFile.empty() ? "" : descFile + ": ") << error << "\n";
    return 1;
  }
  if (rxDefPath.empty()) rxDefPath = ProgramFolder() + "/Rx.def";
  std::ostringstream rxDef;
  // An Rx.def that cannot be opened leaves the text empty instead of stopping here.
  rxDef << std::ifstream(rxDefPath, std::ios::binary).rdbuf();
  // A saved file's comment lines carry the names the program would write.
  sim.SetCommentNames(kvx::rxsim::ProgramCommentNames(rxDef.str()));
  // A data file brings its own record size; else the model's entry gives it,
  // so that the program opens what is saved.
  if (dataFile.empty() && !recordSizeGiven && description.find("record-size") == std::string::npos) {
    // The lookup is skipped also when the description text contains "record-size" anywhere, even
    // in a value.
    const int size = kvx::rxsim::RxDefRecordSize(rxDef.str(), sim.GetLayout().model);
    // With no size found, only a run that will save is stopped, since the saved file needs the
    // size.
    if (size > 0) {
      sim.SetRecordSize(size);
    } else if (!savePath.empty()) {
      std::cerr << "rxsim: no record size for " << sim.GetLayout().model << " in " << rxDefPath
                << "; give --record-size\n";
      return 2;
    }
  }
  // Command-line faults are added only once memory and layout are loaded.
  for (const auto& f : faults) sim.AddFault(f);
  sim.SetBaud(baud);
  if (silent) sim.SetSilent(true);

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  // Once blocked, these signals reach the program only through sigFd, which the poll below
  // watches, so Ctrl+C leads to Stop and the save instead of ending the process at once.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before the loop thread exists
  const int sigFd = signalfd(-1, &signals, SFD_CLOEXEC);

  if (pty && !sim.StartPty(&error)) {
    std::cerr << "rxsim: " << error << "\n";
    return 1;
  }
  if (tcp && !sim.StartTcp(port, &error)) {
    std::cerr << "rxsim: " << error << "\n";
    return 1;
  }
  const auto l = sim.GetLayout();
  std::cout << "rxsim: model " << l.model << ", memory " << kvx::rxsim::Hex(l.memoryStart, 4) << "-"
            << kvx::rxsim::Hex(l.memoryEnd, 4) << (l.password.empty() ? ", no password" : ", password set")
            << (baud ? ", " + std::to_string(baud) + " baud" : std::string()) << "\n";
  if (pty) std::cout << "rxsim: pty " << sim.PtyPath() << "\n";
  if (tcp) std::cout << "rxsim: TCP 127.0.0.1:" << sim.TcpPort() << "\n";
  std::cout << "rxsim: type help for commands; Ctrl+C ends" << std::endl;
  // The sink is set after the startup lines, so log lines follow them.
  if (!quiet) sim.SetLogSink([](const std::string& line) { std::cout << line << std::endl; });

  bool quit = false, stdinOpen = true;
  std::string pending;
  while (!quit) {
    // An fd of -1 makes poll skip stdin once it has closed, leaving only the signal descriptor to
    // wait on.
    pollfd fds[2] = {{sigFd, POLLIN, 0}, {stdinOpen ? 0 : -1, POLLIN, 0}};
    // A failed poll, such as one interrupted, is simply retried.
    if (poll(fds, 2, -1) < 0) continue;
    // Any event on the signal descriptor ends the loop; the signal itself is never read.
    if (fds[0].revents) break;
    if (fds[1].revents) {
      char buf[1024];
      const ssize_t n = read(0, buf, sizeof buf);
      if (n <= 0) {
        stdinOpen = false;  // keep serving until a signal
        continue;
      }
      pending.append(buf, static_cast<std::size_t>(n));
      // Only whole lines are run; a partial line waits in pending for its newline, and lines after
      // a quit are left unrun.
      for (auto nl = pending.find('\n'); nl != std::string::npos && !quit; nl = pending.find('\n')) {
        ProcessCommand(sim, pending.substr(0, nl), &quit);
        pending.erase(0, nl + 1);
      }
    }
  }
  // The save comes after Stop and happens also when a signal ended the loop; a failed save gives
  // exit code 1.
  sim.Stop();
  if (!savePath.empty() && !sim.SaveDataFile(savePath, &error)) {
    std::cerr << "rxsim: " << error << "\n";
    return 1;
  }
  return 0;
}
