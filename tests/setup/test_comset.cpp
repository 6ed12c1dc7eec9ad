// The COM port and driver settings: the port list merged from the system's enumeration, the
// driver entries from the libraries' version records, what is selected and enabled, Driver
// Setup, and what OK hands back to the setup dialog.
#include "app/RigDriver.h"
#include "app/SerialTty.h"
#include "setup/ComSet.h"
#include "setup/IC7000VYXSetup.h"
#include "setup/SetupSettings.h"
#include "tests/setup/SetupFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using vyxtest::SetupFolder;

namespace {

// The entry the dialog is expected to build for Drivers/VyxDummy.dll from its version record: the
// file name, the description and "Ver." with the version, joined by " - ". Several tests select or
// compare it verbatim.
const QString kDummyEntry = QStringLiteral("VyxDummy.dll - Simulated transceiver - Ver. 1.0.0");

// The enumeration reports COM3 and COM57 (set for those numbers, as a user sets a device).
struct TwoSystemPorts {
    // The user paths are cleared first so that paths left by another test add no port. The counts
    // asserted below (50 standard ports plus COM57) depend on exactly these two numbers being set.
    TwoSystemPorts() {
        vyx::SerialPortMap::clearUserPaths();
        vyx::SerialPortMap::setUserPath(3, "/dev/ttyUSB0");
        vyx::SerialPortMap::setUserPath(57, "/dev/ttyACM56");
    }
    // Clearing again on destruction keeps the two ports out of the tests that run later.
    ~TwoSystemPorts() { vyx::SerialPortMap::clearUserPaths(); }
};

// Owns both the setup dialog and the COM dialog, because the COM dialog reads and writes the setup
// dialog's values. The optional edit runs before Create because the tests read the lists and the
// selection right after construction, so they are filled from the values as they stand at Create.
struct OpenComSet {
    CIC7000VYXSetup setup;
    CComSet dlg;
    explicit OpenComSet(SetupFolder& f, std::function<void(vyx::SetupValues&)> edit = {}) {
        setup.mainDialog = &f.main;
        setup.values = vyx::ReadSetupValues(f.ini(), QStringLiteral("Sans"));
        if (edit) edit(setup.values);
        dlg.setupDialog = &setup;
        dlg.mainDialog = &f.main;
        // EXPECT rather than ASSERT, since a constructor cannot return early. A failed Create is
        // reported and the test goes on.
        EXPECT_TRUE(dlg.Create(CComSet::kTemplateId, nullptr));
    }
    // 1020 is the list the user sees and 1025 a parallel list of keys. The tests expect both lists
    // to have the same length and the same current index.
    QComboBox* list() const { return dlg.DlgItem<QComboBox>(1020); }
    QComboBox* keys() const { return dlg.DlgItem<QComboBox>(1025); }
    QComboBox* combo(int id) const { return dlg.DlgItem<QComboBox>(id); }
    QStringList texts(QComboBox* c) const {
        QStringList t;
        for (int i = 0; i < c->count(); ++i) t << c->itemText(i);
        return t;
    }
    bool enabled(int id) const { return dlg.GetDlgItem(id)->isEnabled(); }
};

}  // namespace

// Each call appends to both global lists and returns 1. The description is "name - description "
// with a trailing space, and the third field of each record appears in neither list. For the null
// description the result is "COM9" + " - " + "" + " " = "COM9 -  ", with two spaces.
TEST(ComSet, PortCallbackFillsBothLists) {
    // Both globals are cleared so that the expected lists hold only these three records.
    vyx::g_serialPortDescriptions.clear();
    vyx::g_serialPortNames.clear();
    const vyx::SerialPortInfo ports[] = {{"COM3", "FT232R USB UART (/dev/ttyUSB0)", "usb"},
                                         {"COM7", "pty (/dev/pts/4)", "user"},
                                         {"COM9", nullptr, nullptr}};
    for (const auto& p : ports)
        EXPECT_EQ(CComSet::AddPortCallback(nullptr, &p), 1);
    EXPECT_EQ(vyx::g_serialPortDescriptions,
              (QStringList{"COM3 - FT232R USB UART (/dev/ttyUSB0) ", "COM7 - pty (/dev/pts/4) ", "COM9 -  "}));
    EXPECT_EQ(vyx::g_serialPortNames, (QStringList{"COM3", "COM7", "COM9"}));
}

