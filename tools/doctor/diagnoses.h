// The doctor's diagnoses: one table row per stable id, in the order the verdict reads them, each
// with what its rule rests on and a function that judges the facts (endpoint_facts.h) of one
// endpoint. A diagnosis never reads the system itself, so every rule can be tested with facts made
// by hand. The verdict is the first FAIL in table order; WARN and INFO lines never decide it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/doctor/effect_slots.h"
#include "tools/doctor/endpoint_facts.h"

namespace lfxhost::doctor {

enum class Status { kPass, kWarn, kFail, kInfo, kSkip };

// Where a finding's evidence was read: the registry key and value, or the call and its answer.
struct Evidence {
    std::string source;  // "registry", "call", "file"
    std::string path;
    std::string name;
    std::string value;
};

struct Finding {
    std::string id;
    Status status = Status::kPass;
    std::string message;
    std::string fix;  // what the user can do; empty when nothing is to be done
    std::vector<Evidence> evidence;
    std::string basis;
};

// Everything the diagnoses judge.
struct DoctorInput {
    std::string clsid;  // the class the doctor looks for, "{...}" upper case
    SystemFacts system;
    ClassFacts apoClass;
    // The other classes the effect slots name, by class id.
    std::map<std::string, ClassFacts> otherClasses;
    ModuleFacts module;
    std::vector<Orphan> orphans;
};

enum class Verdict { kApplied, kAppliedUnconfirmed, kNotApplied, kUnknown };

struct EndpointReport {
    EndpointFacts endpoint;
    EffectSlots slots;
    bool namesClass = false;
    std::vector<Finding> findings;
    Verdict verdict = Verdict::kUnknown;
    std::string verdictReason;
};

using DiagnosisFunction = Finding (*)(const DoctorInput& input, const EndpointFacts& endpoint,
                                      const EffectSlots& slots);

struct DiagnosisRow {
    const char* id;
    // What the rule rests on: documented by Microsoft, reported by third parties, or unsettled.
    const char* basis;
    // A SKIP of it leaves the verdict unknown: it is a step the effect must pass.
    bool decides;
    // It judges the system or the class, not the endpoint: the text report shows it once.
    bool systemWide;
    DiagnosisFunction run;
};

const std::vector<DiagnosisRow>& Diagnoses();

EndpointReport Diagnose(const DoctorInput& input, const EndpointFacts& endpoint);

const char* StatusName(Status status);  // "PASS"
const char* VerdictName(Verdict verdict);  // "applied-unconfirmed"

// Whether the endpoint's verdict is the effect applied, or applied as far as the doctor can see.
inline bool IsApplied(Verdict verdict) {
    return verdict == Verdict::kApplied || verdict == Verdict::kAppliedUnconfirmed;
}

}  // namespace lfxhost::doctor
