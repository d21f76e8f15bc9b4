#include <iostream>
#include <sstream>

#include "app/App.h"
#include "platform/InstanceLock.h"
#include "platform/ProgramPlace.h"
#include "platform/Services.h"

int main() {
    // Everything below is relative to the working folder, and its diagnostics go to src/Saves.
    std::ostringstream placement;
    ProgramPlace::enterProgramFolder(placement);
    ProgramPlace::routeDiagnostics();
    std::cerr << placement.str() << std::flush;

    // One vault per folder: a second start hands over to the running one and ends.
    const InstanceClaim claim = claimInstance("src/Saves");
    if (claim.outcome == InstanceClaim::Outcome::running) {
        std::cout << claim.report << std::endl;
        return 0;
    }
    if (claim.outcome == InstanceClaim::Outcome::refused) {
        std::cerr << claim.report << std::endl;
        return 1;
    }
    if (!claim.report.empty()) std::cerr << claim.report << std::endl;

    SystemServices system;
    AppOptions options;
    options.instance = claim.lock.get();
    App app(system.services(), options);
    while (app.windowOpen()) app.loopStep();
    app.shutdown();
    return 0;
}
