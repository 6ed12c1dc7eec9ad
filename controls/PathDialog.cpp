/*
 * Checks and creates POSIX folder paths and runs a window for choosing a folder. IsFileNameValid
 * judges one component. MakeSurePathExists walks a path component by component and can create each
 * one. ConfirmPath combines them with messages and a yes/no question before it creates anything.
 * DoModal builds a fresh CPathDialogSub; its tree and its path box both write into pathName_, and
 * its accept sets accepted_ and closes the window only when ConfirmPath returns 0.
 */
#include "controls/PathDialog.h"

#include "controls/MyFontDialog.h"
#include "platform/WinTypes.h"
#include "shared/Language.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// These numbers become the object names of the path box, the status line and the tree, so those
// widgets can be found by id.
constexpr int kIdPathEdit = 14148;
constexpr int kIdStatus = 14147;
constexpr int kIdTree = 14145;
}  // namespace

// ---------------------------------------------------------------- checks

bool CPathDialog::IsFileNameValid(const QString& name) {
    if (name.isEmpty()) return false;
    auto edge = [](QChar c) { return c == QLatin1Char('\t') || c == QLatin1Char(' ') || c == QLatin1Char('.'); };
    // A component may not start or end with a blank, a tab or a point, so "." and ".." are refused
    // here.
    if (edge(name.front()) || edge(name.back())) return false;
    static const QString forbidden = QStringLiteral("\"*/:<>?\\|");
    for (const QChar c : name)
        if (forbidden.contains(c) || c.unicode() == 0) return false;
    return true;
}

int CPathDialog::MakeSurePathExists(const QString& path, bool checkOnly) {
    // Relative paths and paths longer than kMaxPath fail before any component is examined.
    if (path.isEmpty() || path.size() > kMaxPath || !path.startsWith(QLatin1Char('/'))) return 1;
    // The root "/" alone has no components. It is valid, and without checkOnly it must already be
    // a folder, otherwise the result is 2.
    if (path.size() == 1) return (!checkOnly && !QFileInfo(path).isDir()) ? 2 : 0;
    if (path.endsWith(QLatin1Char('/'))) return 1;
    // Example: "/home/a" splits into "home" and "a", and sofar becomes "/home" and then "/home/a".
    // "//a" yields an empty first component and returns 1.
    const QStringList parts = path.mid(1).split(QLatin1Char('/'));
    QString sofar;
    for (const QString& part : parts) {
        if (!IsFileNameValid(part)) return 1;
        sofar += QLatin1Char('/') + part;
        if (checkOnly) continue;
        // The result of mkdir is not used because it fails for a folder that already exists; the
        // isDir check below decides.
        QDir().mkdir(sofar);
        if (!QFileInfo(sofar).isDir()) return 2;
    }
    return 0;
}

int CPathDialog::ConfirmPath(const QString& path) {
    const CLanguage& lng = theLanguage();
    auto report = [&](int result) {
        lng.MessageBoxText(lng.FormatString1(result == 1 ? 132 : 133, path), vyx::MB_OK | vyx::MB_ICONEXCLAMATION);
        return result;
    };
    // The whole path is validated before the question is asked, so nothing is created for a path
    // that would fail part-way.
    if (const int r = MakeSurePathExists(path, true); r != 0) return report(r);
    if (!QFileInfo(path).isDir()) {
        if (lng.MessageBoxText(lng.FormatString1(131, path), vyx::MB_YESNO | vyx::MB_ICONQUESTION) != vyx::IDYES)
            return -1;
        if (const int r = MakeSurePathExists(path, false); r != 0) return report(r);
    }
    return 0;
}

// ---------------------------------------------------------------- dialog

CPathDialog::CPathDialog(const QString& caption, const QString& title, const QString& initialPath, int)
    : caption_(caption), title_(title), initialPath_(initialPath), owner_(CMyFontDialog::SafeOwner()) {}

CPathDialog::~CPathDialog() { delete browser_.data(); }

