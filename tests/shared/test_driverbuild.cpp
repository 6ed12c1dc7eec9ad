// The network driver's build of the shared support: its own profile, tooltips created as asked,
// text message boxes with the driver's name.
#include "shared/Ini.h"
#include "shared/Language.h"
#include "shared/Registry.h"
#include "shared/ToolTipLoc.h"
#include "shared/WaveDevice.h"

#include "TestSupport.h"
#include "platform/WinTypes.h"

#include <QDialog>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DriverBuildTest, ProfileAndAudioSectionAreTheDrivers) {
    EXPECT_EQ(vyx::profileApplication(), "VYXClient2");
    EXPECT_EQ(CWaveDevice::ProfileSection(), "Audio");
    // Clearing the Audio group first means a value left by an earlier run cannot decide what
    // SelectSaved finds. The group is cleared again at the end for the same reason.
    QSettings("OSTREL", "VYXClient2").remove("Audio");
    ASSERT_TRUE(vyx::writeProfileString("Audio", "AudioOutput", "Gone card"));
    EXPECT_EQ(QSettings("OSTREL", "VYXClient2").value("Audio/AudioOutput").toString(), "Gone card");
    // The saved output is a name expected to match no device. SelectSaved then returns -1 and
    // leaves the device on WAVE_MAPPER.
    CWaveDevice dev(0);
    EXPECT_EQ(dev.SelectSaved(false), -1);
    EXPECT_EQ(dev.id, WAVE_MAPPER);
    QSettings("OSTREL", "VYXClient2").remove("Audio");
}

TEST(DriverBuildTest, ToolTipsKeepTheStyleAndTheSystemFont) {
    QDialog dialog;
    dialog.setFont(QFont("DejaVu Sans", 19));
    CToolTipLoc tips;
    // The dialog is given a 19-point font. The test expects the tips to keep style 0x40 and to
    // have no font of their own, so they do not take over the dialog's large font.
    ASSERT_TRUE(tips.Create(&dialog, &theLanguage(), 0x40));
    EXPECT_EQ(tips.Style(), 0x40u);
    EXPECT_FALSE(tips.HasOwnFont());
}

TEST(DriverBuildTest, MessageBoxesCarryTheDriversName) {
    // The recorder answers IDNO to each box, so MessageBoxText returns without a user. The one box
    // recorded must carry the driver's application name as its caption.
    vyxtest::MessageBoxRecorder boxes(vyx::IDNO);
    EXPECT_EQ(theLanguage().MessageBoxText("Connection lost", vyx::MB_YESNO, 7), vyx::IDNO);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].caption, "VYXClient2");
    EXPECT_EQ(boxes.boxes[0].text, "Connection lost");
}

TEST(DriverBuildTest, StringBufferReadsAreBoundByTheBufferOnly) {
    QTemporaryDir dir;
    CIni ini(dir.filePath("host.ini"));
    ASSERT_TRUE(ini.WriteString("Setup", "Long", QString(100, 'v')));
    char buf[128];
    EXPECT_EQ(ini.GetStringBuf("Setup", "Long", buf, sizeof buf), 100);
    EXPECT_EQ(QByteArray(buf), QByteArray(100, 'v'));
    // A 10-byte buffer fits 9 characters and a terminator, so 9 is returned. With 128 bytes all
    // 100 come back, unlike the 64-character bound that test_ini expects.
    EXPECT_EQ(ini.GetStringBuf("Setup", "Long", buf, 10), 9);
    EXPECT_EQ(QByteArray(buf), QByteArray(9, 'v'));
}

}  // namespace
