#include "platform/MessageBoxService.h"

#include "platform/Diagnostics.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QMessageBox>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>


namespace vyx {

namespace {
QMutex g_mutex;
MessageBoxHook g_hook;
QString g_caption = QStringLiteral("IC7000VYX");
QPointer<QWidget> g_owner;  // UI thread only

// The program's windows that were last active, the latest first (UI thread only).
QList<QPointer<QWidget>> g_recentlyActive;

void noteActiveWindow(QWindow* window) {
    if (!window) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() != window || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
        g_recentlyActive.removeAll(QPointer<QWidget>(w));
        g_recentlyActive.removeAll(QPointer<QWidget>());
        g_recentlyActive.prepend(w);
        while (g_recentlyActive.size() > 8) g_recentlyActive.removeLast();
        return;
    }
}

QWidget* boxOwner(QWidget* parent) {
    if (parent) return parent;
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return windowForNewDialog();
}

// The answer of a box that the program's end closed, or that opens after it: Cancel where the
// box has one, otherwise the answer that starts nothing.
int endAnswer(unsigned style) {
    switch (style & 0xF) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNO: return IDNO;
    default: return IDOK;
    }
}

}  // namespace

void setMessageBoxOwner(QWidget* owner) {
    g_owner = owner;
    static bool tracking = false;
    if (!tracking && qApp) {
        tracking = true;
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, &noteActiveWindow);
        noteActiveWindow(QGuiApplication::focusWindow());
    }
}

QWidget* windowForNewDialog() {
    if (QWidget* active = QApplication::activeWindow()) return active;
    // Between a dialog's end and the activation of the window below it no window is active:
    // the window the user was in last, while it is still shown, rather than the main window.
    for (const QPointer<QWidget>& w : std::as_const(g_recentlyActive))
        if (w && w->isVisible() && !w->isMinimized()) return w.data();
    return g_owner && g_owner->isVisible() ? g_owner.data() : nullptr;
}

void returnInputTo(QWidget* window) {
    if (!window || programEndRequested() || !window->isVisible() || window->isMinimized()) return;
    // A window disabled by a dialog still open above it gets nothing: that dialog keeps it.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window) return;
    window->raise();
    window->activateWindow();
}

void setMessageBoxHook(MessageBoxHook hook) {
    QMutexLocker l(&g_mutex);
    g_hook = std::move(hook);
}

bool installTestMessageBoxesFromEnvironment() {
    if (qEnvironmentVariableIntValue("VYX_TEST_MESSAGE_BOXES") != 1) return false;
    setMessageBoxHook([](const QString& text, const QString& caption, unsigned style) {
        writeDiagnosticLine(QStringLiteral("message box: %1: %2").arg(caption, text).toLocal8Bit());
        // The first answer a box of this style offers.
        switch (style & 0xF) {
        case MB_ABORTRETRYIGNORE: return IDABORT;
        case MB_YESNOCANCEL:
        case MB_YESNO: return IDYES;
        case MB_RETRYCANCEL: return IDRETRY;
        default: return IDOK;
        }
    });
    return true;
}

void setDefaultMessageBoxCaption(const QString& caption) {
    QMutexLocker l(&g_mutex);
    g_caption = caption;
}

QString defaultMessageBoxCaption() {
    QMutexLocker l(&g_mutex);
    return g_caption;
}

int messageBox(const QString& text, const QString& caption, unsigned style, QWidget* parent) {
    MessageBoxHook hook;
    {
        QMutexLocker l(&g_mutex);
        hook = g_hook;
    }
    const QString title = caption.isEmpty() ? defaultMessageBoxCaption() : caption;
    if (programEndRequested()) return endAnswer(style);
    if (hook) return hook(text, title, style);

    QMessageBox box(boxOwner(parent));
    box.setWindowTitle(title);
    box.setText(text);
    switch (style & 0xF0) {
        case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    struct B { QMessageBox::StandardButton b; int id; };
    QList<B> buttons;
    switch (style & 0xF) {
        case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
        case MB_ABORTRETRYIGNORE:
            buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
            break;
        case MB_YESNOCANCEL:
            buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
        case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
        default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const B& b : buttons) all |= b.b;
    box.setStandardButtons(all);
    const int defIndex = (style & MB_DEFBUTTON2) ? 1 : 0;
    if (defIndex < buttons.size()) box.setDefaultButton(buttons[defIndex].b);
    if (style & MB_TOPMOST) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Above its owner with the focus, the focus on the default button: what looks pressed by
    // Enter is what Enter presses.
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
        if (QAbstractButton* b = box.defaultButton()) b->setFocus(Qt::ActiveWindowFocusReason);
    });
    const QPointer<QWidget> opener = box.parentWidget() ? box.parentWidget()->window() : nullptr;
    const auto result = static_cast<QMessageBox::StandardButton>(box.exec());
    returnInputTo(opener);
    if (programEndRequested()) return endAnswer(style);
    for (const B& b : buttons)
        if (b.b == result) return b.id;
    // Closed with the window's close button: Cancel when there is one, otherwise the only answer.
    for (const B& b : buttons)
        if (b.id == IDCANCEL) return IDCANCEL;
    return buttons.size() == 1 ? buttons[0].id : IDNO;
}

}  // namespace vyx
