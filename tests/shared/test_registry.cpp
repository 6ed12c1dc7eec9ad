// The registry profile (QSettings of vendor OSTREL) and the key wrapper the driver uses.
#include "shared/Registry.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Every test starts with both profiles emptied, the runtime OSTREL folder removed and the profile
// application reset, which test 400 shows falls back to "IC7000VYX".
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings("OSTREL", "IC7000VYX").clear();
        QSettings("OSTREL", "VYXClient2").clear();
        // Keys created outside the lasting profile live under this runtime folder (see the restart
        // test), so removing it drops them.
        QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/OSTREL").removeRecursively();
        vyx::setProfileApplication(QString());
    }
    // Running SetUp again leaves nothing behind for the next test.
    void TearDown() override { SetUp(); }
};

TEST_F(RegistryTest, ProfileValuesOfThisProgram) {
    EXPECT_EQ(vyx::profileApplication(), "IC7000VYX");
    // An absent value reads as the caller's default.
    EXPECT_EQ(vyx::profileString("Setup", "LastPath", "none"), "none");
    EXPECT_EQ(vyx::profileInt("CurrentSet", "ResetPosition", 7), 7);
    ASSERT_TRUE(vyx::writeProfileString("Setup", "LastPath", "/opt/vyx/"));
    ASSERT_TRUE(vyx::writeProfileInt("CurrentSet", "ResetPosition", 2));
    // The write lands in QSettings under "group/key" of the OSTREL IC7000VYX profile.
    EXPECT_EQ(QSettings("OSTREL", "IC7000VYX").value("Setup/LastPath").toString(), "/opt/vyx/");
    EXPECT_EQ(vyx::profileInt("CurrentSet", "ResetPosition", 0), 2);
    EXPECT_TRUE(vyx::deleteProfileValue("CurrentSet", "ResetPosition"));
    // A second delete finds nothing and reports false.
    EXPECT_FALSE(vyx::deleteProfileValue("CurrentSet", "ResetPosition")) << "already gone";
    EXPECT_EQ(vyx::profileInt("CurrentSet", "ResetPosition", 0), 0);
}

TEST_F(RegistryTest, TheDriverFindsTheHostsFolder) {
    // The registry path "Software\OSTREL\IC7000VYX\Setup" maps onto the profile group Setup.
    CRegistry reg(HKEY_CURRENT_USER);
    EXPECT_FALSE(reg.KeyExists(HKEY_CURRENT_USER, "Software\\OSTREL\\IC7000VYX\\Setup")) << "no profile yet";
    ASSERT_TRUE(vyx::writeProfileString("Setup", "LastPath", "/home/ham/IC7000VYX/"));
    ASSERT_TRUE(reg.KeyExists(HKEY_CURRENT_USER, "Software\\OSTREL\\IC7000VYX\\Setup"));
    QString value = "unchanged";
    // ReadString reads from the key that KeyExists found.
    ASSERT_TRUE(reg.ReadString("LastPath", value));
    EXPECT_EQ(value, "/home/ham/IC7000VYX/");
    EXPECT_FALSE(reg.ReadString("Missing", value));
    // A failed read leaves the output untouched.
    EXPECT_EQ(value, "/home/ham/IC7000VYX/");
    reg.Close();
    EXPECT_FALSE(reg.ReadString("LastPath", value)) << "closed";
    // Neither another vendor's path nor HKEY_LOCAL_MACHINE opens.
    EXPECT_FALSE(reg.Open(HKEY_CURRENT_USER, "Software\\Other\\IC7000VYX\\Setup"));
    EXPECT_FALSE(reg.Open(HKEY_LOCAL_MACHINE, "Software\\OSTREL\\IC7000VYX\\Setup"));
}

TEST_F(RegistryTest, StringsLongerThan199CharactersDoNotRead) {
    CRegistry reg;
    ASSERT_TRUE(reg.CreateKey(HKEY_CURRENT_USER, "Software\\OSTREL\\VYXClient2\\Test"));
    ASSERT_TRUE(reg.WriteString("ok", QString(199, 'a')));
    // The 200-character string is written, but only 199 characters read back.
    ASSERT_TRUE(reg.WriteString("long", QString(200, 'b')));
    QString out = "keep";
    EXPECT_TRUE(reg.ReadString("ok", out));
    EXPECT_EQ(out.size(), 199);
    out = "keep";
    EXPECT_FALSE(reg.ReadString("long", out));
    // The rejected read keeps the caller's value.
    EXPECT_EQ(out, "keep");
}

