// The language table: language files, lookup, escapes, formatting and dialog translation.
#include "shared/Language.h"

#include "TestSupport.h"
#include "platform/WinTypes.h"
#include "platform/MessageBoxService.h"
#include "platform/ProgramFolder.h"
#include "resources/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

class LanguageTest : public ::testing::Test {
protected:
    // Writes a language file: the marker line, then the given lines (CR LF).
    QString file(const QString& name, const QByteArray& body, bool withMarker = true) {
        QByteArray bytes = withMarker ? "x " + CLanguage::Marker().toLatin1() + " Italiano\r\n" : "Italiano\r\n";
        bytes += body;
        const QString p = dir.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
    QTemporaryDir dir;
    CLanguage lang;
};

TEST_F(LanguageTest, TextsPassUnchangedUntilAFileIsLoaded) {
    EXPECT_FALSE(lang.IsActive());
    EXPECT_EQ(lang.Translate("  Frequency "), "  Frequency ");
    ASSERT_EQ(lang.Load(file("it.lng", "\"Frequency\"=\"Frequenza\"\r\n"), false), 0);
    EXPECT_TRUE(lang.IsActive());
    EXPECT_EQ(lang.Translate("  Frequency "), "Frequenza");
    EXPECT_EQ(lang.Translate("  Mode "), "Mode") << "no entry: the text without its blanks";
    EXPECT_EQ(lang.Translate(""), "");
    EXPECT_EQ(lang.GetFileName(), dir.filePath("it.lng"));
}

TEST_F(LanguageTest, LoadResults) {
    EXPECT_EQ(lang.Load(file("nomarker.lng", "\"A\"=\"B\"\r\n", false), false), 1);
    EXPECT_FALSE(lang.IsActive());
    EXPECT_EQ(lang.Translate("A"), "A");
    EXPECT_TRUE(lang.LastError().contains("nomarker.lng"));

    EXPECT_EQ(lang.Load(file("empty.lng", "; nothing here\r\n\r\n"), false), 0);
    EXPECT_FALSE(lang.IsActive()) << "a marker and no entries: loaded, inactive";
    EXPECT_TRUE(lang.GetFileName().isEmpty());

    EXPECT_NE(lang.Load(dir.filePath("missing.lng"), false), 0);
    EXPECT_FALSE(lang.LastError().isEmpty());
    EXPECT_NE(lang.Load(dir.path(), false), 0) << "a folder is not a language file";
    EXPECT_NE(lang.Load(QString(), false), 0);

    // A failed load after a good one leaves the program untranslated.
    ASSERT_EQ(lang.Load(file("ok.lng", "\"A\"=\"B\"\r\n"), false), 0);
    EXPECT_EQ(lang.Translate("A"), "B");
    EXPECT_NE(lang.Load(file("garbage.lng", QByteArray("\x00\x01\x02\"=\xff", 6), false), false), 0);
    EXPECT_EQ(lang.Translate("A"), "A");
}

TEST_F(LanguageTest, EntryLinesSplitAtTheFirstQuoteEquals) {
    // Entries of one first letter stand together: a letter group that comes back later in the
    // file hides its first part (see LetterGroupsBoundTheSearch).
    const QByteArray body =
        "  \"Save\"=\"Salva\"  \r\n"           // blanks around the line
        "\"Same\"=\"Same\"\r\n"                 // equal to its source: no translation
        "\"Short\"=\r\n"                        // ends at the equals sign
        "\" Spaced \"=\"Spaziato\"\n"           // LF only; the source is trimmed
        "\"Dup\"=\"\"\r\n"                      // empty translation does not stop the search
        "\"Dup\"=\"Doppio\"\r\n"
        "\"Dup\"=\"Terzo\"\r\n"
        "\"Cut\"=\"Taglio\r\n"                  // a missing closing quote costs the last character
        "\"Tab\\tEnd\"=\"Tab\\\\Fine\\z\\\"\"\r\n"
        "\"Key \"a\"=\"b\"\"=\"x\"\r\n"         // the first quote-equals pair is the split
        "\"=\"Nothing\"\r\n"                     // the split first: an empty source
        "\"Price\"=\"Prezzo \x80 \x93tutto\x94 \xe0\"\r\n"  // Windows-1252 text
        "comment line without the pair\r\n";
    ASSERT_EQ(lang.Load(file("it.lng", body), false), 0);
    struct { QString in; QString out; } cases[] = {
        {"Save", "Salva"},   {"Same", "Same"},      {"Dup", "Doppio"},   {"Cut", "Tagli"},
        {"Short", "Short"},  {"Tab\tEnd", "Tab\\Fine\""},  {"Spaced", "Spaziato"},
        {"Key \"a", "b\"\"=\"x"},        {"=\"Nothing\"", "=\"Nothing\""},
        {"Price", QString::fromUtf8("Prezzo \u20ac \u201ctutto\u201d \u00e0")},
    };
    for (const auto& c : cases) EXPECT_EQ(lang.Translate(c.in), c.out) << c.in.toStdString();
}

TEST_F(LanguageTest, LetterGroupsBoundTheSearch) {
    const QByteArray body =
        "\"Alpha\"=\"A1\"\r\n"
        "\"beta\"=\"B1\"\r\n"
        "\"another\"=\"A2\"\r\n"
        "\"\xC8 ora\"=\"It is time\"\r\n"
        "\"Zeta\"=\"Z1\"\r\n"
        "\"zeta\"=\"z2\"\r\n";
    ASSERT_EQ(lang.Load(file("it.lng", body), false), 0);
    EXPECT_EQ(lang.Translate("Alpha"), "Alpha") << "the second A group replaces the first";
    EXPECT_EQ(lang.Translate("another"), "A2");
    EXPECT_EQ(lang.Translate("beta"), "B1");
    EXPECT_EQ(lang.Translate(QString::fromLatin1("\xC8 ora")), "It is time");
    EXPECT_EQ(lang.Translate("zeta"), "z2") << "same group, exact comparison";
    EXPECT_EQ(lang.Translate("Zeta"), "Z1");
    EXPECT_EQ(lang.Translate("ZETA"), "ZETA");
}

// A file larger than a language file can be is read up to the first limit it reaches: what lies
// within is translated, nothing beyond, and the user hears of it once. A file at the limits is
// read whole and told nothing.
TEST_F(LanguageTest, ReadingStopsAtALanguageFilesLimitsAndSaysSoOnce) {
    auto entries = [](int count) {
        QByteArray b;
        for (int i = 0; i < count; ++i) b += QByteArray("\"E") + QByteArray::number(i) + "\"=\"T" + QByteArray::number(i) + "\"\r\n";
        return b;
    };
    // Comment lines of `n` bytes in all, line ends included.
    auto comments = [](qint64 n) {
        QByteArray b;
        while (n > 0) {
            const qint64 line = std::min<qint64>(n, 1002);
            b += QByteArray(line - 2, ';') + "\r\n";
            n -= line;
        }
        return b;
    };
    const QByteArray first = "\"E0\"=\"T0\"\r\n";
    const QByteArray last = "\"Zulu\"=\"Over\"\r\n";
    struct Case {
        const char* name;
        QByteArray middle;
        qint64 fileSize;  // > 0: comment lines fill the file to that size
        bool lastRead;    // "Zulu" is translated
    } cases[] = {
        {"as many entries as a file holds", entries(CLanguage::kMaxEntries - 1).mid(first.size()), 0, true},
        {"one entry more", entries(CLanguage::kMaxEntries).mid(first.size()), 0, false},
        {"the longest line", QByteArray(CLanguage::kMaxLineBytes, ';') + "\r\n", 0, true},
        {"a line longer", QByteArray(CLanguage::kMaxLineBytes + 1, ';') + "\r\n", 0, false},
        {"a file of the largest size", {}, CLanguage::kMaxFileBytes, true},
        {"a byte larger", {}, CLanguage::kMaxFileBytes + 1, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QStringLiteral("case%1.lng").arg(n++), QByteArray());
        QByteArray body = first + c.middle;
        if (c.fileSize > 0) body += comments(c.fileSize - QFileInfo(path).size() - body.size() - last.size());
        body += last;
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(body);
        }
        if (c.fileSize > 0) {
            ASSERT_EQ(QFileInfo(path).size(), c.fileSize);
        }
        vyxtest::MessageBoxRecorder boxes;
        ASSERT_EQ(lang.Load(path, false), 0);
        EXPECT_EQ(lang.Translate("E0"), "T0") << "what lies within the limits is read";
        EXPECT_EQ(lang.Translate("Zulu"), c.lastRead ? "Over" : "Zulu");
        ASSERT_EQ(boxes.boxes.size(), c.lastRead ? 0 : 1);
        if (!c.lastRead) {
            EXPECT_TRUE(boxes.boxes[0].text.contains("holds more than the program can read")) << boxes.boxes[0].text.toStdString();
            EXPECT_TRUE(boxes.boxes[0].text.contains(QDir::toNativeSeparators(path))) << boxes.boxes[0].text.toStdString();
            // Once: the language dialog loading the same file again says nothing more.
            ASSERT_EQ(lang.Load(path, false), 0);
            EXPECT_EQ(boxes.boxes.size(), 1);
        }
    }
}

