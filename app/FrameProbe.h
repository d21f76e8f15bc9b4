#pragma once
// A benchmark's look inside one frame: the App names each step of its update and draw passes as
// the step ends, so the frame's cost can be told per panel. The program and the tests run
// without one, and then nothing is called.
class FrameProbe {
public:
    virtual ~FrameProbe() = default;
    // The step just ended; the time since the last call is its cost.
    virtual void passed(const char* step) = 0;
};
