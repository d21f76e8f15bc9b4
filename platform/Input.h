#pragma once
#include <SFML/Window/Keyboard.hpp>
#include <SFML/Window/Mouse.hpp>
#include <SFML/System/Vector2.hpp>

namespace sf { class Window; }

// Live keyboard, mouse and focus state. The program reads the devices; tests script them.
class Input {
public:
    virtual ~Input() = default;
    [[nodiscard]] virtual bool keyPressed(sf::Keyboard::Key key) const = 0;
    [[nodiscard]] virtual bool buttonPressed(sf::Mouse::Button button) const = 0;
    // Pointer position in pixels relative to the window's top-left corner.
    [[nodiscard]] virtual sf::Vector2i mousePosition(const sf::Window& window) const = 0;
    [[nodiscard]] virtual bool hasFocus(const sf::Window& window) const = 0;
};

class DeviceInput final : public Input {
public:
    bool keyPressed(sf::Keyboard::Key key) const override;
    bool buttonPressed(sf::Mouse::Button button) const override;
    sf::Vector2i mousePosition(const sf::Window& window) const override;
    bool hasFocus(const sf::Window& window) const override;
};
