#include "ui/Style.h"

Style::Style(float scale) : pictures(scale) {
    // A missing font shows as blank; SFML says which on standard error.
    static_cast<void>(font.loadFromFile("src/Fonts/thick3.ttf"));
}
