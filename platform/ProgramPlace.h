#pragma once
// Where the program runs and where its diagnostics go: set once at start-up, before the vault's
// folder is claimed, as everything the vault reads and writes is relative to the working folder.
#include <ostream>
#include <string>

namespace ProgramPlace {

// Makes the program's own folder the working folder where the system lets a start choose
// another. On Windows that is the folder of larkvane.exe, so a shortcut or a pinned taskbar
// entry with any "Start in" finds the same src\Saves. On Linux the working folder is the
// launcher's (the package's launcher and scripts/run.sh choose it) and is left as it is.
// Anything that can't be done is written as one line on report.
void enterProgramFolder(std::ostream& report);

// Where standard output and error go. On Windows, where the program has no console of its own:
// to the console it was started from, in UTF-8; where a stream is redirected already (a file, a
// pipe), there; otherwise to logPath, kept under logLimit bytes with one previous file beside
// it (logPath + ".1"). On Linux they stay as they are. Called once; what it sets up lasts for
// the process, as threads that outlive main may still write.
inline constexpr const char* logPath = "src/Saves/larkvane.log";
inline constexpr unsigned long logLimit = 1024UL * 1024UL;
void routeDiagnostics(const std::string& path = logPath, unsigned long limit = logLimit);

}  // namespace ProgramPlace
