// The summary a run ends with, on standard output: as lines for people or as one JSON object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace lfxhost {

struct ChannelLevels {
    double peakDbfs = 0;
    double rmsDbfs = 0;
    // NaN and infinite samples, which the levels leave out; the peak is then infinite.
    std::uint64_t nonFinite = 0;
};

struct Summary {
    std::string inputPath;
    std::string outputPath;
    // The file's samples, what the APO was given, and the conversions between them in words.
    std::string inputFormat;
    std::string apoInputFormat;
    std::vector<std::string> conversions;
    std::string outputFormat;
    // Conversions between the APO's output and the file: rate, sample format.
    std::vector<std::string> outputConversions;
    bool integerOutput = false;
    // The output is a stream (standard output, a FIFO, a device).
    bool outputStreamed = false;
    // Notices about the input, for example data shorter than declared.
    std::vector<std::string> warnings;
    DWORD outputMask = 0;
    // The input file's frames read, at its own rate.
    std::uint64_t inputFrames = 0;
    std::uint32_t inputRate = 0;
    // Frames written, at the output's rate.
    std::uint64_t frames = 0;
    // The rate the APO ran at, which periods and latency are counted in, and the output's rate
    // (another with --output-rate; 0 for the same).
    std::uint32_t sampleRate = 0;
    std::uint32_t outputRate = 0;
    std::uint32_t periodFrames = 0;
    std::uint64_t periods = 0;
    // GetLatency's answer and the same in frames.
    HNSTIME latencyHns = 0;
    std::uint64_t latencyFrames = 0;
    bool latencyCompensated = false;
    // The whole file (pre-roll, compensation, tail) or the engine stream; the silent frames run
    // before the file, and whether a probe found their count.
    bool wholeFile = true;
    std::uint64_t preRollFrames = 0;
    bool preRollProbed = false;
    // Wall time of the run, from opening the input to the output's commit: the probe, reading,
    // APOProcess, writing and syncing.
    double processingSeconds = 0;
    // Cost of one APOProcess call, in microseconds.
    double costMedianUs = 0;
    double costP99Us = 0;
    double costMaxUs = 0;
    // The instruction set the module's copy, mix and filter kernels dispatch to on this machine.
    std::string instructionSet;
    std::vector<ChannelLevels> channels;
    std::uint64_t clippedSamples = 0;
    std::uint64_t nonFiniteSamples = 0;
    // The same among the input file's samples.
    std::uint64_t inputNonFiniteSamples = 0;
    // Timed changes made, and those that reached at least one notification client.
    int changesRequested = 0;
    int changesDelivered = 0;
};

// Audio seconds processed per second of wall time; 0 when nothing was timed.
double RealTimeFactor(const Summary& summary);

// The share of one period's duration that a cost in microseconds takes, as a fraction.
double PeriodShare(const Summary& summary, double microseconds);

// The speaker name ("FL", "LFE", ...) of each channel of an output with this mask and count.
std::vector<std::string> ChannelNames(DWORD mask, std::size_t channels);

std::string FormatSummaryText(const Summary& summary);
std::string FormatSummaryJson(const Summary& summary);

}  // namespace lfxhost