// Trace of the 53 entries. COM1 to COM50 fill indices 0 to 49, with COM3 at index 2 carrying its
// device path. COM57 lies outside the fifty and is appended at index 50. The two driver entries
// take 51 and 52.
TEST(ComSet, SystemPortsMergeIntoTheFiftyAndDriversFollow) {
    TwoSystemPorts system;
    SetupFolder f;
    // With this library removed, the only libraries left are VyxDummy.dll and its copy, so exactly
    // two driver entries are expected.
    QFile::remove(f.folder.file("Drivers/VYXClient2.dll"));
    // The copy carries the same version record, so its entry differs from kDummyEntry only in the
    // file name.
    QFile::copy(f.folder.file("Drivers/VyxDummy.dll"), f.folder.file("Drivers/Second.dll"));
    OpenComSet c(f);
    const QStringList shown = c.texts(c.list());
    const QStringList keys = c.texts(c.keys());
    ASSERT_EQ(shown.size(), 53);
    ASSERT_EQ(keys.size(), 53);
    EXPECT_EQ(shown.at(2), "COM3 - /dev/ttyUSB0 ");
    EXPECT_EQ(keys.at(2), "COM3");
    // Only the prefix is checked for COM4.
    EXPECT_TRUE(shown.at(3).startsWith("COM4"));
    EXPECT_EQ(keys.at(3), "COM4");
    EXPECT_EQ(shown.at(49), "COM50");
    EXPECT_EQ(keys.at(29), "COM30");
    EXPECT_EQ(shown.at(50), "COM57 - /dev/ttyACM56 ");
    EXPECT_EQ(keys.at(50), "COM57");
    // The order of the driver entries is not fixed, so they are sorted before comparing.
    QStringList drivers = shown.mid(51);
    drivers.sort();
    EXPECT_EQ(drivers, (QStringList{"Second.dll - Simulated transceiver - Ver. 1.0.0", kDummyEntry}));
    // A driver entry is its own key.
    EXPECT_EQ(keys.mid(51), shown.mid(51));
    // The global lists are left empty.
    EXPECT_TRUE(vyx::g_serialPortNames.isEmpty());
    // The default COM1 is chosen, with its settings enabled.
    EXPECT_EQ(c.keys()->currentText(), "COM1");
    // 1021 belongs to the port settings, which are enabled for a port. 1113 is Driver Setup, which
    // is not.
    EXPECT_TRUE(c.enabled(1021));
    EXPECT_FALSE(c.enabled(1113));
}

// "COM3, not COM30" checks that the selection matches the whole key, since "COM30" also starts
// with "COM3". A chosen driver is stored with port name COM0. When the stored entry names a
// library that is not present, nothing is selected and both groups of controls are disabled.
TEST(ComSet, WhatIsSelectedAtOpening) {
    TwoSystemPorts system;
    const struct { const char* name; const char* storedDriver; std::function<void(vyx::SetupValues&)> edit;
                   const char* selectedKey; bool settings; bool driverSetup; } cases[] = {
        {"COM3, not COM30", "", [](vyx::SetupValues& v) { v.portName = "COM3"; }, "COM3", true, false},
        {"COM57", "", [](vyx::SetupValues& v) { v.portName = "COM57"; }, "COM57", true, false},
        {"driver", "", [](vyx::SetupValues& v) { v.driverChosen = true; v.driverText = kDummyEntry; v.portName = "COM0"; },
         "VyxDummy.dll - Simulated transceiver - Ver. 1.0.0", false, true},
        {"library gone", "Gone.dll - x - Ver. 1.0.0",
         [](vyx::SetupValues& v) { v.driverChosen = true; v.driverText = "Gone.dll - x - Ver. 1.0.0"; v.portName = "COM0"; },
         "", false, false},
    };
    for (const auto& k : cases) {
        SetupFolder f;
        // storedDriver is written to Setup/Driver before opening, so the dialog finds it in the
        // settings file as well as in the values.
        if (*k.storedDriver) f.ini().WriteString("Setup", "Driver", k.storedDriver);
        OpenComSet c(f, k.edit);
        // With no selection currentText is not meaningful, so an empty text stands for index -1.
        EXPECT_EQ(c.keys()->currentIndex() >= 0 ? c.keys()->currentText() : QString(), k.selectedKey) << k.name;
        EXPECT_EQ(c.list()->currentIndex(), c.keys()->currentIndex()) << k.name;
        // The port-setting controls. All of them follow the same flag.
        for (int id : {1021, 1022, 1024, 1023, 1183, 1184, 1026}) EXPECT_EQ(c.enabled(id), k.settings) << k.name << id;
        EXPECT_EQ(c.enabled(1113), k.driverSetup) << k.name;
    }
}

