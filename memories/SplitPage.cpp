#include "memories/SplitPage.h"

#include "integration/CompanionControls.h"
#include "integration/MainDialogHost.h"
#include "platform/ProgramFolder.h"
#include "shared/Ini.h"
#include "shared/Language.h"

#include <QComboBox>
#include <QFile>

CSplit* g_pSplit = nullptr;

namespace {
const QString kSection = QStringLiteral("Split");
}

CSplit::CSplit(QWidget* parent) : CTabPageSSL(kTemplateId, parent)
{
    vyx::registerCompanionControls();
}

bool CSplit::OnInitDialog()
{
    if (auto* modes = DlgItem<QComboBox>(kModeListId)) {
        modes->clear();
        if (mainDialog)
            modes->addItems(mainDialog->modeNames());
    }
    LoadSplits();
    return true;
}

QString CSplit::DescriptionOf(const QString& line)
{
    const int p = line.indexOf(QLatin1Char('~'));
    if (p < 0)
        return QString();
    return line.left(std::max(0, p - 1));
}

QStringList CSplit::presetLines() const
{
    QStringList lines;
    if (auto* presets = DlgItem<QComboBox>(kPresetListId))
        for (int i = 0; i < presets->count(); ++i)
            lines.append(presets->itemText(i));
    return lines;
}

void CSplit::LoadSplits()
{
    auto* presets = DlgItem<QComboBox>(kPresetListId);
    auto* descriptions = DlgItem<QComboBox>(kDescriptionListId);
    if (!presets || !descriptions)
        return;
    presets->clear();
    descriptions->clear();
    loadRefused_ = false;
    QFile file(filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        loadRefused_ = true;
        return;
    }
    QStringList lines;
    while (!file.atEnd()) {
        QByteArray raw = file.readLine();
        if (raw.endsWith('\n'))
            raw.chop(1);
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.isEmpty() && file.atEnd())
            break;
        lines.append(QString::fromLatin1(raw));
    }
    if (file.error() != QFile::NoError)
        loadRefused_ = true;
    // Both lists are sorted and kept in step: entry i of one belongs to entry i of the other.
    // A line without separators stays a preset (with an empty description) so that nothing
    // after it is lost when the presets are written back.
    lines.sort();
    for (const QString& line : lines) {
        presets->addItem(line);
        descriptions->addItem(DescriptionOf(line));
    }
    const int current = mainDialog ? mainDialog->ini().GetInt(kSection, QStringLiteral("Corrente"), 0) : 0;
    const int index = current >= 0 && current < presets->count() ? current : (presets->count() ? 0 : -1);
    presets->setCurrentIndex(index);
    descriptions->setCurrentIndex(index);
}

bool CSplit::SaveSplits()
{
    if (loadRefused_ || filePath.isEmpty())
        return false;
    const QStringList lines = presetLines();
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toLatin1() + '\n';
    QString error;
    if (!vyx::writeFileAtomically(filePath, bytes, &error)) {
        theLanguage().MessageBoxText(theLanguage().FormatMessageId(109, {error}), 0x10);
        return false;
    }
    if (!lines.isEmpty() && mainDialog) {
        auto* presets = DlgItem<QComboBox>(kPresetListId);
        mainDialog->ini().WriteInt(kSection, QStringLiteral("Corrente"), presets ? presets->currentIndex() : -1);
    }
    return true;
}
