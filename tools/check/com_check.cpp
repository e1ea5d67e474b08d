// Check 2, COM: the class object, aggregation refused for anything but IUnknown (and, where the
// module accepts it with IUnknown, the references counted on the outer object), QueryInterface
// identity, symmetry and transitivity over every interface the object answers, unknown interfaces
// refused with a null out pointer, reference counts that come back to where they started after
// many calls from several threads, and the object gone at its last Release.
#include <atomic>
#include <thread>
#include <vector>

#include "tools/check/check_support.h"
#include "tools/host/class_object_failure.h"
#include "tools/host/module_call.h"
#include "tools/hresult_text.h"

namespace lfxhost::check {
namespace {

constexpr int kThreads = 4;
constexpr int kCallsPerThread = 20000;

// An interface identifier no module answers.
const IID kUnknownInterface = {0x7A3F0C11, 0x52D4, 0x4E0B, {0x9C, 0x61, 0x0D, 0x8E, 0x4B, 0x2A, 0x77, 0x19}};

// An outer object for the aggregation request; the class object must refuse before using it.
class OuterUnknown final : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        if (ppv != nullptr) *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts are enough: the object lives on the stack of CheckAggregation, so no count ever
    // frees it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// An outer object that counts its references, for aggregation with IUnknown, which COM allows:
// the inner object's interfaces must count on it.
class CountingOuter final : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown)) return E_NOINTERFACE;
        AddRef();
        *ppv = static_cast<IUnknown*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++count_); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--count_); }
    long count() const { return count_.load(); }

private:
    std::atomic<long> count_{1};
};

struct NamedInterface {
    const char* name;
    // Points at an identifier stored elsewhere, which has to outlive the row; for registered
    // interfaces that is the caller's vector.
    const IID* iid;
};

const NamedInterface kKnownInterfaces[] = {
    {"IUnknown", &IID_IUnknown},
    {"IAudioProcessingObject", &IID_IAudioProcessingObject},
    {"IAudioProcessingObjectRT", &IID_IAudioProcessingObjectRT},
    {"IAudioProcessingObjectConfiguration", &IID_IAudioProcessingObjectConfiguration},
    {"IAudioSystemEffects", &IID_IAudioSystemEffects},
    {"IMMNotificationClient", &IID_IMMNotificationClient},
};

// Returns a reference the caller has to release, or null on failure. The cast holds because every
// COM interface starts with the methods of IUnknown.
IUnknown* Query(IUnknown* from, REFIID iid) {
    void* out = nullptr;
    if (FAILED(from->QueryInterface(iid, &out))) return nullptr;
    return static_cast<IUnknown*>(out);
}

// The identity (the IUnknown pointer) of the object behind an interface, without a reference.
IUnknown* Identity(IUnknown* from) {
    IUnknown* unknown = Query(from, IID_IUnknown);
    if (unknown != nullptr) unknown->Release();
    return unknown;
}

// The interfaces the object answers from its identity: the known ones and those its registration
// record lists.
std::vector<NamedInterface> AnsweredInterfaces(IUnknown* object, std::vector<IID>* extra) {
    std::vector<NamedInterface> answered;
    for (const NamedInterface& known : kKnownInterfaces) {
        if (IUnknown* p = Query(object, *known.iid)) {
            answered.push_back(known);
            p->Release();
        }
    }
    ComPtr<IAudioProcessingObject> apo;
    if (SUCCEEDED(object->QueryInterface(IID_IAudioProcessingObject, apo.ReceiveVoid()))) {
        APO_REG_PROPERTIES* record = nullptr;
        if (SUCCEEDED(apo->GetRegistrationProperties(&record)) && record != nullptr) {
            // The identifiers are copied because the record is freed on the next line; 64 bounds
            // the loop if the record reports a huge count.
            for (UINT32 i = 0; i < record->u32NumAPOInterfaces && i < 64; ++i) extra->push_back(record->iidAPOInterfaceList[i]);
            CoTaskMemFree(record);
        }
    }
    // Runs only once the vector is complete: the rows keep addresses of its elements, which a
    // later push_back could move. An identifier that is also in the known table gets a second row.
    for (const IID& iid : *extra) {
        if (IUnknown* p = Query(object, iid)) {
            answered.push_back({"a registered interface", &iid});
            p->Release();
        }
    }
    return answered;
}

