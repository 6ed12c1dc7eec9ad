// Audio support on a machine whose sound server cannot be reached: no device at all. The
// settings dialog says so and switches its controls off; the recorder cannot record.
#include "audio/AudioRecorder.h"
#include "audio/AudioSet.h"
#include "tests/integration/FakeMainDialog.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QMediaDevices>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(NoSoundDevices, SettingsSayAudioCannotStart) {
    ASSERT_TRUE(QMediaDevices::audioInputs().isEmpty() && QMediaDevices::audioOutputs().isEmpty())
        << "this test runs with a sound server that cannot be reached";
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
    for (int id : {CAudioSet::kInputId, CAudioSet::kOutputId, CAudioSet::kFormatId, CAudioSet::kFolderId})
        EXPECT_FALSE(dialog.GetDlgItem(id)->isEnabled()) << id;
    // OK then writes audio support off.
    dialog.accept();
    EXPECT_EQ(main.ini().GetInt("AudioRecorder", "Abilitato", -1), 0);

    CAudioRecorder recorder;
    recorder.mainDialog = &main;
    ASSERT_TRUE(recorder.Create(CAudioRecorder::kTemplateId, nullptr));
    EXPECT_EQ(recorder.engine.Init(), 1);
    EXPECT_EQ(recorder.Record(true, "x.wav", dir.path()), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("x.wav")));
}
