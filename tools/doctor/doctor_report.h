// The doctor's report: the diagnosed endpoints as text, one block per endpoint (verdict, effect
// slots, one line per diagnosis, then a summary), or as one JSON object with the same content;
// and the exit status it implies.
#pragma once

#include <string>
#include <vector>

#include "tools/doctor/diagnoses.h"

namespace lfxhost::doctor {

struct DoctorReport {
    DoctorInput input;
    std::vector<EndpointReport> endpoints;
    // --endpoint named the endpoints: they count whether or not they name the class.
    bool endpointNamed = false;
};

// The system-wide findings (wine, services, the class's registration, the module, orphans), the
// same on every endpoint: the text report shows them once.
std::vector<Finding> SystemFindings(const DoctorInput& input);

// Whether an endpoint counts towards the exit status and the summary.
bool Counts(const DoctorReport& report, const EndpointReport& endpoint);

std::string TextReport(const DoctorReport& report);
std::string JsonReport(const DoctorReport& report);

// 0 when every counted endpoint has the effect applied (or applied as far as can be seen) and one
// does; 1 otherwise.
int ExitStatus(const DoctorReport& report);

}  // namespace lfxhost::doctor
