#include "app/DlgLng.h"

#include "app/IC7000VYXApp.h"
#include "platform/MessageBoxService.h"
#include "platform/WinTypes.h"
#include "shared/Language.h"

#include <QComboBox>
#include <QFileInfo>

#include <algorithm>

namespace {
constexpr int kIdAbort = 1000;
constexpr int kIdLanguage = 1003;
constexpr int kIdOk = 1004;
}  // namespace

CDlgLng::CDlgLng(QWidget* parent) : CMyFontDialog(101, parent) {}

CDlgLng::~CDlgLng() = default;

bool CDlgLng::OnInitDialog() {
    combo_ = DlgItem<QComboBox>(kIdLanguage);
    if (combo_) {
        theApp.language.FillLanguageCombo(theApp.programFolder, combo_);
        // A sorted list: names in alphabetical order whatever their letter case.
        QStringList names;
        for (int i = 0; i < combo_->count(); ++i) names << combo_->itemText(i);
        std::stable_sort(names.begin(), names.end(),
                         [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        combo_->clear();
        combo_->addItems(names);
        if (combo_->count() > 0) combo_->setCurrentIndex(0);
    }
    onCommand(kIdOk, [this] { OnSelect(); });
    onCommand(kIdAbort, [this] { EndDialog(vyx::IDCANCEL); });
    return true;
}

void CDlgLng::OnSelect() {
    const QString selected = combo_ ? combo_->currentText() : QString();
    if (selected.isEmpty()) {
        vyx::messageBox(QStringLiteral("No language file was found in the program folder:\n%1").arg(theApp.programFolder),
                        QString(), vyx::MB_OK | vyx::MB_ICONERROR);
        return;
    }
    // The file of the name shown (the list is sorted, the folder's order may differ).
    QString path;
    for (const QString& file : theApp.language.GetLanguageFiles()) {
        const QString name = QFileInfo(file).fileName();
        if (name.left(name.size() - 4) == selected) {
            path = file;
            break;
        }
    }
    if (path.isEmpty() || theApp.language.Load(path, true) != 0) {
        vyx::messageBox(QStringLiteral("Error in the language file.\n\nPlease try again."), QString(),
                        vyx::MB_OK | vyx::MB_ICONERROR);
        return;
    }
    const QString fileName = QFileInfo(path).fileName();
    const QString stored = theApp.ini.GetString(QStringLiteral("Setup"), QStringLiteral("Language"), QString());
    // A setting that already holds the file's full path stays as it is; any other value becomes
    // the file's name. Choosing the language that is already set is a success like any other (at
    // start-up a cancel would end the program after a valid choice).
    const bool same = stored.compare(QFileInfo(path).absoluteFilePath(), Qt::CaseInsensitive) == 0;
    if (!same) theApp.ini.WriteString(QStringLiteral("Setup"), QStringLiteral("Language"), fileName);
    EndDialog(vyx::IDOK);
}