// A full table answers as quickly as a small one, also for texts whose first letter has no entry
// at all (every control of every dialog is looked up when it opens, from several threads): the
// time of the lookups does not grow with the entries. The processor time of the same lookups in a
// table of a hundredth of the entries is the measure (a search of the whole table for each text
// that has no entry takes a hundred times as long); the figures are printed.
TEST_F(LanguageTest, LookupsStayQuickOnAFullTable) {
    const auto lookups = [this](int entries) {
        QByteArray body;
        for (int i = 0; i < entries; ++i)
            body += "\"A" + QByteArray::number(100000 + i) + "\"=\"T" + QByteArray::number(i) + "\"\r\n";
        EXPECT_EQ(lang.Load(file(QStringLiteral("table%1.lng").arg(entries), body), false), 0);
        EXPECT_EQ(lang.EntryCount(), entries);
        // The same length as the entries: no entry is passed over for its length alone.
        QStringList missing, present;
        for (int i = 0; i < 1000; ++i) {
            missing << QStringLiteral("Z%1").arg(100000 + i * 20);
            present << QStringLiteral("A%1").arg(100000 + (i * 7) % entries);
        }
        const qint64 cpu = vyxtest::threadCpuUs();
        int found = 0;
        for (int round = 0; round < 50; ++round)
            for (int i = 0; i < 1000; ++i) {
                found += lang.Translate(missing[i]) == missing[i] ? 0 : 1;
                found += lang.Translate(present[i]).startsWith('T') ? 1 : 0;
            }
        EXPECT_EQ(found, 50000) << entries;
        return vyxtest::threadCpuUs() - cpu;
    };
    const int full = CLanguage::kMaxEntries, small = CLanguage::kMaxEntries / 100;
    // The least of three runs of each, taken in turns: a moment of a busy machine costs one run.
    qint64 fullUs = std::numeric_limits<qint64>::max(), smallUs = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 3; ++run) {
        smallUs = std::min(smallUs, lookups(small));
        fullUs = std::min(fullUs, lookups(full));
    }
    std::printf("100000 lookups: %lld us of processor time in a table of %d entries, %lld us in one of %d\n",
                static_cast<long long>(fullUs), full, static_cast<long long>(smallUs), small);
    EXPECT_LT(fullUs, 4 * std::max<qint64>(smallUs, 1000));
}

