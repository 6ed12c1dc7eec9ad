// The setup dialogs working on the real main window, linked to the simulated transceiver in
// process: the band-edge request and the re-read after Save reach the radio, and Driver Setup
// takes the window off line before the driver's own setup runs.
#include "app/ConnectionSetup.h"
#include "app/DlgLng.h"
#include "app/IC7000VYXApp.h"
#include "controls/ColourScheme.h"
#include "controls/NumEdit.h"
#include "integration/MainDialogHost.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "platform/WinTypes.h"
#include "setup/ComSet.h"
#include "setup/IC7000VYXSetup.h"
#include "setup/Limiti.h"
#include "shared/Ini.h"
#include "shared/Registry.h"
#include "simulator/SimulatedRig.h"
#include "tests/support/SimWindow.h"
#include "tests/setup/SetupFixture.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

using namespace vyx;

namespace {

using vyxtest::pumpUntil;

// Whole frames the radio received, as hex text.
QStringList wire(const vyxsim::SimulatedRig& sim) {
    QStringList out;
    for (const QByteArray& f : sim.framesForRig()) out << QString::fromLatin1(f.toHex(' ').toUpper());
    return out;
}

class Window : public vyxtest::SimWindow {
public:
    Window() : SimWindow(options()) {}
    MainDialogHost* host() const { return dlg->companionHost(); }

private:
    static vyxtest::SimWindowOptions options() {
        vyxtest::SimWindowOptions o;
        o.boxAnswer = 6;  // IDYES
        return o;
    }
};

}  // namespace

namespace {

// What the program takes from its settings file, as text, for a readable failure.
QStringList describe(const ConnectionSettings& s) {
    auto rgb = [](const int c[3]) { return QStringLiteral("%1,%2,%3").arg(c[0]).arg(c[1]).arg(c[2]); };
    return {QStringLiteral("port %1 driver '%2' address %3 model %4").arg(s.comPort).arg(s.driver).arg(s.rigAddress).arg(s.rigModel),
            QStringLiteral("line %1 %2%3%4 rts %5 dtr %6 engine %7")
                .arg(s.baudRate).arg(s.dataBits).arg(QChar(s.parity)).arg(s.stopBits).arg(s.rtsControl).arg(s.dtrControl)
                .arg(s.useSerialPort),
            QStringLiteral("tune %1 %2% %3 s, copy '%4' '%5', front %6, key %7")
                .arg(s.pttModeText).arg(s.pttPower).arg(s.tuneSeconds).arg(s.pttCopyOn, s.pttCopyOff).arg(s.pttFront).arg(s.pttKey),
            QStringLiteral("S-meter %1 / %2, every %3 ms").arg(s.sMeterLower).arg(s.sMeterDivisor).arg(s.idlePeriodMs),
            QStringLiteral("clipboard %1 %2 x%3").arg(s.clusterAutoMode).arg(s.clusterDecimal).arg(s.clusterMultiplier),
            QStringLiteral("colours %1 / %2 / %3").arg(rgb(s.background), rgb(s.text), rgb(s.checkedOn)),
            QStringLiteral("log '%1' utc %2 temp memory %3/%4 clock %5 tooltips %6 update %7 recorder %8")
                .arg(s.logPath).arg(s.utcOffsetHours).arg(s.tempMemoryBank).arg(s.tempMemoryNumber).arg(s.syncClockAtStart)
                .arg(s.toolTipsOn).arg(s.updateCheckDays).arg(s.audioRecorderMode)};
}

// What the program uses from a settings file that names only its link (as a first start has
// it), read by the program's own connection set-up on the dummy driver.
struct ProgramReading {
    ConnectionSettings settings;
    ColourScheme colours;
    int sMeterDivisor = 0;
};
ProgramReading startOn(const QByteArray& ini) {
    vyxtest::SimWindowOptions o;
    o.ini = ini;
    o.copyBuiltFolder = true;
    o.simulatedLink = false;
    vyxtest::SimWindow w(o);
    ProgramReading r;
    EXPECT_TRUE(w.dlg->StartWindow());
    EXPECT_TRUE(w.dlg->link() && w.dlg->link()->HasLink());
    if (w.dlg->link()) r.settings = w.dlg->link()->Settings();
    r.colours = ColourScheme::FromIni(theApp.ini);
    r.sMeterDivisor = w.dlg->state.sMeterDivisor;
    return r;
}

}  // namespace

