#include "host_fixture.h"

#include <atomic>
#include <thread>

namespace {

using ThreadsTest = HostFixture;

// Checks that property notifications from another thread while Initialize creates the components,
// and later while a third thread processes audio, are race-free (run under ThreadSanitizer) and
// leave a consistent object.
TEST_F(ThreadsTest, NotificationsDuringInitializeAndProcessing) {
    CreateObject();
    log.SetMuted(true);
    std::atomic<bool> stop{false};
    const PROPERTYKEY keys[] = {PKEY_Lfx_StereoOutSelect, PKEY_Lfx_MultiOutEnable, PKEY_Lfx_Component3Enable,
                                PKEY_Lfx_StereoOutParam2, PKEY_AudioEndpoint_Disable_SysFx};
    std::thread notifier([&] {
        UINT32 value = 0;
        while (!stop.load()) {
            for (const PROPERTYKEY& key : keys) {
                store->SetUInt32(key, value++ % 2);
                enumerators.Notify(key);
            }
        }
    });
    ASSERT_EQ(S_OK, Initialize());
    ASSERT_EQ(S_OK, Lock(kStereo, kStereo, 48000.0f, 1024));
    std::vector<float> input(2 * 480, 0.25f);
    std::thread processor([&] {
        for (int i = 0; i < 400; ++i) Process(input);
    });
    processor.join();
    stop = true;
    notifier.join();
    log.SetMuted(false);
    for (int n = 0; n < kComponentCount; ++n) EXPECT_NE(nullptr, Seam().components[n].processor);
    EXPECT_LE(Seam().settings.stereoOutSelect.pending.load(), 1u);
}

}  // namespace
