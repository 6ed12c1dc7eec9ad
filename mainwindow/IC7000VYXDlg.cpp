#include "mainwindow/IC7000VYXDlg.h"

CIC7000VYXDlg::CIC7000VYXDlg(QWidget* parent) : CMyFontDialog(102, parent) {}

CIC7000VYXDlg::~CIC7000VYXDlg() = default;

bool CIC7000VYXDlg::OnInitDialog() {
    if (!captionText.isEmpty()) setWindowTitle(captionText);
    return true;
}
