// Wave format records for the Linux build; byte-packed as on Windows (18 and 40 bytes).
#pragma once

#include "win_types.h"

#define WAVE_FORMAT_PCM 1
#define WAVE_FORMAT_IEEE_FLOAT 3
// The real sample format is then in SubFormat of WAVEFORMATEXTENSIBLE.
#define WAVE_FORMAT_EXTENSIBLE 0xFFFE

#pragma pack(push, 1)
// The fields add up to 18 bytes; without the packing, the DWORD alignment would round the size up
// to 20.
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    // Counts the bytes that follow this record: 40 - 18 = 22 for WAVEFORMATEXTENSIBLE.
    WORD cbSize;
};

struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    // One 2-byte slot, so the total is 18 + 2 + 4 + 16 = 40.
    union {
        WORD wValidBitsPerSample;
        WORD wSamplesPerBlock;
        WORD wReserved;
    } Samples;
    DWORD dwChannelMask;
    GUID SubFormat;
};
#pragma pack(pop)

static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40);

#define SPEAKER_FRONT_LEFT 0x1
#define SPEAKER_FRONT_RIGHT 0x2
#define SPEAKER_FRONT_CENTER 0x4
#define SPEAKER_LOW_FREQUENCY 0x8
#define SPEAKER_BACK_LEFT 0x10
#define SPEAKER_BACK_RIGHT 0x20
#define SPEAKER_FRONT_LEFT_OF_CENTER 0x40
#define SPEAKER_FRONT_RIGHT_OF_CENTER 0x80
#define SPEAKER_BACK_CENTER 0x100
#define SPEAKER_SIDE_LEFT 0x200
#define SPEAKER_SIDE_RIGHT 0x400

// Each layout is the OR of speaker bits: QUAD is 0x1 + 0x2 + 0x10 + 0x20 = 0x33, and
// 7POINT1_SURROUND adds both side speakers, 0x600, to 5POINT1's 0x3F.
#define KSAUDIO_SPEAKER_MONO 0x4
#define KSAUDIO_SPEAKER_STEREO 0x3
#define KSAUDIO_SPEAKER_QUAD 0x33
#define KSAUDIO_SPEAKER_SURROUND 0x107
#define KSAUDIO_SPEAKER_5POINT1 0x3F
#define KSAUDIO_SPEAKER_7POINT1_SURROUND 0x63F

extern "C" const GUID KSDATAFORMAT_SUBTYPE_PCM;
extern "C" const GUID KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