TEST_F(RegistryTest, NumbersArraysRectsAndPoints) {
    CRegistry reg;
    ASSERT_TRUE(reg.CreateKey(HKEY_CURRENT_USER, "Software\\OSTREL\\VYXClient2\\Test"));
    EXPECT_TRUE(reg.WriteDword("n", 0xFFFFFFFFu));
    // Unlike WriteDword's bool, WriteDwordRaw reports success as 0.
    EXPECT_EQ(reg.WriteDwordRaw("m", 5), 0);
    std::uint32_t v = 0;
    ASSERT_TRUE(reg.ReadDword("n", v));
    EXPECT_EQ(v, 0xFFFFFFFFu);
    EXPECT_TRUE(reg.ValueExists("m"));
    EXPECT_TRUE(reg.DeleteValue("m"));
    EXPECT_FALSE(reg.ValueExists("m"));

    ASSERT_TRUE(reg.WriteArray("a", QList<std::uint32_t>{1, 2, 3, 4, 5}));
    // ReadArray fills a list of the caller's size: with 3 slots it takes 1, 2, 3, and with 7 it
    // pads the last two with 0 in place of the 9s.
    QList<std::uint32_t> three(3, 0u);
    ASSERT_TRUE(reg.ReadArray("a", three));
    EXPECT_EQ(three, (QList<std::uint32_t>{1, 2, 3}));
    QList<std::uint32_t> seven(7, 9u);
    ASSERT_TRUE(reg.ReadArray("a", seven));
    EXPECT_EQ(seven, (QList<std::uint32_t>{1, 2, 3, 4, 5, 0, 0}));
    ASSERT_TRUE(reg.WriteArray("s", QStringList{"x", "y"}));
    QStringList list{"old"};
    // For strings, the stored list replaces the old contents whole.
    ASSERT_TRUE(reg.ReadArray("s", list));
    EXPECT_EQ(list, QStringList({"x", "y"}));

    const QRect rc(QPoint(10, 20), QSize(30, 40));
    ASSERT_TRUE(reg.WriteRect("r", rc));
    QRect back;
    ASSERT_TRUE(reg.ReadRect("r", back));
    EXPECT_EQ(back, rc);
    ASSERT_TRUE(reg.WritePoint("p", QPoint(-4, 9)));
    QPoint pt;
    ASSERT_TRUE(reg.ReadPoint("p", pt));
    EXPECT_EQ(pt, QPoint(-4, 9));
    ASSERT_TRUE(reg.WriteArray("short", QList<std::uint32_t>{1}));
    // A point needs at least two stored elements; with one the read fails and pt keeps (-4, 9).
    EXPECT_FALSE(reg.ReadPoint("short", pt)) << "too few elements";
    EXPECT_EQ(pt, QPoint(-4, 9));

    CRegistry other;
    // A second instance can delete a key the first created.
    EXPECT_TRUE(other.DeleteKey(HKEY_CURRENT_USER, "Software\\OSTREL\\VYXClient2\\Test"));
    EXPECT_FALSE(other.KeyExists(HKEY_CURRENT_USER, "Software\\OSTREL\\VYXClient2\\Test"));
}

// Keys created outside the profile are session keys: they exist with no values yet, every instance
// sees their values, and they never reach the lasting QSettings.
TEST_F(RegistryTest, CreatedKeysAreGoneAfterARestart) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    ASSERT_FALSE(runtime.isEmpty());
    CRegistry reg;
    ASSERT_TRUE(reg.CreateKey(HKEY_CURRENT_USER, "Software\\OSTREL\\VYXClient2\\Session"));
    CRegistry other;
    EXPECT_TRUE(other.KeyExists(HKEY_CURRENT_USER, "Software\\OSTREL\\VYXClient2\\Session")) << "exists before it has values";
    EXPECT_FALSE(other.ValueExists("@vyx-key"));
    ASSERT_TRUE(reg.WriteString("Peer", "10.0.0.7"));
    QString peer;
    ASSERT_TRUE(other.ReadString("Peer", peer));
    EXPECT_EQ(peer, "10.0.0.7");
    EXPECT_FALSE(QSettings("OSTREL", "VYXClient2").contains("Session/Peer")) << "not in the lasting profile";

    // A key that is already in the profile is opened, and what is written there lasts.
    ASSERT_TRUE(vyx::writeProfileString("Setup", "LastPath", "/srv/vyx/"));
    // A key that already exists in the profile is opened, so writes to it persist.
    ASSERT_TRUE(reg.CreateKey(HKEY_CURRENT_USER, "Software\\OSTREL\\IC7000VYX\\Setup"));
    ASSERT_TRUE(reg.WriteString("Added", "yes"));
    EXPECT_EQ(QSettings("OSTREL", "IC7000VYX").value("Setup/Added").toString(), "yes");

    // A restart empties the runtime folder.
    reg.Close();
    other.Close();
    // Removing the runtime folder stands in for a restart: the session key goes and the profile
    // key stays.
    ASSERT_TRUE(QDir(runtime + "/OSTREL").removeRecursively());
    EXPECT_FALSE(other.KeyExists(HKEY_CURRENT_USER, "Software\\OSTREL\\VYXClient2\\Session"));
    EXPECT_TRUE(other.KeyExists(HKEY_CURRENT_USER, "Software\\OSTREL\\IC7000VYX\\Setup"));
}

}  // namespace

// Profile writes held for the shutdown are seen by reads at once and stored when the scope ends.
TEST_F(RegistryTest, HeldProfileWritesAreStoredWhenTheScopeEnds) {
    {
        // While this object lives, profile writes are held yet visible to reads; they are stored
        // when it is destroyed.
        vyx::ProfileDeferredWrites held;
        ASSERT_TRUE(vyx::writeProfileInt("CurrentSet", "MainTop", 40));
        ASSERT_TRUE(vyx::writeProfileString("Setup", "LastPath", "/opt/vyx/"));
        EXPECT_EQ(vyx::profileInt("CurrentSet", "MainTop", 0), 40);
    }
    // Opening the file by name reads what was actually stored.
    QSettings stored(QSettings("OSTREL", "IC7000VYX").fileName(), QSettings::NativeFormat);
    EXPECT_EQ(stored.value("CurrentSet/MainTop").toInt(), 40);
    EXPECT_EQ(stored.value("Setup/LastPath").toString(), "/opt/vyx/");
}