TEST_F(LanguageTest, EscapeDecoding) {
    struct { const char* in; const char* out; } cases[] = {
        {"a", "a"},           {"\\", "\\"},        {"no escapes", "no escapes"},
        {"x\\zy", "xy"},      {"end\\", "end"},    {"\\n\\t\\r", "\n\t\r"},
        {"\\a\\b\\f\\v", "\a\b\f\v"}, {"q\\\"\\'\\\\", "q\"'\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(CLanguage::DecodeEscapes(c.in), QString::fromLatin1(c.out)) << c.in;
}

TEST_F(LanguageTest, HelpLineNamesABareFileOnly) {
    vyxtest::TempProgramFolder folder(false);
    ASSERT_EQ(lang.Load(file("it.lng", "HELP=first.chm\r\nhelp=Italiano.chm\r\n\"A\"=\"B\"\r\n"), true), 0);
    EXPECT_EQ(lang.GetHelpName(), "Italiano.chm") << "the second HELP= wins";
    EXPECT_EQ(lang.HelpFilePath(), QDir(folder.path()).filePath("Italiano.chm"));
    for (const char* bad : {"HELP=../../etc/passwd", "HELP=/tmp/x.chm", "HELP=sub\\x.chm", "HELP=..", "HELP=C:x.chm"}) {
        ASSERT_EQ(lang.Load(file("bad.lng", QByteArray(bad) + "\r\n\"A\"=\"B\"\r\n"), true), 0);
        EXPECT_EQ(lang.GetHelpName(), "Italiano.chm") << bad;
        EXPECT_EQ(lang.HelpFilePath(), QDir(folder.path()).filePath("Italiano.chm")) << bad;
    }
    // A last HELP= line without a name names no help file: the one before it no longer counts.
    ASSERT_EQ(lang.Load(file("none.lng", "HELP=first.chm\r\nHELP=\r\n\"A\"=\"B\"\r\n"), false), 0);
    EXPECT_EQ(lang.GetHelpName(), "");
}

TEST_F(LanguageTest, TheShippedEnglishFileLoads) {
    const QString english = vyx::resolveFile(vyxtest::builtProgramFolder(), "English.lng");
    ASSERT_TRUE(QFile::exists(english)) << english.toStdString();
    EXPECT_EQ(lang.Load(english, true), 0);
    EXPECT_FALSE(lang.GetHelpName().isEmpty());
    EXPECT_FALSE(lang.IsActive()) << "English needs no entries";
}

TEST_F(LanguageTest, LanguageFilesOfAFolder) {
    file("Italiano.lng", "\"A\"=\"B\"\r\n");
    file("Deutsch.LNG", "");
    file("Fake.lng", "\"A\"=\"C\"\r\n", false);
    file("notes.txt", "");
    QComboBox combo;
    combo.addItem("stale");
    ASSERT_TRUE(lang.FillLanguageCombo(dir.path(), &combo));
    QStringList shown;
    for (int i = 0; i < combo.count(); ++i) shown << combo.itemText(i);
    EXPECT_EQ(shown, QStringList({"Deutsch", "Italiano"}));
    EXPECT_EQ(lang.GetLanguageFile(1), dir.filePath("Italiano.lng"));
    EXPECT_EQ(lang.GetLanguageFile(2), "") << "index equal to the count";
    EXPECT_EQ(lang.GetLanguageFile(-1), "");

    // An empty folder means the current directory.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    EXPECT_TRUE(lang.FillLanguageCombo(QString(), &combo));
    QDir::setCurrent(previous);
    EXPECT_EQ(combo.count(), 2);

    QTemporaryDir none;
    EXPECT_FALSE(lang.FillLanguageCombo(none.path(), &combo)) << "no *.lng at all";
    EXPECT_EQ(combo.count(), 0);

    // A folder named like a language file is found but cannot be read: the search succeeds and
    // lists nothing.
    ASSERT_TRUE(QDir(none.path()).mkdir("Folder.lng"));
    EXPECT_TRUE(lang.FillLanguageCombo(none.path(), &combo));
    EXPECT_EQ(combo.count(), 0);
}

TEST_F(LanguageTest, TranslateDialogChangesCaptionAndControlTexts) {
    QDialog dialog;
    dialog.setWindowTitle("IC7000VYX - Select Language");
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel("Select language");
    auto* ok = new QPushButton("Ok");
    auto* check = new QCheckBox("Tooltips");
    auto* group = new QGroupBox("Audio");
    auto* edit = new QLineEdit("Ok");
    ok->setObjectName("1004");
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(ok), static_cast<QWidget*>(check),
                       static_cast<QWidget*>(group), static_cast<QWidget*>(edit)})
        layout->addWidget(w);

    lang.TranslateDialog(&dialog);
    EXPECT_EQ(label->text(), "Select language") << "inactive: nothing changes";

    ASSERT_EQ(lang.Load(file("it.lng",
                             "\"IC7000VYX - Select Language\"=\"IC7000VYX - Scegli la lingua\"\r\n"
                             "\"Select language\"=\"Lingua\"\r\n\"Ok\"=\"Va bene\"\r\n"
                             "\"Tooltips\"=\"Suggerimenti\"\r\n\"Audio\"=\"Suono\"\r\n"),
                        false),
              0);
    lang.TranslateDialog(&dialog);
    EXPECT_EQ(dialog.windowTitle(), "IC7000VYX - Scegli la lingua");
    EXPECT_EQ(label->text(), "Lingua");
    EXPECT_EQ(dialog.findChild<QPushButton*>("1004")->text(), "Va bene");
    EXPECT_EQ(check->text(), "Suggerimenti");
    EXPECT_EQ(group->title(), "Suono");
    EXPECT_EQ(edit->text(), "Ok") << "what the user typed is not translated";
    vyxtest::screenshot(&dialog, "shared_translated_dialog");
}

