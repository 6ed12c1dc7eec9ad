/*
 * Edits five frequencies in hertz kept under [Scanner] ExcFr1 to ExcFr5 of the main dialog's ini.
 * OnInitDialog loads each field and installs this dialog as its event filter, so each field is
 * written when it loses the focus. OK and Cancel first write the field that still has the focus,
 * since no focus-out comes for it.
 */
#include "scanner/ScanFrEScluse.h"

#include "controls/SmallDialogs.h"
#include "controls/NumEdit.h"
#include "integration/MainDialogHost.h"
#include "shared/Ini.h"
#include "shared/Language.h"

#include <QEvent>

#include <cmath>

CScanFrEScluse::CScanFrEScluse(QWidget* parent) : CMyFontDialog(kTemplateId, parent) 
{
    vyx::registerProgramControls();
}

bool CScanFrEScluse::OnInitDialog()
{
    for (int i = 0; i < 5; ++i)
        if (auto* f = DlgItem<CNumEdit>(kFieldIds[i])) {
            // Without a main dialog, or for a stored negative value, the field shows 0.
            const int hz = mainDialog ? mainDialog->ini().GetInt(QStringLiteral("Scanner"),
                                                                 QStringLiteral("ExcFr%1").arg(i + 1), 0)
                                      : 0;
            f->SetValue(std::max(0, hz));
            f->installEventFilter(this);
        }
    onCommand(kOkId, [this] { OnOK(); });
    return true;
}

void CScanFrEScluse::WriteField(int index)
{
    auto* f = DlgItem<CNumEdit>(kFieldIds[index]);
    if (!f || !mainDialog)
        return;
    const double v = f->GetValue();
    // NaN, zero, negative or out-of-int values are stored as 0; 145500000.7 is truncated to
    // 145500000.
    const int hz = std::isfinite(v) && v > 0 && v < 2147483647.0 ? int(v) : 0;
    mainDialog->ini().WriteInt(QStringLiteral("Scanner"), QStringLiteral("ExcFr%1").arg(index + 1), hz);
}

bool CScanFrEScluse::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
        for (int i = 0; i < 5; ++i)
            if (watched == GetDlgItem(kFieldIds[i]))
                WriteField(i);
    return CMyFontDialog::eventFilter(watched, event);
}

void CScanFrEScluse::OnOK()
{
    // The field that still has the focus keeps its value too.
    for (int i = 0; i < 5; ++i)
        if (GetDlgItem(kFieldIds[i]) && GetDlgItem(kFieldIds[i])->hasFocus())
            WriteField(i);
    EndDialog(1);
}

void CScanFrEScluse::OnCancel()
{
    // Same as OnOK: values stay written; only the result code (2) differs.
    for (int i = 0; i < 5; ++i)
        if (GetDlgItem(kFieldIds[i]) && GetDlgItem(kFieldIds[i])->hasFocus())
            WriteField(i);
    EndDialog(2);
}