void CPathDialog::setPathName(const QString& path) { pathName_ = path.left(kMaxPath); }

int CPathDialog::DoModal() {
    // Reset so that an accept from an earlier run does not count for this one.
    accepted_ = false;
    // browser_ is a QPointer: if the earlier window is already destroyed it holds null, and this
    // delete does nothing.
    delete browser_.data();
    auto* browser = new CPathDialogSub(this, owner_.data());
    browser_ = browser;
    browser->exec();
    delete browser_.data();
    return accepted_ ? 1 : -1;
}

// ---------------------------------------------------------------- browser window

CPathDialogSub::CPathDialogSub(CPathDialog* dialog, QWidget* owner) : QDialog(owner), dialog_(dialog) {
    setWindowTitle(dialog->caption_.isEmpty() ? QStringLiteral("Browse For Folder") : dialog->caption_);
    auto* layout = new QVBoxLayout(this);
    if (!dialog->title_.isEmpty()) {
        auto* prompt = new QLabel(dialog->title_, this);
        prompt->setWordWrap(true);
        layout->addWidget(prompt);
    }
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QString::number(kIdPathEdit));
    edit_->setMaxLength(CPathDialog::kMaxPath);
    layout->addWidget(edit_);

    model_ = new QFileSystemModel(this);
    // The tree lists only folders and drives, without the "." and ".." entries.
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QStringLiteral("/"));
    tree_ = new QTreeView(this);
    tree_->setObjectName(QString::number(kIdTree));
    tree_->setModel(model_);
    // Only the name column is kept.
    for (int c = 1; c < model_->columnCount(); ++c) tree_->hideColumn(c);
    tree_->header()->hide();
    tree_->setMinimumSize(320, 260);
    layout->addWidget(tree_, 1);

    status_ = new QLabel(this);
    status_->setObjectName(QString::number(kIdStatus));
    status_->hide();  // the path box shows the selection
    layout->addWidget(status_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok_ = new QPushButton(tr("OK"), this);
    ok_->setObjectName(QStringLiteral("1"));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(ok_, &QPushButton::clicked, this, &CPathDialogSub::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edit_, &QLineEdit::textChanged, this, &CPathDialogSub::onEditChanged);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, &CPathDialogSub::onSelectionChanged);

    // This runs after the connections above, so the initial selection already reaches the path box
    // and pathName_.
    SelectFolder(dialog->initialPath_.isEmpty() ? QDir::currentPath() : dialog->initialPath_);
}

void CPathDialogSub::SelectFolder(const QString& path) {
    const QModelIndex index = model_->index(path);
    if (index.isValid()) {
        tree_->setCurrentIndex(index);
        tree_->scrollTo(index);
        onSelectionChanged();
    } else {
        edit_->setText(path.left(CPathDialog::kMaxPath));
        // Called directly because setText emits textChanged only when the text changes, so an
        // unchanged box would not update pathName_ or OK.
        onEditChanged(edit_->text());
    }
}

void CPathDialogSub::onSelectionChanged() {
    QString path = model_->filePath(tree_->currentIndex());
    // Only a folder of the local file system can be chosen.
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/'))) path.clear();
    ok_->setEnabled(!path.isEmpty());
    status_->setText(path);
    edit_->setText(path.left(CPathDialog::kMaxPath));
    dialog_->setPathName(edit_->text());
}

void CPathDialogSub::onEditChanged(const QString& text) {
    dialog_->setPathName(text);
    // Here OK only needs a non-empty box; the path itself is checked when OK is pressed.
    ok_->setEnabled(!text.isEmpty());
}

void CPathDialogSub::accept() {
    dialog_->setPathName(edit_->text());
    // On any nonzero result (invalid, cannot be created, or declined) the window stays open with
    // the focus in the path box.
    if (CPathDialog::ConfirmPath(dialog_->pathName_) != 0) {
        edit_->setFocus();
        return;
    }
    dialog_->accepted_ = true;
    QDialog::accept();
}