TEST(FormatTest, PrintfConversions) {
    using vyx::FormatArg;
    struct { const char* fmt; std::vector<FormatArg> args; const char* out; } cases[] = {
        {"%d Hz", {145}, "145 Hz"},
        {"%5.2f|%-4d|%04X", {3.14159, 7, 255u}, " 3.14|7   |00FF"},
        {"%s=%c%%", {QString("k"), 'v'}, "k=v%"},
        {"%*d", {5, 42}, "   42"},
        {"%.3s", {"abcdef"}, "abc"},
        {"%lu %lld %I64d", {1u, 2LL, 3}, "1 2 3"},
        {"%d %s", {1}, "1 "},            // a missing argument formats as empty, never as garbage
        {"%n%d", {1, 2}, "2"},           // %n never writes through an argument
        {"%y stays", {}, "%y stays"},
        {"100%", {}, "100%"},
    };
    for (const auto& c : cases) EXPECT_EQ(vyx::formatPrintf(c.fmt, c.args), QString::fromLatin1(c.out)) << c.fmt;
    EXPECT_EQ(vyx::printfConversions("%d of %5.1f%% %s %*d %i"), "dfs*dd");
}

TEST(FormatTest, MessageInserts) {
    struct { const char* fmt; QStringList inserts; const char* out; } cases[] = {
        {"%1 and %2", {"A", "B"}, "A and B"},
        {"%2 before %1", {"A", "B"}, "B before A"},
        {"%1!d! MHz", {"14"}, "14 MHz"},
        {"%1!5s!|", {"ab"}, "   ab|"},
        {"100%% %3.", {"A"}, "100% ."},
        {"a%nb%0ignored", {}, "a\nb"},
        {"%12", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "twelve"}, "twelve"},
    };
    for (const auto& c : cases) EXPECT_EQ(vyx::formatMessage(c.fmt, c.inserts), QString::fromLatin1(c.out)) << c.fmt;
}

