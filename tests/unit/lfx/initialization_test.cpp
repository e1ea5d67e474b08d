#include "host_fixture.h"

#include <algorithm>

namespace {

using InitializationTest = HostFixture;

bool Contains(const std::vector<std::string>& entries, const std::string& entry) {
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

struct ArgumentCase {
    bool withData;
    UINT32 size;
    HRESULT expected;
};

// Checks the argument table of Initialize: null data first, then a zero size, then any size but 56.
TEST_F(InitializationTest, RefusesBadArgumentsAndChangesNothing) {
    CreateObject();
    const ArgumentCase cases[] = {{false, 0, E_INVALIDARG}, {false, 56, E_INVALIDARG}, {true, 0, E_POINTER},
                                  {true, 48, E_INVALIDARG}, {true, 64, E_INVALIDARG}};
    for (const ArgumentCase& c : cases) {
        BYTE data[64] = {};
        EXPECT_EQ(c.expected, apo->Initialize(c.size, c.withData ? data : nullptr)) << c.size;
    }
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(nullptr, Seam().systemEffectsProperties);
    EXPECT_EQ(S_OK, Initialize());
}

// Checks that the components are created in order 1 to 6, each started with flush-to-zero set,
// after the enumerator has registered the host's notification client.
TEST_F(InitializationTest, CreatesEnumeratorThenComponentsInOrder) {
    CreateAndInitialize();
    std::vector<std::string> creation;
    for (const auto& e : log.Entries())
        if (e.find("Create") != std::string::npos || e.find("Init") != std::string::npos ||
            e.find("enumerator created") != std::string::npos || e.rfind("Register", 0) == 0)
            creation.push_back(e.substr(0, e.find('(') == std::string::npos ? e.size() : e.find('(')));
    const std::vector<std::string> expected = {
        "enumerator created", "Register",       "1:Create ftz", "1:Init ftz", "2:Create ftz", "2:Init ftz",
        "3:Create ftz",       "3:Init ftz",     "4:Create ftz", "4:Init ftz", "5:Create ftz", "5:Init ftz",
        "6:Create ftz",       "6:Init ftz"};
    EXPECT_EQ(expected, creation);
    IMMNotificationClient* client = nullptr;
    ASSERT_EQ(S_OK, apo->QueryInterface(IID_IMMNotificationClient, reinterpret_cast<void**>(&client)));
    EXPECT_EQ(client, enumerators.Client());
    client->Release();
    EXPECT_FALSE(FlushToZeroIsSet());
}

// Checks that a second Initialize is refused and neither registers again nor creates components.
TEST_F(InitializationTest, SecondInitializeIsRefused) {
    CreateAndInitialize();
    const auto before = log.Entries();
    EXPECT_EQ(APOERR_ALREADY_INITIALIZED, Initialize());
    EXPECT_EQ(before, log.Entries());
}

// Checks that with no component installed Initialize still succeeds and the host holds none.
TEST_F(InitializationTest, SucceedsWithoutComponents) {
    components.UninstallAll();
    CreateAndInitialize();
    for (int n = 0; n < kComponentCount; ++n) {
        EXPECT_EQ(nullptr, Seam().components[n].processor);
        EXPECT_EQ(nullptr, Seam().components[n].control);
    }
}

// Checks that failures of the enumerator are returned and that no component is created then.
TEST_F(InitializationTest, EnumeratorFailuresAreReturned) {
    enumerators.Config().createResult = E_ACCESSDENIED;
    CreateObject();
    EXPECT_EQ(E_ACCESSDENIED, Initialize());
    EXPECT_TRUE(log.Matching("1:").empty());
    EXPECT_EQ(store, Seam().systemEffectsProperties);
    ReleaseObject();

    enumerators.Config().createResult = S_OK;
    enumerators.Config().registerResult = E_UNEXPECTED;
    CreateObject();
    EXPECT_EQ(E_UNEXPECTED, Initialize());
    EXPECT_NE(nullptr, Seam().deviceEnumerator);
    EXPECT_EQ(nullptr, Seam().components[0].processor);
}

// Checks the failure handling per component: a failed step releases processor then control,
// except for component 2, which keeps what it got.
TEST_F(InitializationTest, FailedComponentsAreLeftOut) {
    components.Config(1).queryProcessorResult = E_NOINTERFACE;
    components.Config(3).initResult = E_FAIL;
    components.Config(2).initResult = E_FAIL;
    components.Config(4).createResult = E_OUTOFMEMORY;
    CreateAndInitialize();
    EXPECT_EQ(nullptr, Seam().components[0].control);
    EXPECT_TRUE(Contains(log.Entries(), "1:control destroyed"));
    EXPECT_EQ(nullptr, Seam().components[2].processor);
    const auto component3 = log.Matching("3:");
    const auto processorGone = std::find(component3.begin(), component3.end(), "3:processor destroyed");
    const auto controlGone = std::find(component3.begin(), component3.end(), "3:control destroyed");
    EXPECT_TRUE(processorGone < controlGone && controlGone != component3.end());
    EXPECT_NE(nullptr, Seam().components[1].processor);
    EXPECT_NE(nullptr, Seam().components[1].control);
    EXPECT_EQ(nullptr, Seam().components[3].control);
    EXPECT_NE(nullptr, Seam().components[4].processor);
}

// Checks that component 2 whose Init failed is still configured at lock and run by the chain.
TEST_F(InitializationTest, Component2WithFailedInitStillRuns) {
    components.Config(2).initResult = E_FAIL;
    store->SetUInt32(PKEY_Lfx_StereoOutEnable, 1);
    CreateAndInitialize();
    ASSERT_EQ(S_OK, Lock(kStereo, kStereo));
    Process(Constant(480, 0.5f));
    EXPECT_EQ(1u, log.Matching("2:SetFormats").size());
    EXPECT_EQ(1u, log.Matching("2:SetChainState").size());
    EXPECT_EQ(1u, log.Matching("2:Process").size());
}

struct PostMixCase {
    const char16_t* value;
    bool suppressed;
};

// Checks that only a post-mix effect class id naming the known effect suppresses component 6
// entirely (in either case of its hex digits), while another class id, or a string that is not a
// class id, leaves it in use.
TEST_F(InitializationTest, KnownPostMixEffectSuppressesComponent6) {
    const PostMixCase cases[] = {
        {u"{C79BA6D1-F7B8-4B87-A405-ED9DE29A8B6D}", true},
        {u"{c79ba6d1-f7b8-4b87-a405-ed9de29a8b6d}", true},
        {u"{C79BA6D1-F7B8-4B87-A405-ED9DE29A8B6E}", false},
        {u"not a class id", false},
    };
    for (const PostMixCase& c : cases) {
        store->SetString(PKEY_FX_PostMixEffectClsid, c.value);
        CreateAndInitialize();
        EXPECT_EQ(c.suppressed, Seam().settings.component6Suppressed) << "case " << &c - cases;
        EXPECT_EQ(c.suppressed, log.Matching("6:").empty()) << "case " << &c - cases;
        ReleaseObject();
        log.Clear();
    }
}

struct SelectCase {
    bool has4;
    bool has5;
    bool has2;
    UINT32 stored;
    UINT32 expected;
};

// Checks stereoOutSelect after Initialize: one installed alternative wins whatever the store says.
TEST_F(InitializationTest, StereoOutSelectFollowsInstalledAlternatives) {
    const SelectCase cases[] = {{true, true, true, 1, 1},   {true, true, true, 0, 0}, {true, false, true, 1, 0},
                                {false, true, true, 0, 1},  {false, false, true, 7, 7},
                                {false, false, false, 7, 0}};
    for (const SelectCase& c : cases) {
        components.Config(4).installed = c.has4;
        components.Config(5).installed = c.has5;
        components.Config(2).installed = c.has2;
        store->SetUInt32(PKEY_Lfx_StereoOutSelect, c.stored);
        CreateAndInitialize();
        EXPECT_EQ(c.expected, Seam().settings.stereoOutSelect.pending.load())
            << c.has4 << c.has5 << c.has2 << " stored " << c.stored;
        ReleaseObject();
    }
}

// Checks the enables of an endpoint whose store has none of the keys: readers that ran store 0,
// and stereoOutEnable keeps its 1 when neither component 4 nor 5 exists.
TEST_F(InitializationTest, EmptyStoreDisablesWhatWasRead) {
    components.Config(4).installed = false;
    components.Config(5).installed = false;
    CreateAndInitialize();
    EXPECT_EQ(0u, Seam().settings.multiOutEnable.pending.load());
    EXPECT_EQ(0u, Seam().settings.component3Enable.pending.load());
    EXPECT_EQ(1u, Seam().settings.stereoOutEnable.pending.load());
    EXPECT_EQ(0u, Seam().settings.sysFxDisabled.pending.load());
}

// Checks that multiOutEnable is read for component 4 even when component 1 is absent.
TEST_F(InitializationTest, MultiOutEnableReadForComponent4) {
    components.Config(1).installed = false;
    components.Config(5).installed = false;
    store->SetUInt32(PKEY_Lfx_MultiOutEnable, 9);
    CreateAndInitialize();
    EXPECT_EQ(9u, Seam().settings.multiOutEnable.pending.load());
}

}  // namespace
