#include "controls/MyFontDialog.h"

#include "controls/DialogBuilder.h"
#include "platform/MessageBoxService.h"
#include "platform/ProgramThread.h"
#include "platform/TerminationSignals.h"
#include "resources/DialogTable.h"
#include "shared/Language.h"
#include "shared/PumpWait.h"
#include "shared/ToolTipLoc.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QUrl>

namespace {
QPointer<QWidget> g_mainWindow;
QString g_helpFile;

// Point size of a widget's font; a pixel-sized font is converted with the display's resolution.
int pointSizeOf(const QWidget* w) {
    const QFont f = w->font();
    if (f.pointSize() > 0) return f.pointSize();
    if (f.pixelSize() > 0) {
        const int dpi = w->logicalDpiY() > 0 ? w->logicalDpiY() : 96;
        return (f.pixelSize() * 72 + dpi / 2) / dpi;
    }
    return 0;
}
}  // namespace

CMyFontDialog::CMyFontDialog(int templateId, QWidget* /*parent: the owner is chosen when it opens*/)
    : QDialog(nullptr), templateId_(templateId), toolTip_(std::make_unique<CToolTipLoc>()) {}

CMyFontDialog::CMyFontDialog(QWidget* /*parent*/)
    : QDialog(nullptr), templateId_(100), toolTip_(std::make_unique<CToolTipLoc>()) {}

CMyFontDialog::CMyFontDialog() : QDialog(nullptr), toolTip_(std::make_unique<CToolTipLoc>()) {}

CMyFontDialog::~CMyFontDialog() = default;

bool CMyFontDialog::SetDialogFont(const QString& face, int size) {
    if (face.isEmpty() || size < 1) return false;
    fontFace_ = face;
    fontSize_ = size;
    return true;
}

int CMyFontDialog::DoModalWithFont(const QString& face, int size) {
    SetDialogFont(face, size);
    return DoModal();
}

QWidget* CMyFontDialog::SafeOwner() {
    if (QWidget* m = QApplication::activeModalWidget()) return m;
    if (QWidget* w = vyx::windowForNewDialog()) return w;
    return g_mainWindow.data();
}

void CMyFontDialog::SetMainWindow(QWidget* w) {
    g_mainWindow = w;
    vyx::setMessageBoxOwner(w);
}
QWidget* CMyFontDialog::MainWindow() { return g_mainWindow.data(); }

bool CMyFontDialog::TakeOwnerFont() {
    QWidget* owner = SafeOwner();
    if (!owner || owner == this) return false;
    fontFace_ = owner->font().family();
    // A font given only in pixels that comes out at 0 points is not applied; the next run tries again.
    fontSize_ = pointSizeOf(owner);
    return true;
}

QString CMyFontDialog::GetDialogFontFace() const {
    if (fontFace_.size() >= 2) return fontFace_;
    return font().family();
}

int CMyFontDialog::GetDialogFontSize() const {
    if (fontSize_ > 0) return fontSize_;
    const QWidget* owner = SafeOwner();
    const int size = (owner && owner != this) ? pointSizeOf(owner) : 0;
    return size > 0 ? size : 8;
}

void CMyFontDialog::clearControls() {
    handlers_.clear();
    delete layout();
    const auto children = findChildren<QObject*>(Qt::FindDirectChildrenOnly);
    for (QObject* c : children)
        if (c->isWidgetType() || qobject_cast<QButtonGroup*>(c)) delete c;
}

void CMyFontDialog::connectCommands() {
    const auto buttons = findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    for (QAbstractButton* b : buttons) {
        const int id = vyx::controlId(b);
        if (id == vyx::IDC_STATIC) continue;
        connect(b, &QAbstractButton::clicked, this, [this, id] { OnCommand(id, 0); });
    }
}

bool CMyFontDialog::buildFromTemplate(int templateId) {
    const vyx::DialogTemplate* t = vyx::findDialogTemplate(templateId);
    if (!t) return false;
    if (fontSize_ < 1) TakeOwnerFont();
    clearControls();
    setFont(vyx::templateFont(*t, fontSize_ > 0 ? fontFace_ : QString(), fontSize_));
    vyx::buildDialog(this, *t);
    connectCommands();
    translateAndAddToolTips();
    return true;
}

void CMyFontDialog::translateAndAddToolTips() {
    CLanguage& language = theLanguage();
    if (TranslatesTexts()) language.TranslateDialog(this);
    // A new tooltip for the new widgets, in the font the window was just built with.
    toolTip_ = std::make_unique<CToolTipLoc>();
    toolTip_->Create(this, &language);
    const auto controls = findChildren<QWidget*>();
    for (QWidget* w : controls) {
        if (w->isWindow()) continue;  // an owned window has tooltips of its own
        const int tip = w->property("vyxTooltipId").toInt();
        if (tip > 0) toolTip_->AddTool(w, tip);
    }
}

namespace {
// Keeps `w` above `owner` (the window manager's transient-for), when the owner is on screen.
void keepAbove(QWidget* w, QWidget* owner) {
    owner = owner ? owner->window() : nullptr;
    if (!owner || owner == w || !owner->isVisible()) return;
    w->winId();
    if (QWindow* handle = w->windowHandle()) handle->setTransientParent(owner->windowHandle());
}
}  // namespace

