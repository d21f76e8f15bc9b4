#pragma once
#include <memory>

#include "platform/Input.h"
#include "platform/KeyboardLayout.h"
#include "platform/ShellLauncher.h"
#include "platform/TimeSource.h"

// The operating-system services the App uses. The program passes the real ones;
// tests swap in scripted stand-ins one by one.
struct Services {
    Input* input = nullptr;
    TimeSource* time = nullptr;
    ShellLauncher* shell = nullptr;
    KeyboardLayout* keyboardLayout = nullptr;
};

// Owns the real implementations.
class SystemServices {
public:
    SystemServices();
    [[nodiscard]] Services services();

private:
    DeviceInput input;
    SteadyTime time;
    std::unique_ptr<ShellLauncher> shell;
    std::unique_ptr<KeyboardLayout> keyboardLayout;
};
