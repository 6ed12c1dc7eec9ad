#pragma once
// The application object: what every window of the program shares (the settings store, the
// language table, the program folder, the main window, the link indicator images, the product
// texts and the tooltip switch), and the start-up that runs the main window.
//
// Start-up (InitInstance): registry profile and INI file, window-position reset on request,
// pending files put in place, the language file (or the language dialog), the write test through
// the companion program Zembrak, then the main window runs modally; the program ends when it
// closes.
#include "app/KeyHandling.h"
#include "shared/Ini.h"
#include "shared/ToolTipLoc.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class CLanguage;
class CIC7000VYXDlg;

namespace vyx {
// Where users reach the program's makers: the About box and the About page show these.
inline constexpr char kProgramMail[] = "ic7000vyx@example.org";
inline constexpr char kProgramWeb[] = "https://example.org/ic7000vyx";
inline constexpr char kProgramForum[] = "https://example.org/ic7000vyx/forum";
}  // namespace vyx

class CIC7000VYXApp {
public:
    CIC7000VYXApp();
    ~CIC7000VYXApp();
    CIC7000VYXApp(const CIC7000VYXApp&) = delete;
    CIC7000VYXApp& operator=(const CIC7000VYXApp&) = delete;

    // How start-up ended; InitInstance itself returns false in every case, as the program ends
    // when it returns.
    enum class StartResult {
        NotRun,
        IniUnreadable,       // the settings file exists but cannot be read: nothing was written
        LanguageCancelled,   // the language dialog was aborted
        CompanionMissing,    // Zembrak is not in the program folder or cannot be started
        WriteTestFailed,     // message 196
        MainWindowFailed,    // the main window's template is missing
        MainWindowClosed,    // the normal end
        EndRequested,        // a signal asked the program to end before the main window was up
    };

    bool InitInstance();
    StartResult lastResult() const { return lastResult_; }

    // A signal (SIGTERM, SIGINT, SIGHUP) asks the program to end, at any moment: every dialog
    // and message box ends as its Cancel does (also those that open afterwards), the start-up
    // stops at its next step, and once the main window runs its loop it ends through its
    // shutdown as Exit does.
    void EndOnRequest();

    // Fills fileList with the names in the folder of `pattern` that match its file part (without
    // regard to case); returns their number, 0 when there are none or the folder cannot be read.
    int ListFiles(const QString& pattern);
    // The program's version text ("1.25.0", "Beta.10", or the version record's Comments).
    QString GetVersionText() const;

    // The steps of start-up, each usable on its own (tests, the setup dialog).
    void SetUpPaths();                 // programFolder, the INI path, Setup\LastPath in the profile
    void ResetPositions();             // CurrentSet\ResetPosition
    void RenamePendingFiles();         // *.bkp -> .ini, *.da_ -> .dat, *.wa_ -> .wav
    bool CheckIniReadable();           // a clear message when the INI cannot be read
    bool LoadLanguage();               // false when the language dialog was aborted
    StartResult WriteTest();           // through Zembrak; MainWindowClosed stands for "passed"
    void SetProductTexts();
    void ResetScannerTime();
    void LoadBitmaps();

    // The settings store, the language table and the rest of the shared state.
    CIni ini;
    QImage bitmaps[3];
    QStringList productTexts;
    CLanguage& language;
    CIC7000VYXDlg* mainDialog = nullptr;
    QString programFolder;  // ends with '/'
    QStringList fileList;
    // Setup\ToolTips, as the connection set-up reads it: 1 shows the tooltips of every dialog.
    // The one switch that CToolTipLoc obeys, so a change here reaches every tooltip at once.
    struct ToolTipSwitch {
        ToolTipSwitch& operator=(int on) {
            CToolTipLoc::SetToolTipsOn(on != 0);
            return *this;
        }
        operator std::uint8_t() const { return CToolTipLoc::ToolTipsOn() ? 1 : 0; }
    } toolTipsOn;
    // The PTT key and the step keys F2..F9, watched while the main window runs; the main window
    // is their target.
    vyx::KeyHandling keys;

    // Tests: the companion's run time limit (milliseconds).
    int companionTimeoutMs = 20000;

private:
    // Runs the companion with the arguments and waits for it; false when it could not be
    // started (its error in `error`).
    bool runCompanion(const QStringList& args, QString* error);
    QString executableBaseName() const;
    // One round of EndOnRequest; repeated until the program has ended.
    void continueEnd();

    StartResult lastResult_ = StartResult::NotRun;
};

extern CIC7000VYXApp theApp;

// Removes one value of the registry profile named by a key path
// "Software\OSTREL\<application>\<section>"; every error is ignored.
void DeleteProfileValue(const QString& keyPath, const QString& valueName);