// OK in the setup dialog on a settings file without its keys stores what the program used
// before: the program started on the file afterwards reads the same values (an S-meter scale
// that differed turned a reading of 0126 from S 8 into S 9 after OK).
TEST(SetupOnTheWindow, OkOnAFileWithoutItsKeysChangesNothingTheProgramUses) {
    const QByteArray linkOnly = "[Setup]\r\nDriver=VyxDummy.dll - Simulated transceiver\r\nRTX=0\r\nIndirizzo=112\r\n"
                                "[AudioRecorder]\r\nAbilitato=0\r\n";
    vyxtest::SetupFolder f;
    f.folder.write("IC7000VYX.ini", linkOnly);
    {
        CIC7000VYXSetup setup;
        setup.mainDialog = &f.main;
        ASSERT_TRUE(setup.Create(CIC7000VYXSetup::kTemplateId, nullptr));
        setup.OnCommand(IDOK, 0);
        ASSERT_TRUE(f.main.driverSetupDone);
    }
    const QByteArray afterOk = f.iniBytes();
    ASSERT_TRUE(afterOk.contains("Divisore=")) << afterOk.constData();

    const ProgramReading before = startOn(linkOnly);
    const ProgramReading after = startOn(afterOk);
    EXPECT_EQ(describe(after.settings), describe(before.settings));
    EXPECT_TRUE(after.settings == before.settings);
    EXPECT_TRUE(after.colours == before.colours);
    EXPECT_EQ(after.sMeterDivisor, before.sMeterDivisor);
    EXPECT_EQ(before.sMeterDivisor, 15);
}

TEST(SetupOnTheWindow, ReadFromRigAsksTheRadioAndShowsItsAnswer) {
    Window w;
    ASSERT_TRUE(w.dlg->StartWindow());
    ASSERT_NE(w.host(), nullptr);
    w.dlg->EnablePolling(false);
    ASSERT_TRUE(pumpUntil([&] { return w.dlg->engineIdle(); }));
    w.sim.clearReceived();
    theApp.ini.DeleteKey("Setup", "LimiteInferiore");
    theApp.ini.DeleteKey("Setup", "LimiteSuperiore");

    CLimiti limits;
    limits.mainDialog = w.host();
    ASSERT_TRUE(limits.Create(CLimiti::kTemplateId, nullptr));
    limits.OnCommand(1318, 0);
    ASSERT_TRUE(pumpUntil([&] { return wire(w.sim).contains("FE FE 70 E0 02 FD"); }))
        << wire(w.sim).join(" / ").toStdString();
    // The radio's answer stores its band edges; the next request shows them.
    ASSERT_TRUE(pumpUntil([&] { return theApp.ini.GetInt("Setup", "LimiteSuperiore", 0) != 0; }));
    const int lower = theApp.ini.GetInt("Setup", "LimiteInferiore", 0);
    const int upper = theApp.ini.GetInt("Setup", "LimiteSuperiore", 0);
    EXPECT_GT(upper, lower);
    limits.OnCommand(1318, 0);
    EXPECT_EQ(int(limits.DlgItem<CNumEdit>(1115)->GetValue()), lower);
    EXPECT_EQ(int(limits.DlgItem<CNumEdit>(1116)->GetValue()), upper);
}

TEST(SetupOnTheWindow, SaveChangesTheLiveBandTableAndReadsTheRadioAgain) {
    Window w;
    ASSERT_TRUE(w.dlg->StartWindow());
    w.dlg->EnablePolling(false);
    ASSERT_TRUE(pumpUntil([&] { return w.dlg->engineIdle(); }));
    w.sim.clearReceived();

    CLimiti limits;
    limits.mainDialog = w.host();
    ASSERT_TRUE(limits.Create(CLimiti::kTemplateId, nullptr));
    limits.DlgItem<QComboBox>(1052)->setCurrentIndex(2);  // 40 m
    limits.DlgItem<CNumEdit>(1120)->SetValue(7030000);
    limits.OnCommand(1, 0);
    EXPECT_EQ(limits.result(), IDOK);
    EXPECT_EQ(w.host()->bandRow(2).cwUpper, 7030000);
    EXPECT_EQ(theApp.ini.GetInt("Banda", "40_limite_upCW", 0), 7030000);
    // Resync: mode and frequency read again.
    EXPECT_TRUE(pumpUntil([&] {
        const QStringList frames = wire(w.sim);
        return frames.contains("FE FE 70 E0 04 FD") && frames.contains("FE FE 70 E0 03 FD");
    })) << wire(w.sim).join(" / ").toStdString();
}