// Returns the first broken rule, or an empty string. With n interfaces it tries all n * n ordered
// pairs, so 6 give 36, each time going from the object to a, on to b and back to a. Every return
// path releases what it holds, because ComCheck later expects the object's last reference to be
// its own.
std::string CheckRules(IUnknown* object, const std::vector<NamedInterface>& interfaces) {
    IUnknown* identity = Identity(object);
    for (const NamedInterface& a : interfaces) {
        IUnknown* pa = Query(object, *a.iid);
        // The object answered this identifier when the list was built, so a refusal now is an
        // inconsistency.
        if (pa == nullptr) return std::string("QueryInterface for ") + a.name + " failed on a second call";
        if (Identity(pa) != identity) {
            pa->Release();
            return std::string("IUnknown through ") + a.name + " is not the object's identity";
        }
        for (const NamedInterface& b : interfaces) {
            IUnknown* pb = Query(pa, *b.iid);
            if (pb == nullptr) {
                pa->Release();
                return std::string("the object answers ") + b.name + " but not through " + a.name;
            }
            IUnknown* back = Query(pb, *a.iid);
            pb->Release();
            if (back == nullptr) {
                pa->Release();
                return std::string("QueryInterface is not symmetric: ") + a.name + " -> " + b.name + " -> " + a.name +
                       " fails";
            }
            back->Release();
        }
        // A non-null start value shows whether the module clears the pointer on refusal; starting
        // from null would hide a pointer left untouched.
        void* junk = reinterpret_cast<void*>(static_cast<UINT_PTR>(0x1));
        const HRESULT hr = pa->QueryInterface(kUnknownInterface, &junk);
        pa->Release();
        if (hr != E_NOINTERFACE) {
            return std::string("an unknown interface through ") + a.name + " answers " + HresultText(hr) +
                   " instead of E_NOINTERFACE";
        }
        if (junk != nullptr) return std::string("an unknown interface through ") + a.name + " leaves the out pointer set";
    }
    return {};
}

// The count an AddRef reports minus one, the count before it.
ULONG CurrentCount(IUnknown* object) {
    // With one reference held, AddRef reports 2 and the result is 1. The figure is meaningful only
    // while no other thread touches the object.
    const ULONG count = object->AddRef();
    object->Release();
    return count - 1;
}

std::string CheckCountsFromThreads(IUnknown* object, const std::vector<NamedInterface>& interfaces) {
    const ULONG before = CurrentCount(object);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([object, &interfaces, t] {
            for (int i = 0; i < kCallsPerThread; ++i) {
                // The offset t starts the threads on different interfaces: with 6 of them, thread
                // 0 goes 0, 1, 2 and thread 1 goes 1, 2, 3.
                const NamedInterface& via = interfaces[static_cast<std::size_t>(i + t) % interfaces.size()];
                if (IUnknown* p = Query(object, *via.iid)) {
                    // Query and AddRef each take a reference, so two Releases balance the round.
                    p->AddRef();
                    p->Release();
                    p->Release();
                }
            }
        });
    }
    // All threads have to end before the second reading, and before the references captured by the
    // lambdas go out of scope.
    for (std::thread& thread : threads) thread.join();
    const ULONG after = CurrentCount(object);
    if (after != before) {
        return "the reference count is " + std::to_string(after) + " after " +
               std::to_string(kThreads * kCallsPerThread) + " QueryInterface/AddRef/Release rounds on " +
               std::to_string(kThreads) + " threads; it was " + std::to_string(before);
    }
    return {};
}

Result CheckAggregation(IClassFactory* factory) {
    OuterUnknown outer;
    void* out = reinterpret_cast<void*>(static_cast<UINT_PTR>(0x1));
    const HRESULT hr = factory->CreateInstance(&outer, IID_IAudioProcessingObject, &out);
    if (SUCCEEDED(hr)) {
        // An object created against the rule still carries a reference, which is given back before
        // failing.
        if (out != nullptr) static_cast<IUnknown*>(out)->Release();
        return Fail("CreateInstance with an outer object for IAudioProcessingObject succeeded; it must answer "
                    "CLASS_E_NOAGGREGATION");
    }
    if (hr != CLASS_E_NOAGGREGATION) {
        return Fail("CreateInstance with an outer object for IAudioProcessingObject answered " + HresultText(hr) +
                    " instead of CLASS_E_NOAGGREGATION");
    }
    if (out != nullptr) return Fail("CreateInstance refused aggregation but left the out pointer set");
    // The reason stays empty because ComCheck passes this result on only when it is not a pass.
    return Pass("");
}

