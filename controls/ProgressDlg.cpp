/*
 * Runs a modeless progress window and disables its owner while it shows. Create picks the owner,
 * disables it only if it was enabled (recorded in ownerDisabled_) and shows the window.
 * OnInitDialog then finds the bar and the status line and applies the stored range. SetPos and
 * CheckCancelButton first let waiting events run through pump, which is how Abort clicks reach
 * OnCancel between the caller's steps. enableOwner runs from DestroyWindow, hideEvent and the
 * destructor, and re-enables the owner at most once per Create.
 */
#include "controls/ProgressDlg.h"

#include "shared/Language.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {
constexpr int kTemplate = 129;
constexpr int kIdAbort = 2;
constexpr int kIdBar = 1003;
constexpr int kIdStatus = 1004;
}  // namespace

CProgressDlg::CProgressDlg() = default;

CProgressDlg::~CProgressDlg() { DestroyWindow(); }

bool CProgressDlg::Create(QWidget*) {
    // A second Create leaves the window and the owner as they are.
    if (created_) return true;
    owner_ = SafeOwner();
    if (owner_ == this) owner_ = nullptr;
    if (owner_ && owner_->isEnabled()) {
        owner_->setEnabled(false);
        ownerDisabled_ = true;
    }
    // The window keeps its template's font, whatever font the owner uses.
    SetDialogFont(QStringLiteral("MS Shell Dlg"), 8);
    // A window of its owner, so a modal owner does not block it; enabled on its own while the
    // owner is disabled.
    if (!CMyFontDialog::Create(kTemplate, owner_.data())) {
        enableOwner();
        return false;
    }
    setEnabled(true);
    if (owner_) {
        // The object belongs to the caller: an owner that goes first must not take it along.
        connect(owner_.data(), &QObject::destroyed, this, [this] { setParent(nullptr); });
    }
    created_ = true;
    show();
    return true;
}

bool CProgressDlg::OnInitDialog() {
    progressBar_ = DlgItem<QProgressBar>(kIdBar);
    status_ = DlgItem<QLabel>(kIdStatus);
    if (progressBar_) {
        // SetRange may have run before the window existed, so its stored bounds are applied here
        // and the position restarts at the lower bound.
        progressBar_->setRange(lower_, upper_);
        progressBar_->setValue(lower_);
    }
    pos_ = lower_;
    return true;
}

void CProgressDlg::SetCaption(const QString& caption) { setWindowTitle(caption); }

void CProgressDlg::SetRange(int lower, int upper, const QString& text) {
    lower_ = lower;
    upper_ = upper;
    statusText_ = text;
    // Before the window exists only the fields change; OnInitDialog applies them later.
    if (progressBar_) progressBar_->setRange(lower_, std::max(lower_, upper_));
}

int CProgressDlg::SetStep(int step) {
    const int previous = step_;
    step_ = step;
    return previous;
}

void CProgressDlg::pump() {
    if (pump_)
        pump_();
    else
        PumpMessages();
}

int CProgressDlg::SetPos(int pos) {
    pump();
    const int previous = pos_;
    pos_ = pos;
    // The bar shows an out-of-range position at its nearer end, while pos_ and the status line
    // keep the raw value.
    if (progressBar_) progressBar_->setValue(std::clamp(pos, progressBar_->minimum(), progressBar_->maximum()));
    updateStatus();
    return previous;
}

bool CProgressDlg::CheckCancelButton() {
    pump();
    const bool was = cancelled_;
    // Clearing the flag reports each Abort once; later calls return false until Abort is pressed
    // again.
    cancelled_ = false;
    return was;
}

void CProgressDlg::HideCancelButton() {
    if (QWidget* b = GetDlgItem(kIdAbort)) b->hide();
}

void CProgressDlg::DisableCancelButton() {
    if (QWidget* b = GetDlgItem(kIdAbort)) b->setEnabled(false);
}

void CProgressDlg::ToggleShowPosition() { showPosition_ = !showPosition_; }

QString CProgressDlg::StatusText() const { return status_ ? status_->text() : QString(); }

void CProgressDlg::updateStatus() {
    QString line;
    if (!statusText_.isEmpty())
        line = showPosition_ ? QStringLiteral("%1 : %2").arg(statusText_).arg(pos_) : statusText_;
    else if (showPosition_)
        line = QString::number(pos_);
    // The label is set only when the text changes, so it is not repainted on every SetPos.
    if (status_ && status_->text() != line) status_->setText(line);
}

void CProgressDlg::enableOwner() {
    if (!ownerDisabled_) return;
    // Cleared first, so the second call, from hideEvent after DestroyWindow's hide(), returns
    // early instead of enabling the owner twice.
    ownerDisabled_ = false;
    if (owner_) owner_->setEnabled(true);
}

bool CProgressDlg::DestroyWindow() {
    enableOwner();
    // The owner is enabled again even when the window was never created.
    if (!created_) return false;
    created_ = false;
    hide();
    return true;
}

void CProgressDlg::hideEvent(QHideEvent* e) {
    enableOwner();
    CMyFontDialog::hideEvent(e);
}

void CProgressDlg::keyPressEvent(QKeyEvent* e) {
    // Enter must not press Abort (or anything else).
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & ~Qt::KeypadModifier)) {
        e->accept();
        return;
    }
    CMyFontDialog::keyPressEvent(e);
}
