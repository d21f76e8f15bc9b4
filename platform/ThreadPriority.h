#pragma once
// Helper threads whose work can take long on a busy processor (listing a folder of many
// thousand entries) run below the frame's priority: when both want the processor, the frame
// gets it first and keeps its pace, and the helper takes what is left.
namespace ThreadPriority {

// Lowers the calling thread, and only it, to background priority. A thread already lower stays
// as it is. False when the system refuses; the thread then runs as before.
bool lowerForBackgroundWork();

// Whether the calling thread runs at background priority or lower.
[[nodiscard]] bool isBackground();

}  // namespace ThreadPriority
