/*
 * Fills the "no CAT link" dialog from the fields the caller set before DoModal, then turns each
 * button into a value of `choice` and ends the dialog: Setup and Work off line close with IDOK,
 * and Exit closes with IDCANCEL.
 */
#include "app/NoPort.h"

#include "platform/WinTypes.h"
#include "shared/Language.h"

#include <QLabel>

namespace {
constexpr int kIdMessage = 1297;
constexpr int kIdWorkOffline = 1298;
}  // namespace

CNoPort::CNoPort(QWidget* parent) : CMyFontDialog(313, parent) {}

bool CNoPort::OnInitDialog() {
    const CLanguage& lng = theLanguage();
    if (auto* message = DlgItem<QLabel>(kIdMessage)) {
        message->setWordWrap(true);
        // Text 103 gets the port number as its one argument, so a zero port is shown as "0".
        message->setText(lng.FormatString1(103, QString::number(portNumber)));
    }
    if (!showSetup) {
        if (QWidget* setup = GetDlgItem(vyx::IDOK)) setup->hide();
    }
    // The Work off line button is wired only here, once the dialog's controls exist.
    onCommand(kIdWorkOffline, [this] { OnWorkOffline(); });
    return true;
}

void CNoPort::OnWorkOffline() {
    if (theLanguage().MessageBox(175, vyx::MB_YESNO | vyx::MB_ICONQUESTION) != vyx::IDYES) return;
    // The choice is set before EndDialog, so the caller reads Offline after DoModal returns.
    choice = Offline;
    EndDialog(vyx::IDOK);
}

void CNoPort::OnOK() {
    // Enter with the Setup button hidden must not choose it.
    if (!showSetup) return;
    choice = Setup;
    EndDialog(vyx::IDOK);
}

void CNoPort::OnCancel() {
    choice = Exit;
    EndDialog(vyx::IDCANCEL);
}
