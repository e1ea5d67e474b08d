// The driver package's INF files for an LFX APO module, written from the module's own
// registration record so the registry entries they make cannot disagree with the module:
// - the APO component INF (setup class AudioProcessingObject): the software component SWC\<hwid>,
//   its files in the driver store and, as AddReg lines, the COM class and the APO record;
// - the extension INF (setup class Extension): attaches the component to an audio device and puts
//   the effect's FX\0 properties on the interfaces of the device's topology filter, which holds
//   the endpoint's bridge pin, in both its categories (KSCATEGORY_AUDIO and KSCATEGORY_TOPOLOGY);
// - a legacy single INF, a setup script for local development installs: the same class and
//   record below HKCR, files in the system folder, and the FX\0 lines to copy into an audio
//   driver INF.
// None uses RegisterDlls: a package that self-registers its modules cannot be signed.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/inf/effect_slot.h"
#include "tools/setting.h"

namespace lfxhost::inf {

// What GetRegistrationProperties gives, copied out of the module's APO_REG_PROPERTIES.
struct ApoRecord {
    CLSID clsid{};
    WideString friendlyName;
    WideString copyright;
    UINT32 flags = 0;
    UINT32 majorVersion = 0;
    UINT32 minorVersion = 0;
    UINT32 minInputConnections = 0;
    UINT32 maxInputConnections = 0;
    UINT32 minOutputConnections = 0;
    UINT32 maxOutputConnections = 0;
    UINT32 maxInstances = 0;
    std::vector<IID> interfaces;
};

struct PackageRequest {
    ApoRecord apo;
    std::string apoFile;         // the module's file name, such as ZAVOLFXAPO.dll
    std::string hardwareId;      // the software component's id: the device is SWC\<hardwareId>
    std::string audioDeviceId;    // the hardware id of the audio device extended
    std::string filterReference;  // the reference string of its topology filter, which has the endpoint
    std::string componentsFile;  // the effect components' module file name; empty for none
    std::vector<CLSID> componentClasses;
    std::vector<Setting> settings;  // initial endpoint settings, later ones winning
    const EffectSlot* slot = &DefaultEffectSlot();  // where FX\0 names the APO
    GUID extensionId{};             // the same for every build of one extension
    std::string driverDate;         // "MM/DD/YYYY"
};

struct InfFile {
    std::string name;
    std::string text;  // UTF-8 with CRLF line ends
};

// Why the record's version cannot be the packages' DriverVer (MAJOR.MINOR.0.0: each part 0 to
// 65534, not all zero), or empty when it can.
std::string DriverVersionError(const ApoRecord& apo);

// The names the package gives its INF files and their catalogs, all made from the APO module's
// file name.
std::vector<std::string> PackageFileNames(const PackageRequest& request);

// The three files: component, extension, legacy, in that order. Their names start with the
// module's base name in lower case.
std::vector<InfFile> BuildPackage(const PackageRequest& request);

// The file's text as INF files are stored for setup: UTF-16LE with a byte order mark, so the
// module's texts keep every character whatever the system's code page. A byte that starts no
// whole UTF-8 character becomes U+FFFD by itself.
std::string InfFileBytes(const std::string& text);

}  // namespace lfxhost::inf
