// Every window built from a dialog table, through the dialog base alone: its caption and control
// texts pass through the language table, and every control the table gives a tooltip shows it
// (translated) while tooltips are on, and nothing while they are off.
#include "controls/MyFontDialog.h"
#include "resources/DialogTable.h"
#include "resources/StringTable.h"
#include "shared/Language.h"
#include "shared/ToolTipLoc.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace vyx;

namespace {

QList<const DialogTemplate*> allTemplates() {
    std::size_t count = 0;
    const DialogTemplate* const* all = dialogTemplates(&count);
    QList<const DialogTemplate*> out;
    for (std::size_t i = 0; i < count; ++i)
        if (all[i]) out.append(all[i]);
    return out;
}

// Kinds the builder makes as plain labels, buttons and group boxes, whose text is their caption.
bool textKind(const char* kind) {
    static const QSet<QString> kinds = {"static", "button", "defbutton", "check", "radio", "group"};
    return kinds.contains(QLatin1String(kind));
}

// The caption text of a label, button or group box; a null text for any other widget.
QString captionOf(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    return QString();
}

QString translated(const QString& source) { return "{" + source.trimmed() + "}"; }

// One entry line of a language file, with the characters a line cannot hold escaped.
QByteArray entryLine(const QString& source) {
    auto escape = [](QString s) {
        s.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n").replace('\r', "\\r").replace('\t', "\\t");
        return s.toLatin1();
    };
    return "\"" + escape(source.trimmed()) + "\"=\"" + escape(translated(source)) + "\"\r\n";
}

// The table looks a text up among the entries of its first letter's group: entries are
// written grouped by that letter.
QByteArray languageFile(QStringList sources) {
    auto letter = [](const QString& s) { return s.isEmpty() ? QChar() : s.at(0).toUpper(); };
    sources.removeDuplicates();
    std::stable_sort(sources.begin(), sources.end(),
                     [&](const QString& a, const QString& b) { return letter(a) < letter(b); });
    QByteArray out = CLanguage::Marker().toLatin1() + "\r\n";
    for (const QString& s : sources) out += entryLine(s);
    return out;
}

void hover(QWidget* w) {
    QHelpEvent e(QEvent::ToolTip, QPoint(1, 1), w->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(w, &e);
}

class DialogTexts : public ::testing::Test {
protected:
    void TearDown() override {
        CToolTipLoc::SetToolTipsOn(true);
        theLanguage().Load(dir.filePath("none.lng"), false);  // back to no language
        QToolTip::hideText();
    }
    // Loads a language file that translates every text the templates hold.
    void loadEveryText() {
        QStringList sources;
        for (const DialogTemplate* t : allTemplates()) {
            if (t->caption && *t->caption) sources << QString::fromLatin1(t->caption).trimmed();
            for (std::size_t i = 0; i < t->count; ++i) {
                const DialogItem& item = t->items[i];
                if (textKind(item.kind) && item.text && !QString::fromLatin1(item.text).trimmed().isEmpty())
                    sources << QString::fromLatin1(item.text).trimmed();
                if (item.tooltipId > 0 && !loadString(item.tooltipId).trimmed().isEmpty())
                    sources << loadString(item.tooltipId).trimmed();
            }
        }
        QFile f(dir.filePath("test.lng"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(languageFile(sources));
        f.close();
        ASSERT_EQ(theLanguage().Load(f.fileName(), false), 0);
    }
    QTemporaryDir dir;
};

TEST_F(DialogTexts, EveryWindowTranslatesItsCaptionAndControlTexts) {
    loadEveryText();
    int windows = 0;
    for (const DialogTemplate* t : allTemplates()) {
        SCOPED_TRACE(testing::Message() << "template " << t->id);
        CMyFontDialog dlg(t->id, nullptr);
        ASSERT_TRUE(dlg.Create(t->id, nullptr));
        const QString caption = QString::fromLatin1(t->caption).trimmed();
        if (!caption.isEmpty()) {
            EXPECT_EQ(dlg.windowTitle(), translated(caption));
        }
        // Every text the table gives a label, button or group box now reads in the language.
        QStringList expected, shown;
        for (std::size_t i = 0; i < t->count; ++i) {
            const QString text = QString::fromLatin1(t->items[i].text).trimmed();
            if (textKind(t->items[i].kind) && !text.isEmpty()) expected << translated(text);
        }
        for (QWidget* w : dlg.findChildren<QWidget*>())
            if (const QString c = captionOf(w); !c.isEmpty()) shown << c;
        for (const QString& e : expected) EXPECT_TRUE(shown.contains(e)) << e.toStdString();
        ++windows;
    }
    EXPECT_GT(windows, 40);
}

TEST_F(DialogTexts, ATemplateRunTwiceIsTranslatedOnceEachTime) {
    // A translation that is itself a source of the file must not be translated again.
    QFile f(dir.filePath("chain.lng"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(CLanguage::Marker().toLatin1() + "\r\n\"Ok\"=\"Bene\"\r\n\"Bene\"=\"Male\"\r\n");
    f.close();
    ASSERT_EQ(theLanguage().Load(f.fileName(), false), 0);
    CMyFontDialog dlg(101, nullptr);  // the language choice: its OK button reads "Ok"
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(dlg.Create(101, nullptr));
        EXPECT_EQ(dlg.GetDlgItemText(1004), "Bene") << "run " << run;
    }
}

TEST_F(DialogTexts, EveryTemplateToolTipShowsTranslatedOnlyWhileTooltipsAreOn) {
    loadEveryText();
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 5000);
    std::vector<std::unique_ptr<CMyFontDialog>> dialogs;
    struct Tool {
        QWidget* control;
        int templateId;
        int stringId;
    };
    QList<Tool> tools;
    for (const DialogTemplate* t : allTemplates()) {
        auto dlg = std::make_unique<CMyFontDialog>(t->id, nullptr);
        ASSERT_TRUE(dlg->Create(t->id, nullptr)) << t->id;
        for (std::size_t i = 0; i < t->count; ++i) {
            const DialogItem& item = t->items[i];
            if (item.tooltipId <= 0 || item.id == IDC_STATIC) continue;
            QWidget* w = dlg->GetDlgItem(item.id);
            ASSERT_NE(w, nullptr) << t->id << "/" << item.id;
            tools.append({w, t->id, item.tooltipId});
        }
        dlg->show();
        dialogs.push_back(std::move(dlg));
    }
    ASSERT_GT(tools.size(), 300);

    // Switched off: every tool is there, none shows.
    CToolTipLoc::SetToolTipsOn(false);
    for (const Tool& tool : tools) {
        hover(tool.control);
        ASSERT_FALSE(QToolTip::isVisible()) << tool.templateId << "/" << tool.stringId;
    }

    // Switched on: each control shows its own text, through the language table.
    CToolTipLoc::SetToolTipsOn(true);
    for (const Tool& tool : tools) {
        SCOPED_TRACE(testing::Message() << "template " << tool.templateId << ", tip " << tool.stringId);
        const QString english = loadString(tool.stringId);
        if (english.trimmed().isEmpty()) {
            ADD_FAILURE() << "the tip's string is missing from the string table";
            continue;
        }
        hover(tool.control);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), translated(english));
    }
}

}  // namespace
