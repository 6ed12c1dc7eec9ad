// Audio support on a machine that plays but cannot record: a sound server of this test's own
// with one output and no input. Without an input device audio support does not start: the
// settings dialog says so and switches it off, and the recorder neither records nor plays.
#include "audio/AudioRecorder.h"
#include "audio/AudioSet.h"
#include "tests/integration/FakeMainDialog.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMediaDevices>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {
bool g_serverUp = false;
}

TEST(NoInputDevice, AudioSupportDoesNotStart) {
    if (!g_serverUp) {
        if (qEnvironmentVariableIsSet("VYX_IN_SESSION"))
            FAIL() << "pulseaudio could not be started for this test";
        GTEST_SKIP() << "no pulseaudio";
    }
    ASSERT_TRUE(QMediaDevices::audioInputs().isEmpty());
    ASSERT_FALSE(QMediaDevices::audioOutputs().isEmpty()) << "the sound server has its output";

    CWaveEngine engine;
    EXPECT_EQ(engine.Init(), 1);
    EXPECT_FALSE(engine.IsInitialised());

    QTemporaryDir dir;
    vyxtest::FakeMainDialog main(dir.path());
    main.ini().WriteInt("AudioRecorder", "Abilitato", 1);
    vyxtest::MessageBoxRecorder boxes;
    CAudioSet dialog(main.ini());
    dialog.mainDialog = &main;
    ASSERT_TRUE(dialog.Create(CAudioSet::kTemplateId, nullptr));
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, "Error in the initialization of the audio support.");
    EXPECT_EQ(dialog.enabled, 0);
    EXPECT_FALSE(dialog.DlgItem<QAbstractButton>(CAudioSet::kEnabledId)->isChecked());
    dialog.accept();
    EXPECT_EQ(main.ini().GetInt("AudioRecorder", "Abilitato", -1), 0);

    CAudioRecorder recorder;
    recorder.mainDialog = &main;
    ASSERT_TRUE(recorder.Create(CAudioRecorder::kTemplateId, nullptr));
    EXPECT_EQ(recorder.engine.Init(), 1);
    EXPECT_NE(recorder.Record(true, "x.wav", dir.path()), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x.wav")));
}

int main(int argc, char** argv) {
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // A sound server with a null sink only: its monitor is no input device of the system.
    QTemporaryDir runtime;
    const QString socket = runtime.filePath("native");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PULSE_RUNTIME_PATH", runtime.filePath("pulse"));
    env.insert("PULSE_STATE_PATH", runtime.filePath("state"));
    env.remove("PULSE_SERVER");
    // Off the session bus, where the test services' own sound server has its name.
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    QProcess pulse;
    pulse.setProcessEnvironment(env);
    pulse.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    pulse.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                               "-L", "module-native-protocol-unix socket=" + socket,
                               "-L", "module-null-sink sink_name=vyx_output_only"});
    if (pulse.waitForStarted(5000)) {
        const QDeadlineTimer deadline(15000);
        while (!QFileInfo::exists(socket) && !deadline.hasExpired() && pulse.state() == QProcess::Running)
            QThread::msleep(20);
        g_serverUp = QFileInfo::exists(socket);
    }
    qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    pulse.terminate();
    if (!pulse.waitForFinished(5000))
        pulse.kill();
    pulse.waitForFinished(2000);
    return result;
}
