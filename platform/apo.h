// The audio engine's APO contract, declared for both builds: the records, flags, error codes and
// interfaces of local-effects processing objects, with the slot orders and layouts the engine uses.
// mingw-w64 ships APO_CONNECTION_PROPERTY and the buffer flags (audioapotypes.h) but none of this.
#pragma once

#ifndef ZAVO_PLATFORM_INTERNAL
#error "include platform/platform.h"
#endif

#include <cstdint>

// These codes have the top bit set, so FAILED() is true for them. The macros can name MakeApoError
// before its declaration because they expand only where they are used.
#define APOERR_ALREADY_INITIALIZED MakeApoError(0x887D0001u)
#define APOERR_NOT_INITIALIZED MakeApoError(0x887D0002u)
#define APOERR_FORMAT_NOT_SUPPORTED MakeApoError(0x887D0003u)
#define APOERR_INVALID_APO_CLSID MakeApoError(0x887D0004u)
#define APOERR_BUFFERS_OVERLAP MakeApoError(0x887D0005u)
#define APOERR_ALREADY_UNLOCKED MakeApoError(0x887D0006u)
#define APOERR_NUM_CONNECTIONS_INVALID MakeApoError(0x887D0007u)
#define APOERR_INVALID_OUTPUT_MAXFRAMECOUNT MakeApoError(0x887D0008u)
#define APOERR_INVALID_CONNECTION_FORMAT MakeApoError(0x887D0009u)
#define APOERR_APO_LOCKED MakeApoError(0x887D000Au)

// The explicit cast is needed because a value such as 0x887D0001 does not fit a signed 32-bit
// integer; constexpr keeps the codes usable in constant expressions.
constexpr HRESULT MakeApoError(unsigned int v) { return static_cast<HRESULT>(v); }

#ifndef _WIN32
using HNSTIME = std::int64_t;

enum APO_BUFFER_FLAGS : std::uint32_t {
    BUFFER_INVALID = 0,
    BUFFER_VALID = 1,
    // The block counts as silence whatever its memory holds, so a reader must not rely on finding
    // zeros there.
    BUFFER_SILENT = 2,
};

struct APO_CONNECTION_PROPERTY {
    // An address kept as an integer; it has to be cast to a sample pointer before use.
    UINT_PTR pBuffer;
    UINT32 u32ValidFrameCount;
    APO_BUFFER_FLAGS u32BufferFlags;
    UINT32 u32Signature;
};
#endif

// The first letter is in the highest byte (0x41 is 'A'), so in little-endian memory the bytes read
// 'SDCA'.
constexpr UINT32 APO_CONNECTION_DESCRIPTOR_SIGNATURE = 0x41434453;  // 'ACDS'
constexpr UINT32 APO_CONNECTION_PROPERTY_SIGNATURE = 0x41435053;    // 'ACPS'

// Single bits to be combined. The enum is unscoped, so OR yields an integer that must be cast back
// to APO_FLAG, as LfxApoRegistration does for 0x4 | 0x8 = 0xC.
enum APO_FLAG : std::uint32_t {
    APO_FLAG_NONE = 0x0,
    APO_FLAG_INPLACE = 0x1,
    APO_FLAG_SAMPLESPERFRAME_MUST_MATCH = 0x2,
    APO_FLAG_FRAMESPERSECOND_MUST_MATCH = 0x4,
    APO_FLAG_BITSPERSAMPLE_MUST_MATCH = 0x8,
    APO_FLAG_MIXER = 0x10,
    // The three MUST_MATCH bits together: 0x2 | 0x4 | 0x8.
    APO_FLAG_DEFAULT = 0xE,
};

enum APO_CONNECTION_BUFFER_TYPE : std::uint32_t {
    APO_CONNECTION_BUFFER_TYPE_ALLOCATED = 0,
    APO_CONNECTION_BUFFER_TYPE_EXTERNAL = 1,
    APO_CONNECTION_BUFFER_TYPE_DEPENDANT = 2,
};

// Container size and valid bits are separate: 24-bit samples in 32-bit containers have 4 bytes and
// 24 valid bits. Samples per frame is the channel count.
struct UNCOMPRESSEDAUDIOFORMAT {
    GUID guidFormatType;
    DWORD dwSamplesPerFrame;
    DWORD dwBytesPerSampleContainer;
    DWORD dwValidBitsPerSample;
    FLOAT32 fFramesPerSecond;
    DWORD dwChannelMask;
};
// 16 bytes of GUID plus five 4-byte fields, with no padding.
static_assert(sizeof(UNCOMPRESSEDAUDIOFORMAT) == 36);

// Separate bits that IsEqual combines in its flags result, so test them one by one: a partial
// match can set some and not others.
#define AUDIOMEDIATYPE_EQUAL_FORMAT_TYPES 0x00000002
#define AUDIOMEDIATYPE_EQUAL_FORMAT_DATA 0x00000004
#define AUDIOMEDIATYPE_EQUAL_FORMAT_USER_DATA 0x00000008

