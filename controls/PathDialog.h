#pragma once
// CPathDialog: the folder chooser of the recorder settings, the backup and the restore. A folder
// tree with a path box under the prompt; OK accepts an absolute folder path only after checking
// every component, and offers to create a folder that does not exist.
//
//     CPathDialog dlg(caption, prompt, initialPath);
//     if (dlg.DoModal() == 1) use(dlg.GetPathName());
//
// Paths are POSIX paths: absolute, '/' between components, no '/' at the end (the root "/" alone
// is fine). A component must not be empty, start or end with a blank, a tab or '.', or hold any
// of " * / : < > ? \ | (so "." and ".." never pass). A path longer than kMaxPath is refused.
#include <QDialog>
#include <QPointer>
#include <QString>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class CPathDialog;

// The browser window: handles OK and the changes of the path box (id 14148).
class CPathDialogSub : public QDialog {
    Q_OBJECT
public:
    CPathDialogSub(CPathDialog* dialog, QWidget* owner);

    QLineEdit* pathEdit() const { return edit_; }
    QPushButton* okButton() const { return ok_; }
    QTreeView* tree() const { return tree_; }
    // Selects a folder in the tree (as the user would).
    void SelectFolder(const QString& path);

    void accept() override;

private:
    void onSelectionChanged();
    void onEditChanged(const QString& text);

    CPathDialog* dialog_;
    QFileSystemModel* model_ = nullptr;
    QTreeView* tree_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* ok_ = nullptr;
};

class CPathDialog {
public:
    static constexpr int kMaxPath = 4095;

    // caption: the window title (empty: a default one); title: the prompt above the tree;
    // initialPath: the folder selected at the start (empty: the current directory).
    CPathDialog(const QString& caption, const QString& title, const QString& initialPath, int unused = 0);
    virtual ~CPathDialog();

    // 1 when a folder was confirmed, -1 otherwise.
    virtual int DoModal();
    QString GetPathName() const { return pathName_; }

    // 0 valid and existing (or created now), -1 the user declined to create it, 1 (message 132)
    // not a valid path, 2 (message 133) a level cannot be created.
    static int ConfirmPath(const QString& path);
    // 0 valid (and, unless checkOnly, every level exists or was created), 1 not a valid path,
    // 2 a level cannot be created.
    static int MakeSurePathExists(const QString& path, bool checkOnly);
    static bool IsFileNameValid(const QString& name);

    // The open browser while DoModal runs (tests, the owner).
    CPathDialogSub* browser() const { return browser_.data(); }

private:
    friend class CPathDialogSub;
    void setPathName(const QString& path);

    QString caption_;
    QString title_;
    QString initialPath_;
    QString pathName_;
    QPointer<QWidget> owner_;
    bool accepted_ = false;
    QPointer<CPathDialogSub> browser_;
};
