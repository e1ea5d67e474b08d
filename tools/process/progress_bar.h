// A progress bar on standard error for long runs, drawn only when standard error is a terminal so
// that redirected output stays clean.
#pragma once

#include <cstdint>
#include <cstdio>

namespace lfxhost {

class ProgressBar {
public:
    // Draws on `stream` while `enabled`; `total` is the number of frames the run will process.
    ProgressBar(std::FILE* stream, std::uint64_t total, bool enabled);

    // Redraws when the shown percentage changes.
    void Update(std::uint64_t done);
    // Removes the bar, leaving the line empty.
    void Finish();

    // True when standard error is a terminal and the input holds enough audio for the bar to be
    // seen.
    static bool Wanted(std::uint64_t frames, std::uint32_t sampleRate);

private:
    std::FILE* stream_;
    std::uint64_t total_;
    bool enabled_;
    int shownPercent_ = -1;
};

}  // namespace lfxhost
