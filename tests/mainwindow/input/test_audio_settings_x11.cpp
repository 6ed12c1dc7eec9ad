// The audio settings as a user of a first start meets them (audio support off, no folder chosen
// for the recordings), clicked and typed into with a real mouse and keyboard: audio support
// ticked and OK pressed with the folder left empty is taken (the recordings go to the data
// folder); a folder of one letter is refused with its message and the settings stay open.
#include "audio/AudioSet.h"
#include "shared/Ini.h"
#include "shared/Registry.h"
#include "tests/mainwindow/companions/CompanionWindow.h"
#include "tests/mainwindow/input/RealInput.h"
#include "tests/support/MainLoop.h"
#include "tests/support/XServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace vyxtest;

namespace {

constexpr int kExitId = 1094;

}  // namespace

TEST(AudioSettingsOnX, OkTakesAnEmptyFolderAsTheDataFolderAndRefusesAOneLetterOne) {
    if (sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    if (!qEnvironmentVariableIsSet("VYX_PULSE_READY")) {
        if (servicesRequired()) FAIL() << "no sound server";
        GTEST_SKIP() << "no sound server (run under scripts/test-services.sh)";
    }
    CompanionWindow w;
    CMyFontDialog::SetMainWindow(w.dlg.get());
    struct Case {
        const char* folder;  // typed into the folder field ("" leaves it empty)
        bool taken;
    };
    const Case cases[] = {{"", true}, {"C", false}, {" ", true}};
    std::vector<std::function<void()>> steps;
    for (const Case& c : cases) {
        steps.push_back([&w, c] {
            SCOPED_TRACE(std::string("folder \"") + c.folder + '"');
            w.ini().WriteInt(QStringLiteral("AudioRecorder"), QStringLiteral("Abilitato"), 0);
            vyx::writeProfileString(QStringLiteral("AudioRecorder"), QStringLiteral("AudioFolder"), QString());
            w.boxes.boxes.clear();
            bool closedByOk = false;
            whenModalOpens([&](QWidget* modal) {
                auto* settings = qobject_cast<CAudioSet*>(modal);
                if (!settings || !QTest::qWaitForWindowExposed(settings) || !settled(settings)) return;
                ASSERT_TRUE(clickOn(settings->GetDlgItem(CAudioSet::kEnabledId)));
                ASSERT_TRUE(pumpUntil([&] { return settings->GetDlgItem(CAudioSet::kFolderId)->isEnabled(); }));
                auto* folder = settings->DlgItem<QLineEdit>(CAudioSet::kFolderId);
                ASSERT_TRUE(folder);
                EXPECT_EQ(folder->text(), QString()) << "a first start has chosen no folder";
                if (*c.folder) {
                    ASSERT_TRUE(clickOn(folder));
                    ASSERT_TRUE(typeText(QString::fromLatin1(c.folder)));
                }
                ASSERT_TRUE(clickOn(settings->GetDlgItem(1)));  // OK
                closedByOk = pumpUntil([&] { return !settings->isVisible(); }, vyxtest::kUiReactionMs);
                if (!closedByOk) {
                    ASSERT_TRUE(clickOn(settings->GetDlgItem(2)));  // Cancel
                    pumpUntil([&] { return !settings->isVisible(); }, vyxtest::kUiReactionMs);
                }
            });
            w.dlg->RunAudioSettings();
            QStringList told;
            for (const auto& box : w.boxes.boxes) told << box.text;
            EXPECT_EQ(closedByOk, c.taken) << told.join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(told.contains(QStringLiteral("Folder for audio files not valid")), !c.taken)
                << told.join(QStringLiteral(" | ")).toStdString();
            if (c.taken) {
                EXPECT_EQ(w.ini().GetInt(QStringLiteral("AudioRecorder"), QStringLiteral("Abilitato"), -1), 1);
                EXPECT_EQ(vyx::profileString(QStringLiteral("AudioRecorder"), QStringLiteral("AudioFolder"),
                                             QStringLiteral("unset")),
                          QString());
            } else {
                EXPECT_EQ(w.ini().GetInt(QStringLiteral("AudioRecorder"), QStringLiteral("Abilitato"), -1), 0);
            }
        });
    }
    steps.push_back([&w] { ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(kExitId))); });
    const std::size_t count = steps.size();
    const MainLoopRun r = runMainLoop(*w.dlg, std::move(steps));
    EXPECT_EQ(r.stepsRun, int(count));
    CMyFontDialog::SetMainWindow(nullptr);
}
