#include "tools/process/progress_bar.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <string>

namespace lfxhost {
namespace {

// Shorter inputs are processed in a blink; a bar would only flicker.
constexpr std::uint64_t kLongInputSeconds = 20;
constexpr int kBarWidth = 40;

bool StandardErrorIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

}  // namespace

ProgressBar::ProgressBar(std::FILE* stream, std::uint64_t total, bool enabled)
    : stream_(stream), total_(total), enabled_(enabled && total > 0) {}

void ProgressBar::Update(std::uint64_t done) {
    if (!enabled_) return;
    const int percent = static_cast<int>(done >= total_ ? 100 : done * 100 / total_);
    if (percent == shownPercent_) return;
    shownPercent_ = percent;
    const int filled = percent * kBarWidth / 100;
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(kBarWidth - filled), '.');
    std::fprintf(stream_, "\r[%s] %3d%%", bar.c_str(), percent);
    std::fflush(stream_);
}

void ProgressBar::Finish() {
    if (!enabled_ || shownPercent_ < 0) return;
    // Spaces over the whole bar, then back to the start of the line.
    std::fprintf(stream_, "\r%*s\r", kBarWidth + 8, "");
    std::fflush(stream_);
}

bool ProgressBar::Wanted(std::uint64_t frames, std::uint32_t sampleRate) {
    return StandardErrorIsTerminal() && frames >= kLongInputSeconds * sampleRate;
}

}  // namespace lfxhost