int CMyFontDialog::DoModal() {
    // Once the program was asked to end, a dialog is cancelled before anyone sees it.
    if (vyx::programEndRequested()) return vyx::IDCANCEL;
    if (!buildFromTemplate(templateId_)) return -1;
    QWidget* owner = SafeOwner();
    setWindowModality(Qt::ApplicationModal);
    // A dialog that takes its stored place in its initialisation keeps it; any other opens over
    // the window it belongs to.
    setAttribute(Qt::WA_Moved, false);
    OnInitDialog();
    if (!testAttribute(Qt::WA_Moved) && owner && owner != this && owner->isVisible()) {
        const QPoint c = owner->frameGeometry().center();
        move(c.x() - width() / 2, c.y() - height() / 2);
    }
    // Opens above the window it belongs to, with the focus.
    keepAbove(this, owner);
    QTimer::singleShot(0, this, [this] {
        if (!isVisible()) return;
        raise();
        activateWindow();
    });
    setResult(0);
    const QPointer<QWidget> opener = owner && owner != this ? owner->window() : nullptr;
    const int result = exec();
    // The window it was opened from takes the input back, rather than whichever window the
    // window manager picks when the dialog (or a window it opened) goes.
    vyx::returnInputTo(opener);
    return result;
}

void CMyFontDialog::ShowForUser(QWidget* owner) {
    keepAbove(this, owner);
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

bool CMyFontDialog::Create(int templateId, QWidget* parent) {
    if (!buildFromTemplate(templateId)) return false;
    if (templateId_ == 0) templateId_ = templateId;
    // A floating window: its own top-level window, kept with its owner when it has one.
    setParent(parent, Qt::Window);
    OnInitDialog();
    return true;
}

void CMyFontDialog::EndDialog(int result) { done(result); }

void CMyFontDialog::PumpMessages() { ::PumpWait(0); }

QWidget* CMyFontDialog::GetDlgItem(int id) const {
    // The poller and the frame parser reach the same few dozen controls many times a second: a
    // search of the children by name each time cost more than what was done with the control.
    if (const auto it = controlCache_.constFind(id); it != controlCache_.constEnd()) {
        QWidget* w = it->data();
        if (w && w->parent() == this) return w;
    }
    QWidget* w = vyx::findControl(this, id);
    if (w)
        controlCache_.insert(id, w);
    else
        controlCache_.remove(id);
    return w;
}

QString CMyFontDialog::GetDlgItemText(int id) const {
    QWidget* w = GetDlgItem(id);
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    return QString();
}

void CMyFontDialog::SetDlgItemText(int id, const QString& text) {
    QWidget* w = GetDlgItem(id);
    if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlainText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w)) c->setEditText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(text);
}

void CMyFontDialog::onCommand(int id, std::function<void()> handler) { handlers_.insert(id, std::move(handler)); }

bool CMyFontDialog::OnCommand(int id, int /*code*/) {
    auto it = handlers_.find(id);
    if (it != handlers_.end()) {
        // Copy: the handler may end the dialog or register other handlers.
        const auto handler = it.value();
        handler();
        return true;
    }
    if (id == 1) {
        OnOK();
        return true;
    }
    if (id == 2) {
        OnCancel();
        return true;
    }
    return false;
}

void CMyFontDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F1:
            if (HelpContextId() != 0 && OnHelpInfo()) return;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            if (event->modifiers() & ~(Qt::KeypadModifier)) break;
            if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b && b->isEnabled()) {
                b->click();
                return;
            }
            const auto buttons = findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
            for (QPushButton* b : buttons) {
                if (b->isDefault() && b->isVisible() && b->isEnabled()) {
                    b->click();
                    return;
                }
            }
            OnCommand(1, 0);
            return;
        }
        case Qt::Key_Escape:
            if (event->modifiers() != Qt::NoModifier) break;
            OnCommand(2, 0);
            return;
        default:
            break;
    }
    QDialog::keyPressEvent(event);
}

void CMyFontDialog::SetHelpFile(const QString& path) { g_helpFile = path; }
QString CMyFontDialog::HelpFile() { return g_helpFile; }

bool CMyFontDialog::OpenHelp(int contextId) {
    if (g_helpFile.isEmpty()) return false;
    if (!QFileInfo(g_helpFile).isFile()) {
        // As the help viewer would: say which file is missing rather than do nothing.
        vyx::messageBox(QStringLiteral("The help file cannot be opened:\n%1").arg(QDir::toNativeSeparators(g_helpFile)),
                        QString(), vyx::MB_OK | vyx::MB_ICONEXCLAMATION);
        return false;
    }
    QUrl url = QUrl::fromLocalFile(QFileInfo(g_helpFile).absoluteFilePath());
    url.setFragment(QString::number(contextId));
    // The viewer starts with no signal blocked, though this thread blocks the end signals.
    bool opened = false;
    vyx::startWithFreshSignals([&] { opened = QDesktopServices::openUrl(url); });
    return opened;
}

bool CMyFontDialog::OnHelpInfo() {
    OpenHelp(HelpContextId());
    return true;
}
