// The Windows side of the doctor: reads the facts (endpoint_facts.h) from the system's endpoint
// enumerator (never the tool's own offline one), the registry and the module file. Only reads:
// every key is opened with KEY_READ, every store with STGM_READ.
#pragma once

#ifdef _WIN32

#include <string>
#include <vector>

#include "tools/doctor/endpoint_facts.h"

namespace lfxhost::doctor {

// Every endpoint of both flows in every state, with its effect store and properties. Needs the
// multithreaded apartment. False with the reason in `error` when the enumerator cannot be created.
bool ListEndpoints(std::vector<EndpointFacts>* endpoints, std::string* error);

SystemFacts ReadSystem();

ClassFacts ReadClass(const std::string& clsid);

// The endpoint keys under MMDevices whose effect store names `clsid` and that `listed` lacks.
std::vector<Orphan> FindOrphans(const std::vector<EndpointFacts>& listed, const std::string& clsid);

// The machine of the image at `file` ("x64", "x86", "arm64", or "" when it is not an image).
std::string ImageMachine(const std::wstring& file);

}  // namespace lfxhost::doctor

#endif
