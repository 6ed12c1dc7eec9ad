/*
 * Holds three modal pickers built on CMyFontDialog. Each one fills its controls in OnInitDialog
 * from a public field and writes the choice back into that field before EndDialog(IDOK).
 * CDtcsSelect closes on the first valid code button clicked. CDupSet closes only for an offset of
 * 1..9999 kHz. CListe closes only while a row is selected.
 */
#include "memories/MemoryPickers.h"

#include "memories/MemoryTexts.h"

#include "app/Conversions.h"
#include "controls/NumEdit.h"
#include "platform/MessageBoxService.h"
#include "shared/Language.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>

#include <algorithm>

using namespace vyx;

// ---- CDtcsSelect ---------------------------------------------------------------------------

CDtcsSelect::CDtcsSelect(QWidget* parent) : CMyFontDialog(305, parent) {}

bool CDtcsSelect::OnInitDialog() {
    // An empty value defaults so that code 023 is checked and both polarities start as normal.
    if (value.isEmpty()) value = QStringLiteral("023-NN");
    // For "131-RN", the button showing 131 is checked.
    const int code = value.left(3).toInt();
    for (int id = kFirstButton; id <= kLastButton; ++id) {
        auto* b = DlgItem<QAbstractButton>(id);
        if (!b) continue;
        // Buttons 1112..1215 map in order onto the table's entries; ids without a control are
        // skipped.
        const int c = kDtcsTable[id - kFirstButton];
        b->setText(QString::asprintf("%03d", c));
        b->setCheckable(true);
        b->setChecked(c == code);
        // Each button's handler is given that button, so the code is read back from its own text.
        connect(b, &QAbstractButton::clicked, this, [this, b] { OnCodeButton(b); });
    }
    // A value too short to carry a polarity letter counts as normal.
    auto polarity = [this](int index) { return value.size() > index && value[index] != 'N' ? 1 : 0; };
    // Character 4 sets combo 1285 and character 5 sets combo 1286; any letter but 'N' selects
    // index 1. For example, "023-RN" gives 1 and 0.
    if (auto* tx = DlgItem<QComboBox>(1285)) tx->setCurrentIndex(polarity(4));
    if (auto* rx = DlgItem<QComboBox>(1286)) rx->setCurrentIndex(polarity(5));
    return true;
}

void CDtcsSelect::OnCodeButton(QAbstractButton* button) {
    const int code = button->text().toInt();
    // A text outside 23..754, or one that does not parse (0), leaves the dialog open and value
    // unchanged.
    if (code < 23 || code > 754) return;
    auto letter = [this](int id) {
        auto* c = DlgItem<QComboBox>(id);
        return c && c->currentIndex() == 1 ? QLatin1Char('R') : QLatin1Char('N');
    };
    // Builds the layout OnInitDialog reads. For example, code 23 with only combo 1285 on index 1
    // gives "023-RN".
    value = QString::asprintf("%03d-", code) + letter(1285) + letter(1286);
    EndDialog(IDOK);
}

// ---- CDupSet -------------------------------------------------------------------------------

CDupSet::CDupSet(QWidget* parent) : CMyFontDialog(307, parent) {}

bool CDupSet::OnInitDialog() {
    if (auto* e = DlgItem<CNumEdit>(1103)) {
        e->SetFormat(0, 0, 0, 1, 9, 0, 0, 0);
        e->SetValue(offsetKhz);
    }
    return true;
}

void CDupSet::OnOK() {
    auto* e = DlgItem<CNumEdit>(1103);
    const QString text = e ? e->text() : QString();
    const double v = e ? e->GetValue() : 0;
    // Large entries are clamped to the int maximum before conversion; that value then fails the
    // range check.
    offsetKhz = v > 2147483647.0 ? 2147483647 : int(v);
    // Outside 1..9999 an error box shows and the dialog stays open. offsetKhz keeps the rejected
    // value.
    if (offsetKhz >= 1 && offsetKhz <= 9999) {
        EndDialog(IDOK);
        return;
    }
    // The message quotes the text as typed, not the converted number.
    const QString msg = theLanguage().FormatMessageText(
        memoryText(1203, "%1 KHz :  Not valid value for duplex function"), {text});
    messageBox(msg, QString(), MB_OK | MB_ICONERROR, this);
}

// ---- CListe --------------------------------------------------------------------------------

CListe::CListe(QWidget* parent) : CMyFontDialog(326, parent) {}

QStringList CListe::entriesOf(int kind) {
    QStringList entries;
    switch (kind) {
    case 1: entries = {"LSB", "USB", "AM", "CW", "RTTY", "FM", "WFM", "CW-R", "RTTY-R"}; break;
    case 2: entries = {"1", "2", "3"}; break;
    // " " stands for no tone function or no duplex, and it sorts ahead of the letters.
    case 3: entries = {" ", "Tone", "TSql", "Dtcs"}; break;
    case 4: entries = {" ", "DUP-", "DUP+", "SPLIT"}; break;
    default: break;
    }
    // The list is sorted as a list box sorts: without regard to case.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return entries;
}

bool CListe::OnInitDialog() {
    auto* list = DlgItem<QListWidget>(1329);
    if (!list) return true;
    list->clear();
    list->addItems(entriesOf(listKind));
    for (int i = 0; i < list->count(); ++i) {
        // The first entry starting with value is selected, so "CW" picks "CW" ahead of "CW-R".
        if (list->item(i)->text().startsWith(value, Qt::CaseInsensitive)) {
            list->setCurrentRow(i);
            break;
        }
    }
    // A double-click goes through OnOK, so it needs the same selected row.
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
    return true;
}

void CListe::OnOK() {
    auto* list = DlgItem<QListWidget>(1329);
    QListWidgetItem* item = list ? list->currentItem() : nullptr;
    if (!item || !item->isSelected()) return;  // nothing picked yet: the list stays open
    // The entry text is taken exactly as listed, for example " " for no tone function.
    value = item->text();
    EndDialog(IDOK);
}
