#pragma once
#include <memory>
#include <string>

// Hands web pages, files and programs to the desktop. Nothing is waited for or reported.
class ShellLauncher {
public:
    virtual ~ShellLauncher() = default;
    // Opens an address in the desktop's default browser.
    virtual void openWebPage(const std::string& address) = 0;
    // Opens directory + name with the application associated with its type.
    virtual void openWithAssociation(const std::string& directory, const std::string& name) = 0;
    // Starts the program directory + name without arguments, its output discarded.
    virtual void startProgram(const std::string& directory, const std::string& name) = 0;
};

std::unique_ptr<ShellLauncher> makeSystemShellLauncher();
