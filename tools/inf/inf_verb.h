// lfxhost inf --apo DLL --device ID --filter REF [--clsid ID] [--hwid ID | --release-hwid ID]
//             [--components DLL]
//             [--slot lfx] [--extension-id ID] [--settings FILE] --out DIR
// Writes the driver package's INF files for the APO in DLL (see inf_package.h) into DIR. The
// record comes from the module itself: the Windows program loads DLL; the native program uses
// the module linked into it and takes only DLL's file name.
#pragma once

#include <string>
#include <vector>

namespace lfxhost::inf {

struct InfOptions {
    std::string apoPath;
    std::string clsid;  // empty: the module's default class
    std::string hardwareId;
    std::string releaseHardwareId;  // SWC\VEN_vvvv&AID_aaaa[...]; instead of hardwareId
    std::string audioDeviceId;    // required
    std::string filterReference;  // required
    std::string slot;             // empty: lfx, the only slot an LFX APO works in
    std::string componentsPath;
    std::string extensionId;  // empty: derived from the class id, the hardware id and the device
    std::vector<std::string> settingsFiles;
    std::string outDir;
    bool help = false;
};

// Parses the arguments after "inf". On failure returns false with a one-line reason in `error`.
bool ParseInfOptions(const std::vector<std::string>& arguments, InfOptions* options, std::string* error);

std::string InfUsageText();

// Runs the verb on argv[0] == "inf" and what follows; returns the exit status (0, 1 or 2).
int RunInfVerb(int argc, const char* const* argv);

}  // namespace lfxhost::inf
