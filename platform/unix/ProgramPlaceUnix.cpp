// On Linux the launcher chooses the working folder and the streams are the terminal's or the
// session's journal, as the launcher set them: nothing is changed.
#include "platform/ProgramPlace.h"

namespace ProgramPlace {

void enterProgramFolder(std::ostream&) {}

void routeDiagnostics(const std::string&, unsigned long) {}

}  // namespace ProgramPlace
