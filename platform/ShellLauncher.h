#pragma once
#include <memory>
#include <string>
#include <vector>

// A program start the system refused, with why in words for the status line.
struct LaunchRefusal {
    std::string name;  // as startProgram was given it
    std::string why;   // "not found", "the user declined elevation or the security warning", ...
};

// Hands web pages, files and programs to the desktop. Nothing is waited for: a program start
// may go on in the background (Windows asks for elevation there), and its refusal is handed over
// later by takeRefusals.
class ShellLauncher {
public:
    virtual ~ShellLauncher() = default;
    // Opens an address in the desktop's default browser.
    virtual void openWebPage(const std::string& address) = 0;
    // Opens directory + name with the application associated with its type.
    virtual void openWithAssociation(const std::string& directory, const std::string& name) = 0;
    // Starts the program directory + name without arguments, its output discarded.
    virtual void startProgram(const std::string& directory, const std::string& name) = 0;
    // The program starts refused since the last call, oldest first. Never blocks.
    [[nodiscard]] virtual std::vector<LaunchRefusal> takeRefusals() = 0;
};

std::unique_ptr<ShellLauncher> makeSystemShellLauncher();
