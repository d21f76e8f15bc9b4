#include <iostream>
#include <sstream>

#include "app/App.h"
#include "auth/LoginRecordStore.h"
#include "platform/InstanceLock.h"
#include "platform/PrivateFolder.h"
#include "platform/ProgramPlace.h"
#include "platform/Services.h"
#include "platform/DiagnosticText.h"

namespace {

constexpr const char* savesFolder = "src/Saves";

}  // namespace

int main() {
    // Everything below is relative to the working folder, and its diagnostics go to src/Saves.
    std::ostringstream placement;
    ProgramPlace::enterProgramFolder(placement);
    // Private before anything is read from it or written to it (the log included): a folder
    // others may change could hold their login record, their stage file or their held lock.
    // One that can't be made at all (a read-only copy) is said by the claim below, as before.
    std::string refusal;
    const bool trusted = (PrivateFolder::ensure(savesFolder, refusal) || !PrivateFolder::exists(savesFolder)) &&
                         LoginRecordStore::filesTrusted(refusal);
    ProgramPlace::routeDiagnostics();
    std::cerr << placement.str() << std::flush;
    if (!trusted) {
        DiagnosticText::writeLine(std::cerr, InstanceReport::refused(refusal));
        return 1;
    }

    // One vault per folder: a second start hands over to the running one and ends.
    const InstanceClaim claim = claimInstance(savesFolder);
    if (claim.outcome == InstanceClaim::Outcome::running) {
        DiagnosticText::writeLine(std::cout, claim.report);
        return 0;
    }
    if (claim.outcome == InstanceClaim::Outcome::refused) {
        DiagnosticText::writeLine(std::cerr, claim.report);
        return 1;
    }
    if (!claim.report.empty()) DiagnosticText::writeLine(std::cerr, claim.report);

    SystemServices system;
    AppOptions options;
    options.instance = claim.lock.get();
    App app(system.services(), options);
    while (app.windowOpen()) app.loopStep();
    app.shutdown();
    return 0;
}
