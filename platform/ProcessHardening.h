#pragma once
#include <ostream>

// Makes the running vault hard to read for other programs of the same user, before it holds
// anything secret. On Linux the process is not dumpable (no core file, no ptrace or
// /proc/PID/mem for the same user without the privilege to trace any process) and its core
// size limit is 0; on Windows its process object lets the same user only wait for it, query
// its name and end it, libraries are loaded from System32 only (never from the program's or the
// working folder), and the system shows no error dialog for a drive without its medium (the
// one owner of the error mode).
// Every step the system refuses is written as one line on report, and the vault goes on
// without it. True when every step took.
bool hardenProcess(std::ostream& report);
