#pragma once
#include <memory>
#include <string>

// The active keyboard layout as an eight-digit identifier ("00000409" for US English).
class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;
    // False when the layout can't be queried; otherwise fills identifier (a layout that has
    // no identifier of its own is reported by its system name).
    [[nodiscard]] virtual bool query(std::string& identifier) = 0;
};

std::unique_ptr<KeyboardLayout> makeSystemKeyboardLayout();