// Aggregation with IUnknown: a module may refuse it, but one that accepts it hands out a
// non-delegating IUnknown whose QueryInterface for another interface AddRefs the outer object,
// and Release on that interface goes to the outer object. Empty when the module keeps that.
std::string CheckAggregationWithUnknown(IClassFactory* factory, bool* accepted) {
    CountingOuter outer;
    IUnknown* inner = nullptr;
    HRESULT hr = factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner));
    *accepted = SUCCEEDED(hr);
    if (hr == CLASS_E_NOAGGREGATION) {
        return inner == nullptr ? std::string() : "CreateInstance refused aggregation but left the out pointer set";
    }
    if (FAILED(hr) || inner == nullptr) {
        return "CreateInstance with an outer object for IUnknown answered " + HresultText(FAILED(hr) ? hr : E_POINTER);
    }
    const long start = outer.count();
    std::string problem;
    IUnknown* apo = nullptr;
    hr = inner->QueryInterface(IID_IAudioProcessingObject, reinterpret_cast<void**>(&apo));
    if (FAILED(hr) || apo == nullptr) {
        problem = "the aggregated object's QueryInterface for IAudioProcessingObject failed: " + HresultText(hr);
    } else {
        const long queried = outer.count();
        apo->Release();
        const long released = outer.count();
        if (queried != start + 1) {
            problem = "the aggregated object's QueryInterface for IAudioProcessingObject took the outer object's count "
                      "from " + std::to_string(start) + " to " + std::to_string(queried) + " instead of " +
                      std::to_string(start + 1);
        } else if (released != start) {
            problem = "Release on the aggregated IAudioProcessingObject did not go to the outer object (its count " +
                      std::to_string(queried) + " became " + std::to_string(released) + ")";
        }
    }
    const ULONG left = inner->Release();
    if (problem.empty() && left != 0) {
        problem = "the aggregated object's last Release returned " + std::to_string(left);
    }
    if (problem.empty() && outer.count() != start) {
        problem = "the outer object's count ends at " + std::to_string(outer.count()) + ", not " + std::to_string(start);
    }
    return problem;
}

}  // namespace

Result ComCheck(const Target& target) {
    // The calls of this group are COM's own: one mark for them all.
    const ModuleCall call("a COM call (DllGetClassObject, CreateInstance, QueryInterface, AddRef, Release)");
    ComPtr<IClassFactory> factory;
    HRESULT hr = GetFactory(target, &factory);
    if (FAILED(hr)) return Fail(ClassObjectFailure(target.clsid, hr));
    const Result aggregation = CheckAggregation(factory.get());
    if (aggregation.state != State::Pass) return aggregation;
    bool aggregates = false;
    const std::string aggregationProblem = CheckAggregationWithUnknown(factory.get(), &aggregates);
    if (!aggregationProblem.empty()) return Fail(aggregationProblem);

    IUnknown* object = nullptr;
    hr = factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object));
    if (FAILED(hr) || object == nullptr) return Fail("CreateInstance for IUnknown failed: " + HresultText(hr));
    std::vector<IID> registered;
    const std::vector<NamedInterface> interfaces = AnsweredInterfaces(object, &registered);
    std::string problem = CheckRules(object, interfaces);
    if (problem.empty()) problem = CheckCountsFromThreads(object, interfaces);
    const ULONG left = object->Release();
    if (!problem.empty()) return Fail(problem);
    if (left != 0) return Fail("the last Release returned " + std::to_string(left) + "; the object is still alive");
    factory.Reset();
    if (target.canUnloadNow != nullptr && target.canUnloadNow() != S_OK) {
        return Fail("DllCanUnloadNow does not answer S_OK once the object and the class object are released");
    }
    return Pass(std::string("class object, aggregation refused for interfaces other than IUnknown, ") +
                (aggregates ? "aggregation with IUnknown counted on the outer object" : "and for IUnknown") + ", identity, symmetry and transitivity over " +
                std::to_string(interfaces.size()) + " interfaces, unknown interfaces refused, reference counts "
                "balanced on " + std::to_string(kThreads) + " threads, object freed at its last Release");
}

}  // namespace lfxhost::check
