#include "app/App.h"
#include "platform/Services.h"

int main() {
    SystemServices system;
    App app(system.services());
    while (app.window.isOpen()) app.loopStep();
    app.shutdown();
    return 0;
}
