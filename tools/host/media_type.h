// The tool's own IAudioMediaType: the engine side of format negotiation. It holds one wave format,
// a WAVEFORMATEXTENSIBLE built from a stream description, and answers the APO's questions about
// it. Media types the APO hands back (its suggestions) are the APO's objects and are only used
// through the interface.
#pragma once


#include "platform/platform.h"
#include "tools/com_object.h"

namespace lfxhost {

// Creates a media type for the description, always in the WAVEFORMATEXTENSIBLE form so the
// channel mask and valid bits travel exactly; the frame rate is carried as nSamplesPerSec,
// truncated to a whole number. `out` is cleared on entry; it receives one reference.
HRESULT CreateMediaType(const UNCOMPRESSEDAUDIOFORMAT& format, IAudioMediaType** out);

// The WAVEFORMATEXTENSIBLE that CreateMediaType builds for the description.
WAVEFORMATEXTENSIBLE BuildWaveFormat(const UNCOMPRESSEDAUDIOFORMAT& format);

class MediaType final : public ComObject<IAudioMediaType, IID_IAudioMediaType> {
public:
    explicit MediaType(const WAVEFORMATEXTENSIBLE& format);

    // IAudioMediaType
    HRESULT STDMETHODCALLTYPE IsCompressedFormat(BOOL* compressed) override;
    HRESULT STDMETHODCALLTYPE IsEqual(IAudioMediaType* other, DWORD* flags) override;
    const WAVEFORMATEX* STDMETHODCALLTYPE GetAudioFormat() override;
    HRESULT STDMETHODCALLTYPE GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* format) override;

private:
    ~MediaType() = default;

    WAVEFORMATEXTENSIBLE format_;
};

}  // namespace lfxhost
