// Which of the listed endpoints the doctor reports on: the flow, then --endpoint (an id, a GUID
// with or without braces, or a name, all without regard to case) or else the states: every active
// endpoint and any other whose effect store names the class, or with --all-states every one.
#pragma once

#include <string>
#include <vector>

#include "tools/doctor/doctor_options.h"
#include "tools/doctor/endpoint_facts.h"

namespace lfxhost::doctor {

// The endpoints in scope, in the order listed. `namesClass` answers for an endpoint whether its
// effect store names the class. False with the reason in `error` when --endpoint matches none.
bool SelectEndpoints(const std::vector<EndpointFacts>& listed, const DoctorOptions& options,
                     bool (*namesClass)(const EndpointFacts& endpoint, const std::string& clsid),
                     const std::string& clsid, std::vector<EndpointFacts>* selected, std::string* error);

// Whether --endpoint's text names the endpoint.
bool MatchesEndpoint(const EndpointFacts& endpoint, const std::string& given);

}  // namespace lfxhost::doctor