// Declaration order is the binary contract: IUnknown takes slots 0 to 2, so IsCompressedFormat is
// slot 3. Reordering or inserting a method makes callers reach the wrong one.
struct IAudioMediaType : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE IsCompressedFormat(BOOL* compressed) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsEqual(IAudioMediaType* other, DWORD* flags) = 0;
    // The returned format belongs to the media type object; the caller neither frees nor changes
    // it.
    virtual const WAVEFORMATEX* STDMETHODCALLTYPE GetAudioFormat() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUncompressedAudioFormat(
        UNCOMPRESSEDAUDIOFORMAT* format) = 0;
};

struct APO_CONNECTION_DESCRIPTOR {
    APO_CONNECTION_BUFFER_TYPE Type;
    UINT_PTR pBuffer;
    UINT32 u32MaxFrameCount;
    IAudioMediaType* pFormat;
    UINT32 u32Signature;
};

struct APO_REG_PROPERTIES {
    CLSID clsid;
    APO_FLAG Flags;
    WCHAR szFriendlyName[256];
    WCHAR szCopyrightInfo[256];
    UINT32 u32MajorVersion;
    UINT32 u32MinorVersion;
    UINT32 u32MinInputConnections;
    UINT32 u32MaxInputConnections;
    UINT32 u32MinOutputConnections;
    UINT32 u32MaxOutputConnections;
    UINT32 u32MaxInstances;
    UINT32 u32NumAPOInterfaces;
    // The last member is a variable-length array of u32NumAPOInterfaces ids. The struct has room
    // for one, so a record with three needs 2 * 16 = 32 bytes more than its sizeof.
    IID iidAPOInterfaceList[1];
};

// Comes first in the larger init records, so a receiver can check cbSize and clsid before it reads
// the data as a longer type.
struct APOInitBaseStruct {
    UINT32 cbSize;
    CLSID clsid;
};

struct APOInitSystemEffects {
    APOInitBaseStruct APOInit;
    IPropertyStore* pAPOEndpointProperties;
    IPropertyStore* pAPOSystemEffectsProperties;
    void* pReserved;
    IMMDeviceCollection* pDeviceCollection;
};
// 20 bytes of base, 4 of padding, then four 8-byte pointers; this holds only for 64-bit builds.
static_assert(sizeof(APOInitSystemEffects) == 56);

struct IAudioProcessingObject : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    // The time is in units of 100 nanoseconds: 480 frames at 48000 frames per second are 10 ms, or
    // about 100000 units.
    virtual HRESULT STDMETHODCALLTYPE GetLatency(HNSTIME* time) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRegistrationProperties(APO_REG_PROPERTIES** props) = 0;
    virtual HRESULT STDMETHODCALLTYPE Initialize(UINT32 cbDataSize, BYTE* pbyData) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsInputFormatSupported(
        IAudioMediaType* oppositeFormat, IAudioMediaType* requestedInputFormat,
        IAudioMediaType** supportedInputFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsOutputFormatSupported(
        IAudioMediaType* oppositeFormat, IAudioMediaType* requestedOutputFormat,
        IAudioMediaType** supportedOutputFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputChannelCount(UINT32* channelCount) = 0;
};

// APOProcess returns nothing, so a failure cannot be reported from the real-time thread; whatever
// can fail belongs in Initialize or LockForProcess.
struct IAudioProcessingObjectRT : IUnknown {
    virtual void STDMETHODCALLTYPE APOProcess(UINT32 u32NumInputConnections,
                                              APO_CONNECTION_PROPERTY** ppInputConnections,
                                              UINT32 u32NumOutputConnections,
                                              APO_CONNECTION_PROPERTY** ppOutputConnections) = 0;
    virtual UINT32 STDMETHODCALLTYPE CalcInputFrames(UINT32 outputFrameCount) = 0;
    virtual UINT32 STDMETHODCALLTYPE CalcOutputFrames(UINT32 inputFrameCount) = 0;
};

// Brackets processing: APOProcess runs only between a successful LockForProcess and
// UnlockForProcess, so buffers and layouts are settled here.
struct IAudioProcessingObjectConfiguration : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE LockForProcess(
        UINT32 u32NumInputConnections, APO_CONNECTION_DESCRIPTOR** ppInputConnections,
        UINT32 u32NumOutputConnections, APO_CONNECTION_DESCRIPTOR** ppOutputConnections) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockForProcess() = 0;
};

// A marker interface: an APO that exposes it is a system-effects APO. No operations of its own.
struct IAudioSystemEffects : IUnknown {};

extern "C" const IID IID_IAudioMediaType;
extern "C" const IID IID_IAudioProcessingObject;
extern "C" const IID IID_IAudioProcessingObjectRT;
extern "C" const IID IID_IAudioProcessingObjectConfiguration;
extern "C" const IID IID_IAudioSystemEffects;
// Only the id is declared in this header, with no interface type to go with it.
extern "C" const IID IID_IAudioSystemEffectsCustomFormats;
