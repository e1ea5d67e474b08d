// Stream formats as the tool names and builds them: the speaker layouts of its command line and
// messages, the engine's description (UNCOMPRESSEDAUDIOFORMAT) of a wave file's samples, and the
// one-line texts that error messages and the summary show.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "tools/float_format.h"
#include "wave/wave_format.h"

namespace lfxhost {

// A channel layout known by name.
struct SpeakerLayout {
    const char* name;
    DWORD mask;
};

// The layouts --out-layout and --generate take: stereo, quad, 5.1 and 7.1. Null for another name.
const SpeakerLayout* FindOutputLayout(std::string_view name);

// "stereo, quad, 5.1 or 7.1", for usage and error texts.
std::string OutputLayoutNames();

// The output layouts in their order, and their count.
const SpeakerLayout* OutputLayouts();
int OutputLayoutCount();

// The common layouts the tool probes when an APO refuses a format (mono to 7.1), and their count.
const SpeakerLayout* CommonLayouts();
int CommonLayoutCount();

// The name of a common layout ("5.1", "5.1 side"...), or null for any other mask.
const char* LayoutName(DWORD mask);

// The number of speaker positions in a mask.
WORD PositionCount(DWORD mask);

// The engine's description of a wave file's samples: PCM or float subtype, container and valid
// bits, channel count, rate and mask as the file gives them.
UNCOMPRESSEDAUDIOFORMAT DescribeWaveSamples(const wave::WaveFormat& format);


// True for 32-bit float in 4-byte containers.
bool IsFloat32(const UNCOMPRESSEDAUDIOFORMAT& format);

// Field-by-field equality (frame rates compared exactly).
bool SameFormat(const UNCOMPRESSEDAUDIOFORMAT& a, const UNCOMPRESSEDAUDIOFORMAT& b);

// The sample part of that line, for example "16-bit PCM" or "A-law".
std::string DescribeSamplesOf(const UNCOMPRESSEDAUDIOFORMAT& format);

// One line for people, for example "16-bit PCM, 2 channels (stereo), 44100 Hz".
std::string DescribeFormat(const UNCOMPRESSEDAUDIOFORMAT& format);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string GuidText(const GUID& guid);

}  // namespace lfxhost