TEST_F(LanguageTest, ATranslationIsAFormatOnlyWhenItsConversionsMatch) {
    ASSERT_EQ(lang.Load(file("it.lng",
                             "\"Link delay %d ms\"=\"Ritardo %d ms\"\r\n"
                             "\"Port %d at %s\"=\"Porta %s a %d\"\r\n"   // swapped: would read an int as text
                             "\"Error %1 on %2\"=\"Errore %1 su %2\"\r\n"),
                        false),
              0);
    EXPECT_EQ(lang.FormatText("Link delay %d ms", 25), "Ritardo 25 ms");
    EXPECT_EQ(lang.FormatText("Port %d at %s", 3, "19200"), "Port 3 at 19200");
    EXPECT_EQ(lang.FormatMessageText("Error %1 on %2", {"FA", "COM3"}), "Errore FA su COM3");
    EXPECT_EQ(lang.FormatText("Unknown %u", 7u), "Unknown 7");
}

// The string table is one table: an id that two folders list carries one text, or every window
// but the first would show a text that is not its own (the bank editor's Split tooltip).
TEST(StringTable, AnIdListedTwiceHasOneText) {
    std::size_t blocks = 0;
    const vyx::StringBlock* all = vyx::stringBlocks(&blocks);
    QHash<int, QString> seen;
    for (std::size_t b = 0; b < blocks; ++b)
        for (std::size_t i = 0; i < all[b].count; ++i) {
            const int id = all[b].entries[i].id;
            const QString text = QString::fromLatin1(all[b].entries[i].text);
            if (id == 0) continue;
            if (seen.contains(id))
                EXPECT_EQ(seen.value(id), text) << "string " << id << " in " << all[b].area;
            else
                seen.insert(id, text);
        }
    EXPECT_EQ(vyx::loadString(1010), "Activate/Deactivate the split");
}

