// Progress of a long run: a bar redrawn in place on a terminal, a line every few seconds when
// the output goes to a file or a pipe, nothing when quiet.
#pragma once

#include <chrono>
#include <string>

class DemoProgress {
public:
    DemoProgress(bool quiet, int total, std::string what);
    void Update(int done);
    // Ends the bar's line; a run that printed no progress prints nothing.
    void Finish();

private:
    void Draw(int done);

    const bool quiet;
    const bool terminal;
    const int total;
    const std::string what;
    const std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point last;
    bool drawn = false;
};
