/*
 * Builds a tab page as a hidden child widget from its template and handles its commands,
 * optionally passing them and notifications on to the nearest CMyFontDialog ancestor.
 */
#include "controls/TabPageSSL.h"

CTabPageSSL::CTabPageSSL(int templateId, QWidget* parent) : CMyFontDialog(templateId, parent) {}

CTabPageSSL::~CTabPageSSL() = default;

bool CTabPageSSL::Create(int templateId, QWidget* parent) {
    if (!buildFromTemplate(templateId)) return false;
    // A child widget of the window that hosts it, not a window of its own.
    setParent(parent, Qt::Widget);
    hide();
    OnInitDialog();
    return true;
}

CMyFontDialog* CTabPageSSL::parentDialog() const {
    // Skips ancestors that are not dialogs, such as a tab control; null when none is found.
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* d = qobject_cast<CMyFontDialog*>(p)) return d;
    return nullptr;
}

bool CTabPageSSL::OnCommand(int id, int code) {
    // The page's own handler runs first even when forwarding; the parent's answer then replaces
    // its result.
    const bool handled = CMyFontDialog::OnCommand(id, code);
    if (forwardCommands) {
        if (CMyFontDialog* p = parentDialog()) return p->OnCommand(id, code);
    }
    return handled;
}

bool CTabPageSSL::OnNotify(int id, int code) {
    if (forwardNotifications) {
        if (CMyFontDialog* p = parentDialog()) return p->OnCommand(id, code);
    }
    return false;
}