TEST_F(LanguageTest, StringIdsAndMessageBoxes) {
    // Any id of the program's string table.
    std::size_t blocks = 0;
    const vyx::StringBlock* all = vyx::stringBlocks(&blocks);
    int id = -1;
    QString english;
    for (std::size_t b = 0; b < blocks && id < 0; ++b)
        for (std::size_t i = 0; i < all[b].count; ++i)
            if (all[b].entries[i].text[0] != 0 && !QString::fromLatin1(all[b].entries[i].text).contains('%')) {
                id = all[b].entries[i].id;
                english = QString::fromLatin1(all[b].entries[i].text);
                break;
            }
    if (id < 0) GTEST_SKIP() << "the string table is still empty";
    EXPECT_EQ(lang.GetText(id), english);
    EXPECT_EQ(lang.GetText(987654321), "") << "an id that does not load";

    QByteArray escaped = english.toLatin1();
    escaped.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t").replace("\"", "\\\"");
    ASSERT_EQ(lang.Load(file("it.lng", "\"" + escaped + "\"=\"Tradotto\"\r\n"), false), 0);
    EXPECT_EQ(lang.GetText(id), "Tradotto");

    vyxtest::MessageBoxRecorder boxes(vyx::IDYES);
    EXPECT_EQ(lang.MessageBox(id, vyx::MB_YESNO | vyx::MB_ICONQUESTION, 0), vyx::IDYES);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, "Tradotto");
    EXPECT_EQ(boxes.boxes[0].caption, "IC7000VYX");
    EXPECT_EQ(boxes.boxes[0].type, vyx::MB_YESNO | vyx::MB_ICONQUESTION);
    // The caption is the name of the executable, as start-up sets it.
    vyx::setDefaultMessageBoxCaption("IC7000VYX-shack2");
    lang.MessageBoxText("plain", vyx::MB_OK, 55);
    vyx::setDefaultMessageBoxCaption("IC7000VYX");
    EXPECT_EQ(boxes.boxes.last().text, "plain");
    EXPECT_EQ(boxes.boxes.last().caption, "IC7000VYX-shack2");
}

TEST(ScrambleTest, TheMarkerIsKeptScrambled) {
    const QByteArray marker = CLanguage::Marker().toLatin1();
    ASSERT_GE(marker.size(), 8);
    QByteArray scrambled = marker;
    // Scrambling is its own inverse; the text ends where a byte becomes zero.
    scrambled = CLanguage::Unscramble(marker);
    EXPECT_NE(scrambled, marker);
    EXPECT_EQ(CLanguage::Unscramble(scrambled), marker);
}

}  // namespace
