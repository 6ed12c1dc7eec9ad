/*
 * Runs the split-preset page over Split.Dat. presets_ holds each preset's whole line, sorted
 * ignoring case. presetKeys_ holds, at the same index, the line's place in the file as read, or -1
 * for a line added here, so FormatSplitFile can write unchanged lines with the bytes readBytes_
 * noted for them; the two lists must change together. The preset and description combo boxes show
 * presets_ at the same indexes and are rebuilt from it. Save and Delete change presets_ and write
 * the file at once through file_, and ApplySplit puts the other VFO at the main frequency plus the
 * offset and turns split on.
 */
#include "memories/SplitPage.h"

#include "memories/MemoryEntry.h"
#include "memories/SplitFile.h"

#include "app/Conversions.h"
#include "controls/FieldBytes.h"
#include "controls/NumEdit.h"
#include "integration/CompanionControls.h"
#include "integration/MainDialogHost.h"
#include "platform/ProgramFolder.h"
#include "shared/DataFiles.h"
#include "shared/Ini.h"
#include "shared/Language.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>

#include <algorithm>

CSplit* g_pSplit = nullptr;

namespace {
// The section under which the main window's ini keeps "Corrente", the index of the selected
// preset.
const QString kSection = QStringLiteral("Split");
constexpr unsigned kIconError = 0x10, kYesNo = 0x04, kIconQuestion = 0x20, kIconExclamation = 0x30;
constexpr int kIdYes = 6;

// The case-insensitive order is used both for sorting loaded presets and for placing new ones.
// Both must use it, or upper_bound in insertPreset would find the wrong place.
bool lessNoCase(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; }

// The first entry that begins with `text` (any case), searching from entry `from` and wrapping
// round; -1 when none does. The mode list and the Save button search from entry 1, as the lists
// of the page have always searched.
int findPrefix(const QStringList& entries, const QString& text, int from = 1) {
    // With n of 0 the loop is skipped and the result is -1, so there is no modulo by zero. With 3
    // entries and from 1, the order searched is 1, 2, 0.
    const int n = int(entries.size());
    for (int k = 0; k < n; ++k) {
        const int i = (k + from) % n;
        if (entries[i].startsWith(text, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

int findPrefix(const QComboBox* list, const QString& text) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries.append(list->itemText(i));
    return findPrefix(entries, text);
}
}  // namespace

CSplit::CSplit(QWidget* parent) : CTabPageSSL(kTemplateId, parent)
{
    vyx::registerCompanionControls();
}

bool CSplit::OnInitDialog()
{
    if (auto* modes = DlgItem<QComboBox>(kModeListId)) {
        modes->clear();
        // Without mainDialog the mode list stays empty, and currentModeText then gives an empty
        // text.
        if (mainDialog)
            modes->addItems(mainDialog->modeNames());
    }
    if (auto* field = DlgItem<CNumEdit>(kSplitFieldId)) {
        // No decimals, at most nine digits, the sign shown in front.
        field->SetFormat(0, 0, 0, 1, 9, 1, 1, 0);
        field->SetValue(0);
    }
    // kActiveId sends the split to the radio. Save and Delete change the list and write Split.Dat
    // at once, while New only clears the fields.
    onCommand(kActiveId, [this] { ApplySplit(); });
    onCommand(kSaveId, [this] { OnSave(); });
    onCommand(kDeleteId, [this] { OnDelete(); });
    onCommand(kNewId, [this] { OnNew(); });
    if (auto* descriptions = DlgItem<QComboBox>(kDescriptionListId))
        connect(descriptions, qOverload<int>(&QComboBox::activated), this, [this](int index) {
            // Both lists show the same presets at the same indexes. A choice in either one selects
            // that index in both, and OnSelect then fills the fields from the line.
            selectPreset(index);
            OnSelect();
        });
    if (auto* presets = DlgItem<QComboBox>(kPresetListId))
        connect(presets, qOverload<int>(&QComboBox::activated), this, [this](int index) {
            selectPreset(index);
            OnSelect();
        });
    if (auto* description = DlgItem<QLineEdit>(kDescriptionId)) {
        connect(description, &QLineEdit::textEdited, this, [this](const QString& t) { onDescriptionEdited(t); });
        // A preset fits on a line of Split.Dat.
        vyx::capFieldBytes(description, vyx::kSplitDescriptionBytes, vyx::SplitLineBytes);
    }
    // Loaded last, once the mode list is filled, because a selection restored from the profile
    // sets its entry.
    LoadSplits();
    return true;
}

// The text before the first "~", without its blank. A line with no "~" gives an empty description.
QString CSplit::DescriptionOf(const QString& line) { return vyx::ParseSplitLine(line).description; }

CSplit::Fields CSplit::ParseLine(const QString& line)
{
    const vyx::SplitLineFields p = vyx::ParseSplitLine(line);
    Fields f;
    f.description = p.description;
    f.split = p.split;
    f.mode = p.mode;
    f.filter = p.filter;
    f.parsed = p.parsed;
    return f;
}

void CSplit::rebuildLists(int selected)
{
    auto* presets = DlgItem<QComboBox>(kPresetListId);
    auto* descriptions = DlgItem<QComboBox>(kDescriptionListId);
    if (!presets || !descriptions)
        return;
    // onDescriptionEdited does nothing while filling_ is set.
    filling_ = true;
    presets->clear();
    descriptions->clear();
    for (const QString& line : presets_) {
        presets->addItem(line);
        descriptions->addItem(DescriptionOf(line));
    }
    filling_ = false;
    // Clearing the lists drops the selection, so it is set again here; an index out of range
    // leaves none.
    selectPreset(selected);
}

void CSplit::selectPreset(int index)
{
    // Any index outside presets_, such as -1, makes both lists show no selection.
    if (index < 0 || index >= presets_.size())
        index = -1;
    filling_ = true;
    if (auto* presets = DlgItem<QComboBox>(kPresetListId))
        presets->setCurrentIndex(index);
    if (auto* descriptions = DlgItem<QComboBox>(kDescriptionListId))
        descriptions->setCurrentIndex(index);
    filling_ = false;
}

int CSplit::selectedPreset() const
{
    auto* presets = DlgItem<QComboBox>(kPresetListId);
    return presets ? presets->currentIndex() : -1;
}

void CSplit::insertPreset(const QString& line)
{
    // upper_bound puts a new line after every line equal to it ignoring case: "b" inserted into
    // ["A", "B", "c"] goes to index 2.
    const auto at = std::upper_bound(presets_.begin(), presets_.end(), line, lessNoCase);
    const int index = int(at - presets_.begin());
    presets_.insert(index, line);
    // -1 marks a line not read from the file, which FormatSplitFile encodes afresh.
    presetKeys_.insert(index, -1);
    rebuildLists(index);
}

void CSplit::removePreset(int index)
{
    // presets_ and presetKeys_ lose the same index so they stay aligned. The caller rebuilds the
    // lists.
    presets_.removeAt(index);
    presetKeys_.removeAt(index);
}

void CSplit::LoadSplits()
{
    // Everything from an earlier load is dropped first, so a missing or unreadable file leaves an
    // empty page. The flag given to file_.loaded is true only where the file was not read whole.
    presets_.clear();
    presetKeys_.clear();
    readBytes_.clear();
    file_.loaded(QByteArray(), false);
    rebuildLists(-1);
    auto selectFirstModeAndFilter = [this] {
        if (auto* modes = DlgItem<QComboBox>(kModeListId))
            modes->setCurrentIndex(modes->count() ? 0 : -1);
        if (auto* filters = DlgItem<QComboBox>(kFilterListId))
            filters->setCurrentIndex(0);
    };
    QFile file(filePath);
    // A missing file is not an error: the page starts empty, with the first mode and filter
    // selected.
    if (!file.exists()) {
        selectFirstModeAndFilter();
        return;
    }
    // A line too long for a preset is left out, and the presets after it are read.
    const vyx::BoundedText text = vyx::readBoundedLines(filePath, vyx::limits::kSplitPresets, vyx::limits::kSplitFileBytes,
                                                        vyx::LongLines::Skip);
    if (!text.opened) {
        file_.loaded(QByteArray(), true);
        vyx::tellFileUnreadable(filePath, text.error);
        selectFirstModeAndFilter();
        return;
    }
    // A file that could not be read whole is never written over: a save sets it aside first.
    if (!text.error.isEmpty()) {
        vyx::tellFileUnreadable(filePath, text.error);
    } else if (text.readInPart()) {
        vyx::tellFileCutShort(filePath, QStringLiteral("%1 presets, lines of at most %2 characters")
                                            .arg(vyx::limits::kSplitPresets)
                                            .arg(vyx::limits::kLineBytes));
    }
    // The lines read are joined and parsed again so that readBytes_ notes the bytes of each line
    // under its index in lines.
    const QStringList lines = vyx::ParseSplitFile(text.lines.join('\n'), &readBytes_);
    // A line without separators stays a preset (with an empty description) so that nothing
    // after it is lost when the presets are written back; the user can delete it. Each preset
    // keeps the place of its line, and so the bytes it was read with.
    QList<int> order = vyx::ReadLineBytes::inOrder(lines.size());
    // The stable sort keeps file order among lines that are equal ignoring case: the lines "b",
    // "A", "a" give the order 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&lines](int a, int b) { return lessNoCase(lines[a], lines[b]); });
    for (int key : order) {
        presets_.append(lines[key]);
        presetKeys_.append(key);
    }
    // file_ gets the bytes the presets make as loaded, with the flag set when the read reported an
    // error or stopped early.
    file_.loaded(vyx::FormatSplitFile(presets_, readBytes_, presetKeys_), !text.error.isEmpty() || text.readInPart());
    // The remembered index points into the sorted presets. An index outside them selects the first
    // preset without filling the fields.
    const int current = mainDialog ? mainDialog->ini().GetInt(kSection, QStringLiteral("Corrente"), 0) : 0;
    if (current >= 0 && current < presets_.size()) {
        rebuildLists(current);
        OnSelect();
    } else {
        rebuildLists(presets_.isEmpty() ? -1 : 0);
        if (auto* filters = DlgItem<QComboBox>(kFilterListId))
            filters->setCurrentIndex(0);
    }
}

bool CSplit::SaveSplits()
{
    if (filePath.isEmpty())
        return false;
    if (!file_.save(filePath, vyx::FormatSplitFile(presets_, readBytes_, presetKeys_),
                    [](const QString& error) { return theLanguage().FormatMessageId(109, {error}); }))
        return false;
    // The selection is remembered only after a successful write, and only while there are presets.
    if (!presets_.isEmpty() && mainDialog)
        mainDialog->ini().WriteInt(kSection, QStringLiteral("Corrente"), selectedPreset());
    return true;
}

void CSplit::OnSelect()
{
    const int index = selectedPreset();
    auto* filters = DlgItem<QComboBox>(kFilterListId);
    const QString line = index >= 0 && index < presets_.size() ? presets_[index] : QString();
    // With no selection, or an empty line, only the filter list goes back to its first entry.
    if (line.isEmpty()) {
        if (filters)
            filters->setCurrentIndex(0);
        return;
    }
    const Fields f = ParseLine(line);
    // The fields are set only as far as the line holds them. A line with only a description leaves
    // the offset, mode and filter as they were.
    if (f.parsed >= 1)
        SetDlgItemText(kDescriptionId, f.description);
    if (f.parsed >= 2) {
        if (auto* field = DlgItem<CNumEdit>(kSplitFieldId)) {
            // The leading whole number once the '.' are dropped ("1500 Hz" is 1500).
            QString digits = f.split;
            digits.remove(QLatin1Char('.'));
            field->SetValue(double(vyx::leadingInteger(digits)));
        }
    }
    if (f.parsed >= 4) {
        if (auto* modes = DlgItem<QComboBox>(kModeListId)) {
            // The saved mode text is matched by prefix, searching from entry 1. A mode the list
            // lacks leaves the current one selected.
            const int m = findPrefix(modes, f.mode);
            if (m >= 0)
                modes->setCurrentIndex(m);
        }
        // The filter is stored 1-based, so "2" selects entry 1. A text that is not a number gives
        // 0 and leaves the list as it was.
        const int filter = f.filter.trimmed().toInt();
        if (filters && filter >= 1 && filter <= filters->count())
            filters->setCurrentIndex(filter - 1);
    }
}

void CSplit::onDescriptionEdited(const QString& text)
{
    // Clearing the field does not clear the selection.
    if (filling_ || text.isEmpty())
        return;
    QStringList descriptions;
    for (const QString& line : presets_)
        descriptions.append(DescriptionOf(line));
    // Typing looks from the top of the list: the first description that begins with the text.
    const int i = findPrefix(descriptions, text, 0);
    if (i >= 0)
        selectPreset(i);
}

QString CSplit::currentModeText() const
{
    auto* modes = DlgItem<QComboBox>(kModeListId);
    return modes ? modes->currentText() : QString();
}

int CSplit::currentFilter() const
{
    auto* filters = DlgItem<QComboBox>(kFilterListId);
    // No selection (-1), or no list, gives filter 1, never 0.
    return std::max(1, (filters ? filters->currentIndex() : 0) + 1);
}

void CSplit::OnSave()
{
    auto* field = DlgItem<CNumEdit>(kSplitFieldId);
    QString description = GetDlgItemText(kDescriptionId);
    if (description.isEmpty()) {
        theLanguage().MessageBox(111, kIconError);
        if (QWidget* w = GetDlgItem(kDescriptionId))
            w->setFocus();
        return;
    }
    // An offset of 0 is no split and is refused here, as ApplySplit refuses it.
    if (!field || long(field->GetValue()) == 0) {
        theLanguage().MessageBox(110, kIconError);
        if (field)
            field->setFocus();
        return;
    }
    // A "~" in the description would split the line into more fields when it is read back, so it
    // becomes a blank: "a~b" is saved as "a b".
    description.replace(QLatin1Char('~'), QLatin1Char(' '));
    // The offset goes in as the field shows it, and the filter as its 1-based number, which
    // OnSelect reads back.
    const QString line = description + QStringLiteral(" ~ ") + field->text() + QStringLiteral(" ~ ") + currentModeText() +
                         QStringLiteral(" ~ ") + QString::number(currentFilter());

    // Split.Dat reads back what is saved: no preset beyond its count, no line beyond its length.
    const QString fileName = QStringLiteral("Split.Dat");
    // The length counted is that of the bytes written, which can be more than the number of
    // characters.
    const int bytes = int(vyx::SplitLineBytes(line).size());
    if (bytes > vyx::limits::kLineBytes) {
        theLanguage().MessageBoxText(theLanguage().FormatMessageId(61101, {fileName, QString::number(vyx::limits::kLineBytes),
                                                                           QString::number(bytes)}),
                                     kIconError);
        if (QWidget* w = GetDlgItem(kDescriptionId))
            w->setFocus();
        return;
    }
    QStringList descriptions;
    for (const QString& l : presets_)
        descriptions.append(DescriptionOf(l));
    // A saved description that begins with the one typed counts as the same preset, so "Rpt" finds
    // "Rpt 2m". Only a preset not found adds to the count, so the limit is checked for those
    // alone.
    const int found = findPrefix(descriptions, description);
    if (found < 0 && presets_.size() >= vyx::limits::kSplitPresets) {
        theLanguage().MessageBoxText(
            theLanguage().FormatMessageId(61100, {fileName, QString::number(vyx::limits::kSplitPresets)}), kIconError);
        return;
    }
    if (found >= 0) {
        // A saved line that begins with the new line leaves the list as it is and is just
        // selected.
        const int same = findPrefix(presets_, line);
        if (same >= 0) {
            selectPreset(same);
            return;
        }
        // The found preset is replaced only on Yes. The new line then takes its sorted place,
        // which can be a different index.
        if (theLanguage().MessageBox(126, kYesNo | kIconQuestion) != kIdYes) {
            if (QWidget* w = GetDlgItem(kDescriptionId))
                w->setFocus();
            return;
        }
        removePreset(found);
    }
    insertPreset(line);
    // What Save puts in the list is on disk at once.
    SaveSplits();
}

void CSplit::OnDelete()
{
    if (presets_.isEmpty())
        return;
    const int index = selectedPreset();
    if (index < 0 || index >= presets_.size())
        return;
    if (theLanguage().MessageBox(112, kYesNo | kIconExclamation) != kIdYes)
        return;
    removePreset(index);
    // The selection stays at the same index, or moves to the new last preset: deleting preset 4 of
    // 5 selects 3.
    rebuildLists(presets_.isEmpty() ? -1 : std::min(index, int(presets_.size()) - 1));
    SaveSplits();
}

void CSplit::OnNew()
{
    // Only the fields are reset; the list and the file are left untouched.
    SetDlgItemText(kDescriptionId, QString());
    if (auto* field = DlgItem<CNumEdit>(kSplitFieldId))
        field->SetValue(0);
    if (QWidget* w = GetDlgItem(kDescriptionId))
        w->setFocus();
    if (auto* filters = DlgItem<QComboBox>(kFilterListId))
        filters->setCurrentIndex(0);
}

void CSplit::ApplySplit()
{
    if (!mainDialog)
        return;
    vyx::MainDialogHost& m = *mainDialog;
    auto* field = DlgItem<CNumEdit>(kSplitFieldId);
    // The cast drops any fraction of the offset.
    const long long split = field ? (long long)field->GetValue() : 0;
    if (split == 0) {
        theLanguage().MessageBox(110, kIconError);
        if (field)
            field->setFocus();
        return;
    }
    // A false answer sends nothing and leaves the cursor as it was.
    if (!m.AskVfoInUse())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The VFO and the frequency are read before the switch, because both are needed to come back
    // and to compute the new frequency.
    const int vfoInUse = m.currentVfo();
    const long long f = (long long)m.mainFrequency();
    std::uint8_t buffer[255] = {};

    // Over to the other VFO. From its first frame until the frame that brings the radio back
    // has gone out, an end of the program puts the radio back on the VFO in use.
    m.LeaveUsersVfo(vfoInUse);
    m.SendCommand(0x07, 0xF9, nullptr, false);
    // The sub-command is the number of the other VFO: 01 when vfoInUse is 0, and 00 otherwise.
    m.SendCommand(0x07, vfoInUse == 0 ? 0x01 : 0x00, nullptr, false);
    // The other VFO gets the main frequency plus the offset: 14200000 with an offset of 5000 gives
    // 14205000. A negative offset lowers it.
    m.setMainFrequency(double(f + split));
    m.copyMainToSecondDisplay();
    std::uint8_t bcd[5] = {};
    // The frequency frame goes out only when the conversion succeeds; the mode is set either way.
    if (m.MainFrequencyToBcd(bcd)) {
        // The frame carries the first BCD byte where a sub-command would stand.
        std::copy(bcd + 1, bcd + 5, buffer);
        m.SendCommand(0x05, bcd[0], buffer, false);
    }

    const QString modeText = currentModeText();
    // SetVfoMode sets the mode and filter on the VFO now selected. What it reports back is kept as
    // the other VFO's mode and filter.
    const vyx::VfoMode set = vyx::SetVfoMode(m, modeText, vyx::ModeNameToCode(modeText), currentFilter());
    // The main window's VFO goes back to vfoInUse before the radio's does.
    m.setCurrentVfo(vfoInUse);
    m.setOtherVfoModeAndFilter(set.text, set.filter);
    if (!m.StayOnOtherVfo()) {
        // The program is ending: the end puts the radio back.
        QApplication::restoreOverrideCursor();
        return;
    }

    // Back to the VFO in use, and split on.
    m.SendCommand(0x07, vfoInUse == 0 ? 0x00 : 0x01, nullptr, false);
    // Ends the span LeaveUsersVfo began, now that the frame bringing the radio back has gone out.
    m.BackToUsersVfo();
    m.setSplitButtonChecked(true);
    // The split button and the 0F 01 frame turn split on. Resync then follows, and the cursor is
    // restored on this path as on the early one.
    m.SendCommand(0x0F, 0x01, nullptr, false);
    m.Resync();
    QApplication::restoreOverrideCursor();
}
