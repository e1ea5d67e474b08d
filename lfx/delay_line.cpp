#include "lfx/delay_line.h"

#include <algorithm>

#include "lfx/kernels/exchange_kernels.h"

namespace {

// Runs the block through count lines (1 to kMaxExchangeRows, none of 0 frames) in one pass. Every
// present channel goes through the rows of all lines over the same run of indices per line, cut
// wherever one of the rows wraps; frame by frame that is exactly the lines one after another,
// since line k at a frame takes only what line k - 1 gave at that frame and what its own row
// holds.
void PassThroughLines(DelayLine* const* lines, std::uint32_t count, PlanarBlock* block) {
    const ExchangeKernel exchange = ActiveExchangeKernel();
    const std::uint32_t frames = block->frameCount;
    for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p) {
        if ((block->presentMask & (1u << p)) == 0) continue;
        float* channel = block->channels[p];
        if (channel == nullptr) continue;
        std::uint32_t index[kMaxExchangeRows];
        for (std::uint32_t k = 0; k < count; ++k) index[k] = lines[k]->position;
        for (std::uint32_t done = 0; done < frames;) {
            std::uint32_t span = frames - done;
            float* rows[kMaxExchangeRows];
            for (std::uint32_t k = 0; k < count; ++k) {
                span = std::min(span, lines[k]->delayFrames - index[k]);
                rows[k] = lines[k]->samples[p] + index[k];
            }
            exchange(channel + done, rows, count, span);
            done += span;
            for (std::uint32_t k = 0; k < count; ++k) {
                index[k] += span;
                if (index[k] == lines[k]->delayFrames) index[k] = 0;
            }
        }
    }
    // With no row exchanged the positions still advance by the block's frames.
    for (std::uint32_t k = 0; k < count; ++k) {
        DelayLine* line = lines[k];
        const std::uint64_t advanced = static_cast<std::uint64_t>(line->position) + frames;
        line->position = static_cast<std::uint32_t>(advanced % line->delayFrames);
        line->isClear = 0;
    }
}

bool RunsAlone(const DelayLine* line) { return line->delayFrames < kShortestPassedDelay; }

}  // namespace

// Only the rows of the nine slot positions are filled: DelayBlock never touches a position
// without a slot (its channels pointer is null), so the other rows are never read.
void DelayLine::Clear() {
    if (isClear != 0) return;
    position = 0;
    for (const std::int32_t p : SpeakerSlotPositions) std::fill(samples[p], samples[p] + kDelayLineCapacity, 0.0f);
    isClear = 1;
}

void DelayLine::SetDelay(std::uint32_t frames) {
    delayFrames = std::min(frames, kDelayLineCapacity);
    Clear();
}

void DelayLine::DelayBlock(PlanarBlock* block) {
    DelayLine* const self[] = {this};
    DelayBlockThroughLines(self, 1, block);
}

// Groups the lines into passes in their order: a line of 0 frames passes the block unchanged and
// a short one runs alone; the others join the pass before them while it has room.
void DelayBlockThroughLines(DelayLine* const* lines, std::uint32_t count, PlanarBlock* block) {
    DelayLine* pass[kMaxExchangeRows];
    std::uint32_t passCount = 0;
    const auto runPass = [&] {
        if (passCount != 0) PassThroughLines(pass, passCount, block);
        passCount = 0;
    };
    for (std::uint32_t k = 0; k < count; ++k) {
        DelayLine* line = lines[k];
        if (line->delayFrames == 0) continue;
        if (RunsAlone(line) || passCount == kMaxExchangeRows) runPass();
        pass[passCount++] = line;
        if (RunsAlone(line)) runPass();
    }
    runPass();
}
