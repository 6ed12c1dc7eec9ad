// The setup dialogs drawn on a real X server: a private Xvfb with openbox, the xcb platform, and
// each dialog's picture grabbed back from the server (not a widget's own rendering); the setup
// dialog pointed at and clicked with a real mouse (xdotool).
#include "setup/ComSet.h"
#include "setup/IC7000VYXSetup.h"
#include "setup/Limiti.h"
#include "setup/PTTSet.h"
#include "audio/AudioSet.h"
#include "shared/Language.h"
#include "shared/Registry.h"
#include "shared/ToolTipLoc.h"
#include "tests/mainwindow/input/RealInput.h"
#include "tests/setup/SetupFixture.h"
#include "tests/support/PumpUntil.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include "tests/support/XServer.h"

#include <gtest/gtest.h>


namespace {

QImage grabFromServer(QWidget* w) { return vyxtest::grabWindowFromServer(w); }
int inkIn(const QImage& image, const QRect& rect) { return vyxtest::inkCount(image, rect); }
void save(const QImage& image, const char* name) { vyxtest::saveScreenshot(image, QString::fromLatin1(name)); }

// Pixels of exactly this colour in `rect`.
int countColour(const QImage& image, const QRect& rect, QRgb colour) {
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

}  // namespace

TEST(SetupOnX, SetupDialogDrawsItsControlsAndColourSample) {
    vyxtest::SetupFolder f;
    f.ini().WriteInt("AudioRecorder", "Abilitato", 0);
    CIC7000VYXSetup dlg;
    dlg.mainDialog = &f.main;
    ASSERT_TRUE(dlg.Create(CIC7000VYXSetup::kTemplateId, nullptr));
    const QImage image = grabFromServer(&dlg);
    save(image, "setup-130");
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(inkIn(image, image.rect()), image.width() * image.height() / 50);
    // Each status line shows its text on its button.
    for (int id : {1184, 1185, 1186, 1}) {
        QWidget* w = dlg.GetDlgItem(id);
        EXPECT_GT(inkIn(image, QRect(w->mapTo(&dlg, QPoint(0, 0)), w->size())), 20) << id;
    }
    // The colour sample: the panel's black background and its green "14".
    QWidget* sample = dlg.GetDlgItem(1182);
    const QRect sampleRect(sample->mapTo(&dlg, QPoint(0, 0)), sample->size());
    EXPECT_GT(countColour(image, sampleRect.adjusted(3, 3, -3, -3), qRgb(0, 0, 0)), sampleRect.width() * 2);
    EXPECT_GT(countColour(image, sampleRect, qRgb(90, 230, 90)), 10);
    dlg.hide();
}

TEST(SetupOnX, SubDialogsDraw) {
    vyxtest::SetupFolder f;
    f.ini().WriteInt("AudioRecorder", "Abilitato", 0);
    CIC7000VYXSetup setup;
    setup.mainDialog = &f.main;
    ASSERT_TRUE(setup.Create(CIC7000VYXSetup::kTemplateId, nullptr));

    CComSet com;
    com.setupDialog = &setup;
    com.mainDialog = &f.main;
    ASSERT_TRUE(com.Create(CComSet::kTemplateId, nullptr));
    CLimiti limits;
    for (int r = 0; r < vyx::kBandRows; ++r) f.main.bands[std::size_t(r)] = vyx::bandDefaults()[std::size_t(r)].entry;
    limits.mainDialog = &f.main;
    ASSERT_TRUE(limits.Create(CLimiti::kTemplateId, nullptr));
    CPTTSet ptt(f.ini());
    ptt.setupDialog = &setup;
    ASSERT_TRUE(ptt.Create(CPTTSet::kTemplateId, nullptr));

    const struct { CMyFontDialog* dlg; const char* name; int control; } dialogs[] = {
        {&com, "comset-242", 1020}, {&limits, "limits-153", 1117}, {&ptt, "ptt-243", 1015}};
    for (const auto& d : dialogs) {
        const QImage image = grabFromServer(d.dlg);
        save(image, d.name);
        ASSERT_FALSE(image.isNull()) << d.name;
        EXPECT_GT(inkIn(image, image.rect()), image.width() * image.height() / 100) << d.name;
        QWidget* w = d.dlg->GetDlgItem(d.control);
        EXPECT_GT(inkIn(image, QRect(w->mapTo(d.dlg, QPoint(0, 0)), w->size())), 20) << d.name;
        d.dlg->hide();
    }
}


namespace {

// The setup dialog shown on the screen with the input focus, as the configuration command opens
// it.
struct ShownSetup {
    explicit ShownSetup(vyxtest::SetupFolder& f) {
        dlg.mainDialog = &f.main;
        created = dlg.Create(CIC7000VYXSetup::kTemplateId, nullptr);
        if (!created) return;
        dlg.show();
        up = QTest::qWaitForWindowExposed(&dlg, 5000) && vyxtest::settled(&dlg) && vyxtest::hasXFocus(&dlg);
    }
    ~ShownSetup() { dlg.hide(); }
    CIC7000VYXSetup dlg;
    bool created = false;
    bool up = false;
};

// The tooltip the pointer raises over `w` within `ms` (empty: none).
QString tipOver(QWidget* w, int ms) {
    QToolTip::hideText();
    vyxtest::pointAt(w->window(), QPoint(2, 2));
    vyxtest::pumpUntil([] { return !QToolTip::isVisible(); }, 1000);
    vyxtest::pointAt(w);
    vyxtest::pumpUntil([] { return QToolTip::isVisible(); }, ms);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

}  // namespace

// The dialog's tips follow its own ToolTips setting, read when it opened, whatever the program
// started with.
TEST(SetupOnX, TipsFollowTheSettingReadAtOpening) {
    const struct { bool programWide; int stored; bool shown; } cases[] = {
        {false, 1, true}, {true, 0, false}, {true, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "program " << c.programWide << ", setting " << c.stored);
        vyxtest::SetupFolder f;
        f.ini().WriteInt("AudioRecorder", "Abilitato", 0);
        f.ini().WriteInt("Setup", "ToolTips", c.stored);
        CToolTipLoc::SetToolTipsOn(c.programWide);
        {
            ShownSetup s(f);
            ASSERT_TRUE(s.created);
            ASSERT_TRUE(s.up) << "the dialog is not on the screen with the focus";
            // Restore Default: "Restore the default settings" (string 1090).
            QWidget* button = s.dlg.GetDlgItem(1262);
            const QString tip = tipOver(button, c.shown ? 5000 : 2500);
            if (c.shown)
                EXPECT_EQ(tip, theLanguage().GetText(1090));
            else
                EXPECT_TRUE(tip.isEmpty()) << tip.toStdString();
        }
        CToolTipLoc::SetToolTipsOn(true);
    }
}

// The audio settings opened from the audio line and closed with OK: the status lines stay as
// they were built at opening (no second start of the sound system).
TEST(SetupOnX, TheAudioLineStaysAfterTheAudioSettings) {
    if (!qEnvironmentVariableIsSet("VYX_PULSE_READY")) {
        if (vyxtest::servicesRequired()) FAIL() << "no sound server";
        GTEST_SKIP() << "no sound server (run under scripts/test-services.sh)";
    }
    vyxtest::SetupFolder f;
    f.ini().WriteInt("AudioRecorder", "Abilitato", 1);
    ShownSetup s(f);
    ASSERT_TRUE(s.created);
    ASSERT_TRUE(s.up);
    const QString before = s.dlg.GetDlgItemText(1186);
    ASSERT_TRUE(before.startsWith("Audio : ")) << before.toStdString();
    bool closed = false, seen = false;
    vyxtest::onModal<CAudioSet>([&](CAudioSet* audio) {
        if (!QTest::qWaitForWindowExposed(audio) || !vyxtest::settled(audio)) return;
        // Audio support switched off, and OK.
        ASSERT_TRUE(vyxtest::clickOn(audio->GetDlgItem(CAudioSet::kEnabledId)));
        ASSERT_TRUE(vyxtest::pumpUntil([&] { return !audio->GetDlgItem(CAudioSet::kFolderId)->isEnabled(); }));
        ASSERT_TRUE(vyxtest::clickOn(audio->GetDlgItem(1)));
        closed = vyxtest::pumpUntil([&] { return !audio->isVisible(); }, 3000);
        if (!closed) audio->reject();
    }, &seen);
    const int boxes = int(f.boxes.boxes.size());
    ASSERT_TRUE(vyxtest::clickOn(s.dlg.GetDlgItem(1186)));
    ASSERT_TRUE(vyxtest::pumpUntil([&] { return closed; }, 10000)) << "the audio settings did not close with OK";
    EXPECT_EQ(f.ini().GetInt("AudioRecorder", "Abilitato", -1), 0);
    QTest::qWait(200);
    EXPECT_EQ(s.dlg.GetDlgItemText(1186), before);
    EXPECT_EQ(int(f.boxes.boxes.size()), boxes) << f.boxTexts().join(" | ").toStdString();
}

// Restore Default clicked and confirmed while the settings file cannot be written: the user is
// told nothing was saved, and nothing is: the next start keeps the fonts and window places.
TEST(SetupOnX, RestoreDefaultThatCannotSaveLeavesTheNextStartAlone) {
    vyxtest::SetupFolder f;
    f.ini().WriteInt("AudioRecorder", "Abilitato", 0);
    f.ini().WriteString("Setup", "Log", "/tmp/old.log");
    const QByteArray before = f.iniBytes();
    ShownSetup s(f);
    ASSERT_TRUE(s.created);
    ASSERT_TRUE(s.up);
    vyxtest::ReadOnlyFolder readOnly(f.folder.path());
    VYX_REQUIRE_MOUNTED(readOnly);
    ASSERT_TRUE(vyxtest::clickOn(s.dlg.GetDlgItem(1262)));
    ASSERT_TRUE(vyxtest::pumpUntil([&] { return f.boxes.boxes.size() >= 2; }, 5000)) << f.boxTexts().join(" | ").toStdString();
    EXPECT_EQ(f.boxTexts().first(), "ATTENTION !!!\nRestore the default settings of the program ?");
    EXPECT_TRUE(f.boxTexts().last().startsWith("The settings could not be saved:")) << f.boxTexts().last().toStdString();
    EXPECT_EQ(f.iniBytes(), before);
    EXPECT_EQ(vyx::profileInt("CurrentSet", "ResetPosition", 0), 0);
    EXPECT_FALSE(f.main.driverSetupDone);
    EXPECT_TRUE(s.dlg.isVisible());
}