TEST(SetupOnTheWindow, DriverSetupTakesTheWindowOffLineFirst) {
    Window w;
    ASSERT_TRUE(w.dlg->StartWindow());
    w.link->driverMode = true;  // the link runs through a driver
    ASSERT_FALSE(w.dlg->state.offline);
    ASSERT_TRUE(w.dlg->commandThread.IsRunning());

    vyxtest::SetupFolder f;  // the dialogs' settings and Drivers folder
    CIC7000VYXSetup setup;
    setup.mainDialog = w.host();
    setup.values = ReadSetupValues(theApp.ini, "Sans");
    CComSet com;
    com.setupDialog = &setup;
    com.mainDialog = w.host();
    // The window's program folder has no drivers: give it the built dummy.
    QDir().mkpath(w.dlg->dataFolder + "Drivers");
    ASSERT_TRUE(QFile::copy(f.folder.file("Drivers/VyxDummy.dll"), w.dlg->dataFolder + "Drivers/VyxDummy.dll"));
    ASSERT_TRUE(com.Create(CComSet::kTemplateId, nullptr));
    auto* list = com.DlgItem<QComboBox>(1020);
    list->setCurrentIndex(list->findText("VyxDummy.dll - Simulated transceiver - Ver. 1.0.0"));
    ASSERT_GE(list->currentIndex(), 0);
    com.OnCommand(1113, 0);
    EXPECT_TRUE(w.dlg->state.offline);
    EXPECT_FALSE(w.dlg->commandThread.IsRunning());
    EXPECT_TRUE(w.link->events.contains("close ports"));
    EXPECT_EQ(w.dlg->GetDlgItemText(1000), "OFF LINE");
    EXPECT_EQ(w.dlg->driverSetupDone, 1);
}

TEST(SetupOnTheWindow, ALanguageChosenThenCancelStillEndsTheProgram) {
    Window w;
    ASSERT_TRUE(QFile::copy(vyxtest::builtProgramFolder() + "/English.lng", w.folder.file("English.lng")));
    ASSERT_TRUE(w.dlg->StartWindow());
    w.dlg->setupDialogHook = {};  // the real setup dialog
    bool setupSeen = false, languageSeen = false;
    vyxtest::onModal<CIC7000VYXSetup>(
        [&](CIC7000VYXSetup* setup) {
            vyxtest::onModal<CDlgLng>([](CDlgLng* language) { language->OnCommand(1004, 0); }, &languageSeen);
            setup->OnCommand(1215, 0);
            setup->OnCommand(2, 0);
        },
        &setupSeen);
    w.dlg->RunSetup();
    EXPECT_TRUE(setupSeen);
    EXPECT_TRUE(languageSeen);
    EXPECT_EQ(theApp.ini.GetString("Setup", "Language"), "English.lng");
    QStringList texts;
    for (const auto& b : w.boxes.boxes) texts << b.text;
    EXPECT_TRUE(texts.contains(
        "For enable the new configuration, the program will automatically be close, please restart."))
        << texts.join(" / ").toStdString();
    EXPECT_TRUE(w.dlg->state.shuttingDown);
}

TEST(SetupOnTheWindow, AfterRestoreDefaultTheNextStartAsksForTheLanguageAndResetsTheFonts) {
    Window w;
    ASSERT_TRUE(QFile::copy(vyxtest::builtProgramFolder() + "/English.lng", w.folder.file("English.lng")));
    theApp.ini.WriteString("Setup", "Language", "English.lng");
    writeProfileString("CurrentSet", "FontMain", "Courier");
    bool asked = false;
    vyxtest::onModal<CDlgLng>([](CDlgLng* language) { language->OnCommand(1000, 0); }, &asked);
    EXPECT_TRUE(theApp.LoadLanguage());
    QCoreApplication::processEvents();
    EXPECT_FALSE(asked);

    ASSERT_TRUE(RestoreSetupDefaults(theApp.ini));
    theApp.ResetPositions();
    EXPECT_TRUE(profileString("CurrentSet", "FontMain").isEmpty());
    EXPECT_FALSE(theApp.LoadLanguage());  // the language dialog, aborted here
    EXPECT_TRUE(asked);
}
