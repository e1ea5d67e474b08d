// The built lfxhost.exe with no components of its own (--no-components), so the APO's
// CoCreateInstance of the six component class ids is answered by the COM runtime from the
// registry: by ZAVOFXCOMPONENTS.dll once regsvr32 has registered it, by nothing before. The
// program, ZAVOLFXAPO.dll and ZAVOFXCOMPONENTS.dll lie beside this test program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/lfxhost/tool_test_files.h"
#include "tests/unit/server/test_registry.h"
#include "tests/windows/module_under_test.h"

namespace {

using module_test::RunRegsvr32;
using test_registry::KeyExists;

constexpr std::uint32_t kRate = 48000;

// The class keys of components 1 to 6.
const WCHAR* const kComponentClassKeys[] = {
    L"CLSID\\{BE79D50C-73D1-4C1A-8A4B-79A5E000FA87}", L"CLSID\\{F6F218EB-D925-43C7-BD4A-200ED278E81D}",
    L"CLSID\\{A1B78981-4E84-4C0D-AE67-EF173688221C}", L"CLSID\\{CBEB14A0-9B78-41BC-97D5-EA649DBB338D}",
    L"CLSID\\{1DCF439D-B5D6-436B-A9EB-6847EA9B9940}", L"CLSID\\{91AA17F8-8A7E-4E11-8389-EAA92FC2A9C5}",
};

std::wstring ComponentsDllPath() { return module_test::ProgramFolder() + L"\\ZAVOFXCOMPONENTS.dll"; }

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// The temporary folder's paths are plain ASCII, so they widen character by character.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream stream;
    stream << file.rdbuf();
    return stream.str();
}

// Runs lfxhost.exe from this program's folder with `arguments`, its standard output and error
// going to the file `outputPath`, and returns its exit code, or -1 when it cannot start.
int RunLfxhost(const std::wstring& arguments, const std::string& outputPath) {
    return module_test::RunLfxhost(arguments, Wide(outputPath));
}

// The latency in frames from the "latency" object of lfxhost's JSON summary, or -1.
long long LatencyFrames(const std::string& json) {
    const std::size_t object = json.find("\"latency\": {");
    const std::string key = "\"frames\": ";
    const std::size_t at = object == std::string::npos ? object : json.find(key, object);
    return at == std::string::npos ? -1 : std::atoll(json.c_str() + at + key.size());
}

// Pseudo-random stereo samples in [-0.25, 0.25), different on every channel and frame.
std::vector<float> Noise(std::size_t frames) {
    std::vector<float> samples(frames * 2);
    std::uint32_t state = 12345;
    for (float& sample : samples) {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<float>(state >> 8) / 16777216.0f * 0.5f - 0.25f;
    }
    return samples;
}

class RegisteredComponentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveRegistrations();
        ASSERT_EQ(0, RunRegsvr32(L"/s " + Quoted(module_test::DllPath())));
        input_ = folder_.Path("in.wav");
        samples_ = Noise(kRate);
        tooltest::WriteWave(input_, tooltest::FloatWave(2, kRate, 0x3), samples_);
    }
    void TearDown() override {
        RunRegsvr32(L"/u /s " + Quoted(ComponentsDllPath()));
        RunRegsvr32(L"/u /s " + Quoted(module_test::DllPath()));
        RemoveRegistrations();
    }

    static void RemoveRegistrations() {
        module_test::RemoveRegistration();
        for (const WCHAR* key : kComponentClassKeys) test_registry::DeleteTree(key);
    }

    // Runs lfxhost.exe --no-components with system effects disabled over the input, checks that
    // the output is the input over its whole length (the start run before it, the latency it
    // reports compensated), and returns that latency in frames (-1 when the run failed).
    long long RunWithSysFxDisabled() {
        const std::string summary = folder_.Path("summary.txt");
        const std::string output = folder_.Path("out.wav");
        const int status = RunLfxhost(L"--no-components --json --set PKEY_AudioEndpoint_Disable_SysFx=1 " +
                                          Quoted(Wide(input_)) + L" " + Quoted(Wide(output)),
                                      summary);
        const std::string text = ReadText(summary);
        EXPECT_EQ(0, status) << text;
        if (status != 0) return -1;
        const long long latency = LatencyFrames(text);
        EXPECT_GE(latency, 0) << text;
        if (latency < 0) return -1;
        const tooltest::WaveData out = tooltest::ReadWave(output);
        EXPECT_EQ(kRate, out.frames());
        EXPECT_EQ(2, out.format.channels);
        if (out.frames() != kRate || out.format.channels != 2) return -1;
        EXPECT_TRUE(out.samples == samples_) << "the output is not the input, with " << latency << " frames of latency";
        return latency;
    }

    tooltest::TempFolder folder_;
    std::string input_;
    std::vector<float> samples_;
};

// Checks that the APO gets its components from the registered ZAVOFXCOMPONENTS.dll: before the
// DLL is registered no component exists and the latency is 0; after regsvr32 every class points at
// the DLL, and the equaliser's and the limiter's 240 frames each make the latency and the delay.
TEST_F(RegisteredComponentsTest, ComponentsComeFromTheRegisteredDll) {
    EXPECT_EQ(0, RunWithSysFxDisabled());

    ASSERT_EQ(0, RunRegsvr32(L"/s " + Quoted(ComponentsDllPath())));
    for (const WCHAR* key : kComponentClassKeys) {
        std::wstring server;
        EXPECT_TRUE(test_registry::ReadString(std::wstring(key) + L"\\InprocServer32", nullptr, &server));
        EXPECT_EQ(0, _wcsicmp(ComponentsDllPath().c_str(), server.c_str())) << server;
    }
    EXPECT_EQ(480, RunWithSysFxDisabled());
}

// Checks that regsvr32 /u of both DLLs removes every class key they wrote.
TEST_F(RegisteredComponentsTest, UnregisteringBothDllsRemovesTheirClassKeys) {
    ASSERT_EQ(0, RunRegsvr32(L"/s " + Quoted(ComponentsDllPath())));
    for (const WCHAR* key : kComponentClassKeys) EXPECT_TRUE(KeyExists(key));
    EXPECT_TRUE(KeyExists(module_test::kClassKey));

    EXPECT_EQ(0, RunRegsvr32(L"/u /s " + Quoted(ComponentsDllPath())));
    EXPECT_EQ(0, RunRegsvr32(L"/u /s " + Quoted(module_test::DllPath())));
    for (const WCHAR* key : kComponentClassKeys) EXPECT_FALSE(KeyExists(key)) << key;
    EXPECT_FALSE(KeyExists(module_test::kClassKey));
    EXPECT_FALSE(KeyExists(module_test::kApoKey));
    EXPECT_TRUE(KeyExists(L"CLSID"));
}

}  // namespace
