#pragma once
// CDlgMem: the editor of one memory bank: a grid of the bank's 99 memories, the edit fields of
// one memory and the buttons that store, delete, move, renumber, save and load memories.
#include "memories/BankFile.h"
#include "memories/MemoryContent.h"
#include "memories/MemoryHost.h"

#include "controls/MyFontDialog.h"

#include <QRect>
#include <QString>

class CMyGridCtrl;
class CNumEdit;
class QComboBox;
class QLineEdit;
class QAbstractButton;
class QCheckBox;
class QSizeGrip;

class CDlgMem : public CMyFontDialog {
    Q_OBJECT
public:
    explicit CDlgMem(vyx::MemoryHost* host, QWidget* parent = nullptr);
    ~CDlgMem() override;

    // Given by the main window before Create.
    QString bankLetter;      // "A".."E"
    QString bankFilePath;    // the bank's own file (MemA.Dat ...)
    QString bankDescription;
    QString baseCaption;

    // Cursor and sort state.
    int currentRow = 1;
    int currentColumn = 0;
    int currentMemory = 0;
    int sortColumn = 0;
    bool sortAscending = true;
    bool busyStoring = false;
    bool storeRefused = false;
    // The last stored memory reached the radio but its bank file could not be written.
    bool storeUnsaved = false;
    bool rowChanged = false;
    vyx::MemoryContent7000 block{};

    // Creates the (hidden) window from this editor's template.
    bool CreateEditor(QWidget* parent = nullptr);

    // ---- bank file ----
    // Loads a path (empty: the bank's own file). Returns what the load found; a file that is not
    // a bank file leaves the grid as it was when the user named it.
    vyx::BankLoadStatus LoadBankFile(const QString& path);
    void LoadBank() { LoadBankFile(QString()); }
    // Loads the bank's own file again; without driveRadio the main window and the radio are
    // not made to follow it (a hidden editor after a synchronisation).
    void ReloadBank(bool driveRadio);
    // Writes the bank (empty path: the bank's own file); false after message 113.
    virtual bool SaveBankFile(const QString& path);
    bool SaveBank() { return SaveBankFile(QString()); }
    void ClearGrid();
    int FindRow(int number) const;
    // The bank's own file was there but could not be read whole (or not at all): it is not
    // written over without the user's yes.
    bool bankFileRefused() const { return bankFileRefused_; }
    // The memories, in number order, are what the last load of the bank's own file gave.
    bool unchangedSinceLoad() const;
    QList<vyx::MemoryEntry> rowsByNumber() const;

    // ---- grid rows ----
    vyx::MemoryEntry rowEntry(int row) const;
    void setRowEntry(int row, const vyx::MemoryEntry& entry);
    QList<vyx::MemoryEntry> displayRows() const;
    CMyGridCtrl* grid() const { return grid_; }

    // ---- edit fields ----
    vyx::MemoryFields fieldsFromControls() const;
    // Every field but the memory number.
    void setFieldsToControls(const vyx::MemoryFields& fields);

    // ---- operations ----
    void SetBankCaption(const QString& description);
    void OnSelectMemoryNumber(int index);
    void LoadRowIntoFields();
    void StoreMemory();
    // Clears the memory in the radio and in the grid. False when it stays in the grid: the radio
    // did not take the clear (told, unless the program ends), or the memory is not in the bank.
    bool DeleteMemory(int number);
    void OnTransferToVfo();
    void SortGrid(int column, int direction);
    // Prints the grid, its print dialog over `dialogParent`'s window (this editor when null); a
    // file of its own is proposed for each bank.
    void PrintBank(QWidget* dialogParent = nullptr);
    void MirrorToMainWindow();
    void ActivateOnRadio();
    void UpdateClipboardButtons();
    void ComputeTxFrequency();
    void SaveWindowPosition();
    // The main window's Store: selects `memory` and puts the current setting of the radio into the
    // edit fields (the transmit frequency falls back to the receive one when it is 0); the row's
    // description and Selected box stay. Nothing is sent until the user presses Save.
    void FillFromCurrentSetting(int memory, const vyx::MemoryFields& current);

    // Button handlers.
    void OnDelete();
    void OnSave();
    void OnSaveAndActive();
    void OnSynchronize();
    void OnCopy();
    void OnCut();
    void OnPaste();
    void OnDeleteBlock();
    void OnRemap();
    void OnSaveToFile();
    void OnLoadFromFile();
    void OnMemoryMode();
    // Export (1143) and Import (1144): the bank as a CSV file, through the options dialog.
    void OnExport();
    void OnImport();
    // Reads an ARRL TravelPlus repeater list into the bank (after the import's confirmation).
    void ImportTravelPlus(const QString& path, QChar fieldSeparator, QChar decimalSeparator, const QString& section,
                          bool useSequence);