// The stored entry names VyxDummy.dll at version 0.9.0. At opening it is rewritten in the settings
// file to the library's current version 1.0.0, and that entry is selected.
TEST(ComSet, AStoredEntryFollowsItsLibrarysNewVersion) {
    SetupFolder f;
    const QString old = "VyxDummy.dll - Simulated transceiver - Ver. 0.9.0";
    // Porta 0 is written so that no stored port competes with the driver entry.
    f.ini().WriteInt("Setup", "Porta", 0);
    f.ini().WriteString("Setup", "Driver", old);
    OpenComSet c(f);
    EXPECT_EQ(f.ini().GetString("Setup", "Driver"), kDummyEntry);
    EXPECT_EQ(c.keys()->currentText(), kDummyEntry);
    EXPECT_TRUE(c.enabled(1113));
    // Cancel keeps the rewritten entry (it names the same file) and changes no value.
    c.dlg.OnCommand(2, 0);
    EXPECT_EQ(f.ini().GetString("Setup", "Driver"), kDummyEntry);
    EXPECT_EQ(c.setup.values.driverText, old);
}

// Two OKs on the same folder, first with a port and then with the driver. Index 2 is COM3, as
// traced in the merge test. The values set here reappear in the port status line together with the
// data bits 7 and stop bits 2.
TEST(ComSet, OkHandsThePortOrTheDriverBack) {
    TwoSystemPorts system;
    SetupFolder f;
    {
        OpenComSet c(f);
        c.list()->setCurrentIndex(2);
        c.combo(1021)->setCurrentText("9600");
        c.combo(1023)->setCurrentText("E");
        c.combo(1183)->setCurrentIndex(0);
        c.combo(1026)->setCurrentIndex(1);
        c.dlg.SetDlgItemText(1022, "7");
        c.dlg.SetDlgItemText(1024, "2");
        c.dlg.OnCommand(1, 0);
        const vyx::SetupValues& v = c.setup.values;
        EXPECT_EQ(v.portName, "COM3");
        EXPECT_FALSE(v.driverChosen);
        EXPECT_EQ(vyx::PortStatusLine(v), "COM3:9600,7,2,E,RTS OFF,DTR ON");
        EXPECT_EQ(v.portMode, 1);
    }
    {
        OpenComSet c(f);
        // The index is found by text because the driver entries come after all the ports.
        c.list()->setCurrentIndex(c.list()->findText(kDummyEntry));
        c.dlg.OnCommand(1, 0);
        const vyx::SetupValues& v = c.setup.values;
        EXPECT_TRUE(v.driverChosen);
        EXPECT_EQ(v.driverText, kDummyEntry);
        EXPECT_EQ(v.portName, "COM0");
        // OK with a driver entry leaves the setup dialog's own driver loaded. The status line is
        // then the entry itself.
        EXPECT_TRUE(c.setup.driver().Loaded());
        EXPECT_EQ(vyx::PortStatusLine(v), kDummyEntry);
    }
    // After both OKs the settings file has no Porta key.
    EXPECT_FALSE(f.ini().KeyExists("Setup", "Porta"));
}

