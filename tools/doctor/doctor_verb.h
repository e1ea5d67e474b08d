// lfxhost doctor [options] (see doctor_options.h): why the APO is or is not applied on the
// system's endpoints. The Windows build reads the system (system_reader.h), judges it
// (diagnoses.h) and reports (doctor_report.h); the native build says in one line that it needs
// Windows.
#pragma once

namespace lfxhost::doctor {

// Runs the verb on argv[0] == "doctor" and what follows; returns the exit status (0, 1 or 2).
int RunDoctorVerb(int argc, const char* const* argv);

}  // namespace lfxhost::doctor
