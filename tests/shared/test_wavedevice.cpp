// Wave devices by saved name, against the system's audio devices (the private PulseAudio server
// of the test services when it runs).
#include "shared/WaveDevice.h"

#include "shared/Registry.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace {

// The tests that need real audio devices run only when the environment sets VYX_PULSE_READY to
// exactly "1".
bool pulseReady() { return qgetenv("VYX_PULSE_READY") == "1"; }

TEST(WaveDeviceTest, DefaultAndUnknownNamesSelectTheDefaultDevice) {
    CWaveDevice dev(3);
    // The name of the default entry, with its two leading blanks, selects the default: the call
    // returns -1 and sets id to WAVE_MAPPER.
    EXPECT_EQ(dev.SelectByName(false, "  Default"), -1);
    EXPECT_EQ(dev.id, WAVE_MAPPER);
    // id is moved off WAVE_MAPPER first, so the next call is seen to set it again.
    dev.id = 0;
    EXPECT_EQ(dev.SelectByName(true, "No such card"), -1);
    EXPECT_EQ(dev.id, WAVE_MAPPER);
    EXPECT_EQ(dev.SelectByName(true, " Default"), -1) << "one blank is a name like any other";
    // The copy keeps the id that was selected.
    CWaveDevice copy(dev);
    EXPECT_EQ(copy.id, WAVE_MAPPER);
    // An index past the device list gives an empty name.
    EXPECT_EQ(CWaveDevice::GetOutputName(100000), "");
    EXPECT_EQ(CWaveDevice::InputNames().value(0), "  Default");
    EXPECT_EQ(CWaveDevice::ProfileSection(), "AudioRecorder");
}

TEST(WaveDeviceTest, FindsThePrivateNullSinkAndRemapSourceByName) {
    if (!pulseReady()) GTEST_SKIP() << "no private PulseAudio server (run under scripts/test-services.sh)";
    CWaveDevice out;
    const int o = out.SelectByName(false, "VYX_Null_Output");
    // On failure the message lists every output name that was found.
    ASSERT_GE(o, 0) << CWaveDevice::OutputNames().join(" | ").toStdString();
    EXPECT_EQ(out.id, static_cast<std::uint32_t>(o));
    EXPECT_EQ(CWaveDevice::GetOutputName(static_cast<std::uint32_t>(o)), "VYX_Null_Output");
    EXPECT_EQ(out.OutputDevice().description(), "VYX_Null_Output");
    // Both formats are built by MakeFormat from channels, sample rate and bits per sample.
    EXPECT_TRUE(out.CanPlay(CWaveDevice::MakeFormat(1, 8000, 16)));
    EXPECT_FALSE(out.CanPlay(CWaveDevice::MakeFormat(1, 8000, 12))) << "no such sample format";

    CWaveDevice in;
    const int i = in.SelectByName(true, "VYX_Remap_Input");
    ASSERT_GE(i, 0) << CWaveDevice::InputNames().join(" | ").toStdString();
    EXPECT_EQ(CWaveDevice::GetInputName(static_cast<std::uint32_t>(i)), "VYX_Remap_Input");
    EXPECT_TRUE(in.CanRecord(CWaveDevice::MakeFormat(1, 11025, 16)));
    EXPECT_TRUE(CWaveDevice::OutputNames().contains("VYX_Null_Output"));
}

TEST(WaveDeviceTest, SelectSavedReadsTheProgramsProfile) {
    // The section is removed and synced first, so values from an earlier run cannot change the
    // result; the check before the skip needs no audio server.
    QSettings profile("OSTREL", "IC7000VYX");
    profile.remove("AudioRecorder");
    profile.sync();
    CWaveDevice dev(0);
    EXPECT_EQ(dev.SelectSaved(false), -1) << "nothing saved: the default device";
    EXPECT_EQ(dev.id, WAVE_MAPPER);
    if (!pulseReady()) GTEST_SKIP() << "no private PulseAudio server";
    ASSERT_TRUE(vyx::writeProfileString("AudioRecorder", "AudioOutput", "VYX_Null_Output"));
    ASSERT_TRUE(vyx::writeProfileString("AudioRecorder", "AudioInput", "Gone USB card"));
    // The saved output name is found, so its index is returned and id points at it.
    EXPECT_GE(dev.SelectSaved(false), 0);
    EXPECT_EQ(CWaveDevice::GetOutputName(dev.id), "VYX_Null_Output");
    // The saved input names a card that is not there, so the default is chosen as for an unknown
    // name.
    EXPECT_EQ(dev.SelectSaved(true), -1) << "a device that is no longer there: the default";
    EXPECT_EQ(dev.id, WAVE_MAPPER);
    // The saved section is removed again so that later runs start without it.
    profile.remove("AudioRecorder");
}

}  // namespace
