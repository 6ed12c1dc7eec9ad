#pragma once
// The dialog base class of the program: every dialog, page and floating window derives from it.
//
// The widgets come from the dialog table of the template id (resources/DialogTable.h), built
// with the font the user chose (SetDialogFont) or, when none was chosen, with the font of the
// window that owns the dialog when it opens. Controls are found by id (GetDlgItem); each control's
// objectName is its id.
//
// Life of a dialog: construct it, optionally SetDialogFont, then DoModal (modal, returns IDOK,
// IDCANCEL, the value given to EndDialog, or -1 when the template does not exist) or Create
// (modeless, hidden until shown). The widgets are built anew at each DoModal/Create; their texts
// and the caption are translated through the language table and every control that the template
// gives a tooltip gets it (ToolTip(), shown while tooltips are on); then OnInitDialog runs: look
// controls up and connect them there, not in the constructor. Texts a window sets itself later
// are its own to translate.
//
// Commands: a click on a button reaches OnCommand(id, 0). Handlers registered with onCommand()
// run first; otherwise IDOK (1) runs OnOK and IDCANCEL (2) OnCancel. Enter clicks the focused or
// the default button, or runs OnOK; Escape and the close box run OnCancel. F1 opens the help
// file at the dialog's help context (its template id unless HelpContextId says otherwise).
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class CToolTipLoc;

namespace vyx {
struct DialogTemplate;
}

class CMyFontDialog : public QDialog {
    Q_OBJECT
public:
    explicit CMyFontDialog(int templateId, QWidget* parent = nullptr);
    // The About box's template (100).
    explicit CMyFontDialog(QWidget* parent);
    // No template id: for a class that creates itself with its own id through Create.
    CMyFontDialog();
    ~CMyFontDialog() override;

    // Stores face and size when the face is not empty and the size is 1 or more; otherwise
    // changes nothing and returns false.
    bool SetDialogFont(const QString& face, int size);
    int DoModalWithFont(const QString& face, int size);
    virtual int DoModal();
    virtual bool Create(int templateId, QWidget* parent);
    void EndDialog(int result);
    // Shows a window the program opens for the user: restored when minimised, raised above the
    // other windows and given the focus. With an owner it is kept above that window.
    void ShowForUser(QWidget* owner = nullptr);

    // Takes face and size from the owner window's font; false when there is no owner.
    bool TakeOwnerFont();
    // The stored face when it has 2 or more characters, otherwise the face this window uses.
    QString GetDialogFontFace() const;
    // The stored size when above 0, otherwise the owner window's point size, or 8 without one.
    int GetDialogFontSize() const;

    // Handles every event waiting for this thread, then returns: the pump of long operations,
    // the program's one wait for 0 ms (what other programs ask for is held meanwhile).
    void PumpMessages();

    // Each id is looked up in the widget tree once; later calls take the remembered control as
    // long as it is still this dialog's child (controls are not renamed).
    QWidget* GetDlgItem(int id) const;
    template <class T>
    T* DlgItem(int id) const { return qobject_cast<T*>(GetDlgItem(id)); }
    // The text of a label, button, edit, combo or group box.
    QString GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const QString& text);

    // A control's command (like WM_COMMAND sent to the dialog); true when handled.
    virtual bool OnCommand(int id, int code);

    // Runs `handler` when control `id` reports a command (a button click).
    void onCommand(int id, std::function<void()> handler);

    // QDialog's accept and reject (Enter, Escape, the close box) run the IDOK and IDCANCEL commands.
    void accept() override { OnCommand(1, 0); }
    void reject() override { OnCommand(2, 0); }

    // The window's tooltips: the template's tools are added when the widgets are built; a window
    // adds or replaces the tips of its other controls here, so every tip obeys Setup\ToolTips.
    CToolTipLoc& ToolTip() const { return *toolTip_; }

    int templateId() const { return templateId_; }
    QString fontFace() const { return fontFace_; }
    int fontSize() const { return fontSize_; }

    // The window that owns dialogs opened without an explicit owner: the active modal dialog,
    // else the active window, else the main window set here.
    static void SetMainWindow(QWidget* w);
    static QWidget* MainWindow();
    static QWidget* SafeOwner();

    // The help file that F1 opens (named by the language file); empty means none.
    static void SetHelpFile(const QString& path);
    static QString HelpFile();
    // Opens the help file at a context id through the desktop; false without a help file.
    static bool OpenHelp(int contextId);

protected:
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(1); }
    virtual void OnCancel() { EndDialog(2); }
    // The help context of F1; 0 leaves F1 alone.
    virtual int HelpContextId() const { return templateId_; }
    // Whether the window's texts go through the language table when its widgets are built (a
    // dialog that may open before any language is chosen keeps its own texts).
    virtual bool TranslatesTexts() const { return true; }
    virtual bool OnHelpInfo();

    void keyPressEvent(QKeyEvent* event) override;

    // Builds the widgets of `templateId` with the chosen font; false when it does not exist.
    bool buildFromTemplate(int templateId);

private:
    void clearControls();
    void connectCommands();
    void translateAndAddToolTips();

    QString fontFace_;
    int fontSize_ = 0;
    int templateId_ = 0;
    std::unique_ptr<CToolTipLoc> toolTip_;
    QHash<int, std::function<void()>> handlers_;
    mutable QHash<int, QPointer<QWidget>> controlCache_;
};
