#include "host_fixture.h"

#include <iterator>

namespace {

using SettingsTest = HostFixture;

// Where a reader stores its value, for the routing table below.
std::atomic<std::uint32_t>& Target(LfxApoTestSeam host, const PROPERTYKEY& key) {
    EffectSettings& s = host.settings;
    if (IsSameKey(key, PKEY_AudioEndpoint_Disable_SysFx)) return s.sysFxDisabled.pending;
    if (IsSameKey(key, PKEY_Lfx_MultiOutEnable)) return s.multiOutEnable.pending;
    if (IsSameKey(key, PKEY_Lfx_Component3Enable)) return s.component3Enable.pending;
    if (IsSameKey(key, PKEY_Lfx_Component3Param1)) return s.component3Param1;
    if (IsSameKey(key, PKEY_Lfx_StereoOutEnable)) return s.stereoOutEnable.pending;
    if (IsSameKey(key, PKEY_Lfx_StereoOutSelect)) return s.stereoOutSelect.pending;
    if (IsSameKey(key, PKEY_Lfx_StereoOutParam2)) return s.stereoOutParam2;
    if (IsSameKey(key, PKEY_Lfx_StereoOutParam3)) return s.stereoOutParam3;
    if (IsSameKey(key, PKEY_Lfx_StereoOutParam4)) return s.stereoOutParam4;
    return s.stereoOutParam5;
}

struct RouteCase {
    const PROPERTYKEY* key;
    int installed;  // the only component installed (0: none)
    bool read;
};

// Checks the routing of OnPropertyValueChanged: each key's reader runs only when its component is
// present, and every notification requests a fade.
TEST_F(SettingsTest, RoutesEachKeyToItsReader) {
    const RouteCase cases[] = {
        {&PKEY_AudioEndpoint_Disable_SysFx, 0, true}, {&PKEY_Lfx_MultiOutEnable, 1, true},
        {&PKEY_Lfx_MultiOutEnable, 4, false},         {&PKEY_Lfx_Component3Enable, 3, true},
        {&PKEY_Lfx_Component3Enable, 1, false},       {&PKEY_Lfx_Component3Param1, 3, true},
        {&PKEY_Lfx_StereoOutEnable, 4, true},         {&PKEY_Lfx_StereoOutEnable, 5, true},
        {&PKEY_Lfx_StereoOutEnable, 2, false},        {&PKEY_Lfx_StereoOutParam4, 5, true},
        {&PKEY_Lfx_StereoOutParam5, 5, true},         {&PKEY_Lfx_StereoOutParam2, 4, true},
        {&PKEY_Lfx_StereoOutParam2, 5, false},        {&PKEY_Lfx_StereoOutParam3, 4, true},
        {&PKEY_Lfx_StereoOutParam3, 5, false},
    };
    for (const RouteCase& c : cases) {
        for (int n = 1; n <= kComponentCount; ++n) components.Config(n).installed = n == c.installed;
        store->Remove(*c.key);
        CreateAndInitialize();
        Seam().fadeRequested.store(0);
        Target(Seam(), *c.key).store(0xDEAD);
        store->SetUInt32(*c.key, 42);
        EXPECT_EQ(S_OK, enumerators.Notify(*c.key));
        EXPECT_EQ(1u, Seam().fadeRequested.load());
        EXPECT_EQ(c.read ? 42u : 0xDEADu, Target(Seam(), *c.key).load()) << "key pid " << c.key->pid
                                                                         << " component " << c.installed;
        ReleaseObject();
    }
}

// The settings a component's readers can read, in the column order of the table below; the store
// holds 11 + column for each.
const PROPERTYKEY* const kComponentKeys[] = {
    &PKEY_Lfx_MultiOutEnable,  &PKEY_Lfx_StereoOutEnable, &PKEY_Lfx_StereoOutSelect,
    &PKEY_Lfx_StereoOutParam2, &PKEY_Lfx_StereoOutParam3, &PKEY_Lfx_StereoOutParam4,
    &PKEY_Lfx_StereoOutParam5, &PKEY_Lfx_Component3Enable, &PKEY_Lfx_Component3Param1,
};

struct ReadersCase {
    int installed;  // the only component installed (0: none)
    UINT32 expected[std::size(kComponentKeys)];
};

// Checks that Initialize runs exactly the readers of each component it creates: read settings
// hold the stored value (stereoOutSelect after the presence rule), the others their constructed one.
TEST_F(SettingsTest, InitializeReadsTheSettingsOfCreatedComponents) {
    const ReadersCase cases[] = {
        //  multi stereo select p2  p3  p4  p5  c3  c3p1
        {0, {1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {1, {11, 1, 0, 0, 0, 0, 0, 0, 0}},
        {2, {1, 1, 13, 0, 0, 0, 0, 0, 0}},
        {3, {1, 1, 0, 0, 0, 0, 0, 18, 19}},
        {4, {11, 12, 0, 14, 15, 16, 17, 0, 0}},
        {5, {11, 12, 1, 0, 0, 16, 17, 0, 0}},
        {6, {1, 1, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (std::size_t k = 0; k < std::size(kComponentKeys); ++k)
        store->SetUInt32(*kComponentKeys[k], static_cast<UINT32>(11 + k));
    for (const ReadersCase& c : cases) {
        for (int n = 1; n <= kComponentCount; ++n) components.Config(n).installed = n == c.installed;
        CreateAndInitialize();
        for (std::size_t k = 0; k < std::size(kComponentKeys); ++k)
            EXPECT_EQ(c.expected[k], Target(Seam(), *kComponentKeys[k]).load())
                << "component " << c.installed << " column " << k;
        ReleaseObject();
    }
}

// Checks that unrelated keys still request a fade, and that nothing happens without a store.
TEST_F(SettingsTest, UnrelatedKeysRequestAFadeOnly) {
    CreateAndInitialize();
    Seam().fadeRequested.store(0);
    const PROPERTYKEY unrelated = {{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}}, 3};
    EXPECT_EQ(S_OK, enumerators.Notify(unrelated));
    EXPECT_EQ(S_OK, enumerators.Notify(PKEY_FX_PostMixEffectClsid));
    EXPECT_EQ(1u, Seam().fadeRequested.load());
    ReleaseObject();

    CreateObject();
    Seam().fadeRequested.store(0);
    IMMNotificationClient* client = nullptr;
    ASSERT_EQ(S_OK, apo->QueryInterface(IID_IMMNotificationClient, reinterpret_cast<void**>(&client)));
    EXPECT_EQ(S_OK, client->OnPropertyValueChanged(WIDE("x"), PKEY_AudioEndpoint_Disable_SysFx));
    EXPECT_EQ(S_OK, client->OnDeviceAdded(WIDE("x")));
    EXPECT_EQ(S_OK, client->OnDeviceRemoved(WIDE("x")));
    EXPECT_EQ(S_OK, client->OnDeviceStateChanged(WIDE("x"), 1));
    EXPECT_EQ(S_OK, client->OnDefaultDeviceChanged(eRender, eConsole, WIDE("x")));
    EXPECT_EQ(0u, Seam().fadeRequested.load());
    client->Release();
}

struct FallbackCase {
    const PROPERTYKEY* key;
    bool keepsValue;  // false: an absent, mistyped or failing key reads as 0
};

// Checks the "absent, wrong type, failed" rule: parameters 2, 3, 4 and component3Param1 keep their
// last value, everything else reads 0.
TEST_F(SettingsTest, MissingValuesFollowEachKeysRule) {
    const FallbackCase cases[] = {
        {&PKEY_AudioEndpoint_Disable_SysFx, false}, {&PKEY_Lfx_MultiOutEnable, false},
        {&PKEY_Lfx_StereoOutEnable, false},          {&PKEY_Lfx_Component3Enable, false},
        {&PKEY_Lfx_StereoOutParam5, false},          {&PKEY_Lfx_StereoOutParam2, true},
        {&PKEY_Lfx_StereoOutParam3, true},           {&PKEY_Lfx_StereoOutParam4, true},
        {&PKEY_Lfx_Component3Param1, true},
    };
    CreateAndInitialize();
    for (const FallbackCase& c : cases) {
        for (int variant = 0; variant < 3; ++variant) {
            store->SetUInt32(*c.key, 5);
            enumerators.Notify(*c.key);
            ASSERT_EQ(5u, Target(Seam(), *c.key).load());
            if (variant == 0) store->Remove(*c.key);
            if (variant == 1) store->SetString(*c.key, u"5");
            if (variant == 2) store->FailKey(*c.key, E_FAIL);
            enumerators.Notify(*c.key);
            EXPECT_EQ(c.keepsValue ? 5u : 0u, Target(Seam(), *c.key).load()) << "pid " << c.key->pid << " variant "
                                                                            << variant;
        }
    }
}

}  // namespace