// Values that match no list item leave the combos at index -1. OK must then return those values
// unchanged rather than overwrite them from an unselected combo.
TEST(ComSet, ValuesTheListsCannotShowComeBackUnchanged) {
    SetupFolder f;
    OpenComSet c(f, [](vyx::SetupValues& v) {
        v.baudText = "38400";
        v.rtsMode = 5;
        v.dtrMode = -1;
        v.parityText = "X";
    });
    EXPECT_EQ(c.combo(1021)->currentIndex(), -1);
    EXPECT_EQ(c.combo(1183)->currentIndex(), -1);
    c.dlg.OnCommand(1, 0);
    EXPECT_EQ(c.setup.values.baudText, "38400");
    EXPECT_EQ(c.setup.values.rtsMode, 5);
    EXPECT_EQ(c.setup.values.dtrMode, -1);
    EXPECT_EQ(c.setup.values.parityText, "X");
}

TEST(ComSet, DriverSetupTakesTheLinkOffLineAndKeepsTheProgramsDriver) {
    // With the reload pause at zero the test does not wait.
    vyx::SetRigDriverReloadPauseMs(0);
    SetupFolder f;
    // The program's own driver is loaded first, and its module is kept to check that Driver Setup
    // leaves it in place.
    ASSERT_TRUE(vyx::LoadRigDriver(f.folder.file("Drivers/VyxDummy.dll")));
    void* hostModule = vyx::g_rigDriver.module;
    f.main.driver = true;
    OpenComSet c(f);
    c.list()->setCurrentIndex(c.list()->findText(kDummyEntry));
    ASSERT_TRUE(c.enabled(1113));
    c.dlg.OnCommand(1113, 0);
    // Driver Setup takes the main window off line with one GoOffline call and no other call, and
    // leaves driver mode off.
    EXPECT_EQ(f.main.calls, QStringList{"GoOffline"});
    EXPECT_FALSE(f.main.driverMode());
    EXPECT_TRUE(f.main.driverSetupDone);
    EXPECT_TRUE(c.setup.driver().Loaded());
    EXPECT_EQ(vyx::g_rigDriver.module, hostModule);
    // Frees the program's driver so that later tests do not find it loaded.
    vyx::FreeRigDriver();
}

TEST(ComSet, DriverSetupOfALibraryThatDoesNotLoadDoesNothing) {
    SetupFolder f;
    // A file that is not a library still gets an entry, with no description and empty version
    // parts: "Broken.dll - Ver. .0".
    f.folder.write("Drivers/Broken.dll", "not a library");
    OpenComSet c(f);
    c.list()->setCurrentIndex(c.list()->findText("Broken.dll - Ver. .0"));
    // On failure this prints every entry of the list, joined by '|'.
    ASSERT_GE(c.list()->currentIndex(), 0) << qPrintable(c.texts(c.list()).join('|'));
    c.dlg.OnCommand(1113, 0);
    EXPECT_FALSE(f.main.driverSetupDone);
    EXPECT_FALSE(c.setup.driver().Loaded());
    // OK still stores the entry.
    c.dlg.OnCommand(1, 0);
    EXPECT_TRUE(c.setup.values.driverChosen);
    EXPECT_EQ(c.setup.values.driverText, "Broken.dll - Ver. .0");
}

TEST(ComSet, EntryKinds) {
    const struct { const char* text; vyx::PortEntryKind kind; } cases[] = {
        {"", vyx::PortEntryKind::Nothing},     {"COM", vyx::PortEntryKind::Nothing},
        {"COM1", vyx::PortEntryKind::Port},    {"COM9 - pty ", vyx::PortEntryKind::Port},
        {"COM0", vyx::PortEntryKind::Driver},  {"COMx.dll - Ver. 1.0", vyx::PortEntryKind::Driver},
        {"VyxDummy.dll - Simulated transceiver - Ver. 1.0.0", vyx::PortEntryKind::Driver},
    };
    for (const auto& c : cases) EXPECT_EQ(vyx::ClassifyPortEntry(c.text), c.kind) << c.text;
}