    QString settingsSection() const { return QStringLiteral("Memorie") + bankLetter; }
    int bankNumber() const;

protected:
    explicit CDlgMem(vyx::MemoryHost* host, int templateId, QWidget* parent);
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void closeEvent(QCloseEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    vyx::MemoryHost* host_;

private:
    // The fields hold a setting put in for a Save (FillFromCurrentSetting), not the row's values.
    bool keepFields_ = false;
    void OnGridClick(int row, int col);
    void OnGridSelChanged(int row, int col);
    void OnGridBeginEdit(int row, int col, bool* cancel, bool* keyTaken);
    void OnGridEndEdit(int row, int col);
    // Whether a text typed into a cell is one the field below for its column can hold; the text
    // is brought into the form the grid keeps (a list's spelling, a grouped frequency).
    bool acceptCellText(int row, int col, QString& text) const;
    void OnDupToggle(int id);
    void OnToneToggle(int id);
    void CopyToneButtons(bool fromReceive);
    void OnFieldClicked(int id);
    void setCursor(int row, int col);
    bool isChecked(int id) const;
    void setChecked(int id, bool on);
    // Asks before the bank's own file, read in part, is written over, and puts it aside on Yes.
    bool keepRefusedFile();
    // Keeps, for the synchronisations, the unread memories the bank still holds nothing for.
    void keepUnreadList();
    QString ownFilePath() const;
    QString lastCsvPath() const;
    // The rows after an import: into the grid, saved, and written into the radio.
    void finishImport(const QList<vyx::MemoryEntry>& rows);
    // Reads the file of an import whole; a file that cannot be opened or read is told (message
    // 184) and false returned. LastFileCsv of `section` takes the path once the file is open.
    bool readImportFile(const QString& path, const QString& section, QByteArray& bytes);

    CMyGridCtrl* grid_ = nullptr;
    QSizeGrip* grip_ = nullptr;
    QSize previousClient_;
    QString editText_;
    bool bankFileRefused_ = false;
    vyx::ReadLineBytes readBytes_;  // the bytes of the texts read from the last file loaded
    QByteArray savedBytes_;         // what the bank's own file holds as far as the editor knows (null: unknown)
    // The memories whose contents the bank's file did not give (read in part, now or when it
    // was last written): unknown, not blank, to the synchronisations.
    QList<int> unread_;
    bool mirrorOnLoad_ = true;
    QList<vyx::MemoryEntry> loadedRows_;
    int settingCursor_ = 0;
};

// CDlgMem7100: the bank editors kept for the IC-7100 model. They are never shown; they load the
// bank files at start and save them at exit, and a bank they did not change is not rewritten.
class CDlgMem7100 : public CDlgMem {
    Q_OBJECT
public:
    explicit CDlgMem7100(vyx::MemoryHost* host, QWidget* parent = nullptr);
    bool SaveBankFile(const QString& path) override;

protected:
    int HelpContextId() const override { return 230; }  // the bank editor's help topic
};

// CDelBlockMem: asks for the first and the last memory of a range to delete.
class CDelBlockMem : public CMyFontDialog {
    Q_OBJECT
public:
    explicit CDelBlockMem(QWidget* parent = nullptr);
    int deleteFrom = 1;
    int deleteTo = 99;

protected:
    bool OnInitDialog() override;
    int HelpContextId() const override { return 230; }  // the bank editor's help topic
    void OnStart();
};

// CMemorizza: picks the bank and the memory that the current setting goes into.
class CMemorizza : public CMyFontDialog {
    Q_OBJECT
public:
    explicit CMemorizza(vyx::MemoryHost* host, QWidget* parent = nullptr);
    int bank = 0;    // 1..5 after OK
    int memory = 0;  // 1..99 after OK

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    vyx::MemoryHost* host_;
};

namespace vyx {
// The Store button of the main window: asks for the bank and the memory (CMemorizza), shows that
// bank's editor at the memory (hiding it first when it is open) and fills its fields with the
// current setting. False when the user aborted or the editor was not shown.
bool storeCurrentSetting(MemoryHost& host, CDlgMem* const editors[kBankCount], const MemoryFields& current,
                         QWidget* parent = nullptr);

// Makes sure the dialog builder can make the custom controls the memory windows use.
void registerMemoryControls();
}
