#include "app/IC7000VYXApp.h"
#include "platform/LastWord.h"

#include "app/DlgLng.h"
#include "controls/MyFontDialog.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "platform/MessageBoxService.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramThread.h"
#include "platform/TerminationSignals.h"
#include "platform/WinTypes.h"
#include "platform/WindowOwner.h"
#include "shared/DataFiles.h"
#include "shared/Language.h"
#include "shared/PumpWait.h"
#include "shared/Registry.h"
#include "shared/VersionInfo.h"
#include "tools/Backup.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>

CIC7000VYXApp theApp;

namespace {

constexpr int kMsgNoWritingRights = 196;
constexpr int kMsgCompanionMissing = 61001;

// Message boxes before the language is loaded show their English text as it stands.
void plainError(const QString& text) { vyx::messageBox(text, QString(), vyx::MB_OK | vyx::MB_ICONERROR); }

// A whole number from 1 to 32768, as the write test has always used.
int testNumber() { return static_cast<int>(QRandomGenerator::global()->bounded(32768)) + 1; }

}  // namespace

CIC7000VYXApp::CIC7000VYXApp() : language(theLanguage()) {
    toolTipsOn = 1;
    for (int i = 0; i < 20; ++i) productTexts.append(QString());
}

CIC7000VYXApp::~CIC7000VYXApp() = default;

QString CIC7000VYXApp::executableBaseName() const {
    // The application's name is the executable's base name unless set otherwise.
    const QString base = QCoreApplication::applicationName();
    return base.isEmpty() ? QStringLiteral("IC7000VYX") : base;
}

void DeleteProfileValue(const QString& keyPath, const QString& valueName) {
    const QStringList parts = vyx::fromWindowsPath(keyPath).split('/', Qt::SkipEmptyParts);
    if (parts.size() < 4 || parts[0].compare(QLatin1String("Software"), Qt::CaseInsensitive) != 0 ||
        parts[1].compare(QLatin1String(vyx::kProfileVendor), Qt::CaseInsensitive) != 0)
        return;
    vyx::deleteProfileValue(parts.mid(3).join('/'), valueName, parts[2]);
}

void CIC7000VYXApp::SetUpPaths() {
    QString folder = vyx::programFolder();
    if (!folder.endsWith('/')) folder += '/';
    programFolder = folder;
    vyx::writeProfileString(QStringLiteral("Setup"), QStringLiteral("LastPath"), programFolder);
    // The settings file is named after the executable; an existing file is found in any case.
    ini.SetPathName(vyx::resolveFile(QDir::cleanPath(programFolder), executableBaseName() + QStringLiteral(".ini")));
    vyx::setDefaultMessageBoxCaption(executableBaseName());
}

void CIC7000VYXApp::ResetPositions() {
    const int v = vyx::profileInt(QStringLiteral("CurrentSet"), QStringLiteral("ResetPosition"), 0);
    if (v == 0) return;
    // The reset works on the profile it was read from, so that it happens once.
    const QString root = QStringLiteral("Software\\OSTREL\\") + vyx::profileApplication() + '\\';
    const QString current = root + QStringLiteral("CurrentSet");
    if (v == 1) {
        for (const char* key : {"FontSizeMain", "FontSizeOther", "FontMain", "FontOther"})
            DeleteProfileValue(current, QLatin1String(key));
    }
    for (const char* key : {"MainBottom", "MainLeft", "MainRight", "MainTop"})
        DeleteProfileValue(current, QLatin1String(key));
    for (const char* section : {"TxRx", "AudioRecorder", "MemorieA", "MemorieB", "MemorieC", "MemorieD",
                                "MemorieE", "QuickSet", "Mini"}) {
        for (const char* key : {"Bottom", "Left", "Right", "Top"})
            DeleteProfileValue(root + QLatin1String(section), QLatin1String(key));
    }
    DeleteProfileValue(current, QStringLiteral("ResetPosition"));
}

int CIC7000VYXApp::ListFiles(const QString& pattern) {
    fileList.clear();
    const QString path = vyx::fromWindowsPath(pattern);
    const QFileInfo fi(path);
    QDir dir(fi.path());
    if (!dir.exists() || !dir.isReadable()) return 0;
    // Like the program's file names everywhere, patterns match without regard to case.
    fileList = dir.entryList({fi.fileName()}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDir::Name | QDir::IgnoreCase);
    return static_cast<int>(fileList.size());
}

void CIC7000VYXApp::RenamePendingFiles() {
    static const struct {
        const char* pattern;
        const char* extension;
    } passes[] = {{"*.bkp", "ini"}, {"*.da_", "dat"}, {"*.wa_", "wav"}};
    // A restore killed while it wrote its files is completed, or its temporaries removed, first.
    const QString restoreError = vyx::finishInterruptedRestore(QDir::cleanPath(programFolder));
    if (!restoreError.isEmpty()) vyx::tellSaveFailed(QStringLiteral("Error: ") + restoreError);
    // One listing of the folder finds every file a pending one replaces.
    vyx::FolderNames folderNames(QDir::cleanPath(programFolder));
    for (const auto& pass : passes) {
        const int n = ListFiles(programFolder + QLatin1String(pass.pattern));
        if (n <= 0) continue;
        // The process works in the program folder from here on.
        QDir::setCurrent(programFolder);
        const QStringList names = fileList;
        for (int i = 0; i < n; ++i) {
            const QString& name = names[i];
            const int dot = name.lastIndexOf('.');
            if (name.isEmpty() || dot < 0) continue;
            const QString from = programFolder + name;
            // The file it replaces may be spelt in any case; it keeps that spelling. Without one
            // the new file takes the program's spelling of the extension.
            const QString target = folderNames.resolve(name.left(dot + 1) + QLatin1String(pass.extension));
            // One rename puts the new file in place of the old: should it fail, both stay.
            if (!vyx::replaceFile(from, target)) {
                const QString why = QString::fromLocal8Bit(std::strerror(errno)).left(255);
                vyx::tellSaveFailed(QStringLiteral("Error: ") + why);
            } else {
                folderNames.add(QFileInfo(target).fileName());
            }
        }
    }
}

bool CIC7000VYXApp::CheckIniReadable() {
    if (ini.IsReadable()) return true;
    plainError(QStringLiteral("The settings file cannot be read:\n%1\n\n%2\n\nThe program ends and leaves the file "
                              "as it is. Check its access rights.")
                   .arg(QDir::toNativeSeparators(ini.GetPathName()), ini.LastError()));
    return false;
}

bool CIC7000VYXApp::LoadLanguage() {
    const QString name = ini.GetString(QStringLiteral("Setup"), QStringLiteral("Language"), QString());
    bool loaded = false;
    if (!name.isEmpty()) loaded = language.Load(vyx::programFile(name), true) == 0;
    // A language that cannot be loaded (none set, missing, damaged) is chosen anew; the file and
    // the setting stay as they are until a choice is made.
    if (!loaded) {
        CDlgLng dlg(nullptr);
        if (dlg.DoModal() == vyx::IDCANCEL) return false;
    }
    CMyFontDialog::SetHelpFile(language.HelpFilePath());
    return true;
}

bool CIC7000VYXApp::runCompanion(const QStringList& args, QString* error) {
    const QString program = vyx::programFile(QStringLiteral("Zembrak"));
    const QFileInfo fi(program);
    if (!fi.isFile() || !fi.isExecutable()) {
        if (error) *error = QStringLiteral("not found");
        return false;
    }
    QProcess process;
    process.setProgram(fi.absoluteFilePath());
    process.setArguments(args);
    process.setWorkingDirectory(QDir::cleanPath(programFolder));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // The companion starts with no signal blocked, though this thread blocks the end signals.
    process.setChildProcessModifier(vyx::freshSignalsInChild);
    process.start();
    if (!process.waitForStarted(companionTimeoutMs)) {
        if (error) *error = process.errorString();
        return false;
    }
    // The wait handles events in short steps, so a request to end the program is heard.
    const QDeadlineTimer deadline(companionTimeoutMs);
    while (!process.waitForFinished(50)) {
        ::PumpWait(0);
        if (vyx::programEndRequested() || deadline.hasExpired() || process.state() == QProcess::NotRunning) {
            // A companion that hangs does not hold the program: its check counts as failed.
            process.kill();
            process.waitForFinished(1000);
            break;
        }
    }
    return true;
}

CIC7000VYXApp::StartResult CIC7000VYXApp::WriteTest() {
    const QString folder = QDir::cleanPath(programFolder);
    auto companionMissing = [&](const QString& why) {
        language.MessageBoxText(
            language.FormatMessageId(kMsgCompanionMissing,
                                     {QDir::toNativeSeparators(programFolder + QStringLiteral("Zembrak")), why}),
            vyx::MB_OK | vyx::MB_ICONERROR);
        return StartResult::CompanionMissing;
    };
    auto failed = [&] {
        language.MessageBox(kMsgNoWritingRights, vyx::MB_OK | vyx::MB_ICONERROR);
        return StartResult::WriteTestFailed;
    };

    // 1. A new file: its name must not be taken, as the test deletes it afterwards.
    QString probe;
    for (int attempt = 0; attempt < 100 && probe.isEmpty(); ++attempt) {
        const QString candidate = vyx::resolveFile(folder, QString::number(testNumber()) + QStringLiteral(".ini"));
        if (!QFileInfo::exists(candidate)) probe = candidate;
    }
    if (probe.isEmpty()) return failed();
    QString error;
    if (!runCompanion({probe, QString()}, &error)) return companionMissing(error);
    {
        QFile f(probe);
        if (!f.open(QIODevice::ReadOnly)) return failed();
    }
    QFile::remove(probe);

    // 2. The settings file itself, with a number the file does not already hold.
    const int previous = ini.GetInt(QStringLiteral("Setup"), QStringLiteral("TestWrite"), 0);
    int m = testNumber();
    while (m == previous) m = testNumber();
    if (!runCompanion({QStringLiteral("ControllaIni"), ini.GetPathName(), QString::number(m)}, &error))
        return companionMissing(error);
    if (ini.GetInt(QStringLiteral("Setup"), QStringLiteral("TestWrite"), m - 1) != m) return failed();
    return StartResult::MainWindowClosed;
}

void CIC7000VYXApp::SetProductTexts() {
    const char* const texts[20] = {
        "IC7000VYX",
        "CAT control for the ICOM IC-7000 and IC-7100",
        "CI-V transceiver control",
        vyx::kProgramMail,
        "IC7000VYX.ini",
        "VYXClient2",
        "Zembrak",
        "",
        "",
        "",
        vyx::kProgramWeb,
        vyx::kProgramForum,
        "", "", "", "", "", "", "", "",
    };
    productTexts.clear();
    for (const char* t : texts) productTexts.append(QString::fromLatin1(t));
}

void CIC7000VYXApp::ResetScannerTime() {
    if (ini.GetInt(QStringLiteral("CurrentSet"), QStringLiteral("ResetScannerTime"), 0) != 0) return;
    ini.DeleteKey(QStringLiteral("Setup"), QStringLiteral("ScannerTime"));
    ini.WriteInt(QStringLiteral("CurrentSet"), QStringLiteral("ResetScannerTime"), 1);
}

void CIC7000VYXApp::LoadBitmaps() {
    // The two link indicators: off, receiving, sending.
    const QColor colours[3] = {QColor(64, 64, 64), QColor(0, 192, 0), QColor(224, 0, 0)};
    for (int i = 0; i < 3; ++i) {
        QImage p(14, 5, QImage::Format_RGB32);
        p.fill(Qt::black);
        QPainter painter(&p);
        painter.fillRect(1, 1, 12, 3, colours[i]);
        bitmaps[i] = p;
    }
}

QString CIC7000VYXApp::GetVersionText() const {
    // The running binary's version does not change while it runs: its record is looked up once
    // (a look-up searches the whole binary, tens of megabytes with the sanitizers).
    static const QString text = CVersionInfo(CVersionInfo::OwnBinaryPath()).GetVersionText();
    return text;
}

void CIC7000VYXApp::EndOnRequest() {
    if (vyx::programEndRequested()) return;  // already ending: the rounds go on
    vyx::requestProgramEnd();
    // The process ends with status 0 from here on, whatever else ends it meanwhile.
    vyx::claimOrderlyEnd(0);
    // The transmitter first, wherever the window's thread is now (a menu's loop, a dialog's).
    if (mainDialog) mainDialog->ReleaseForEnd();
    continueEnd();
}

void CIC7000VYXApp::continueEnd() {
    // Popups close and dialogs end as cancelled, also those that the code after a cancelled one
    // opens; the main window shuts down once nothing is open above it and its own loop runs.
    vyx::closePopups();
    const int open = vyx::endModalDialogs(mainDialog);
    if (open == 0 && mainDialog && mainDialog->InModalLoop() && mainDialog->AtOutermostLevel()) mainDialog->ShutDown();
    QTimer::singleShot(50, qApp, [this] { continueEnd(); });
}

bool CIC7000VYXApp::InitInstance() {
    lastResult_ = StartResult::NotRun;
    auto endRequested = [this] {
        if (!vyx::programEndRequested()) return false;
        lastResult_ = StartResult::EndRequested;
        return true;
    };
    SetUpPaths();
    ResetPositions();
    RenamePendingFiles();
    if (endRequested()) return false;
    if (!CheckIniReadable()) {
        if (!endRequested()) lastResult_ = StartResult::IniUnreadable;
        return false;
    }
    ini.WriteString(QStringLiteral("Setup"), QStringLiteral("LastPath"), programFolder);
    if (!LoadLanguage()) {
        if (!endRequested()) lastResult_ = StartResult::LanguageCancelled;
        return false;
    }
    if (endRequested()) return false;
    const StartResult test = WriteTest();
    if (endRequested()) return false;
    if (test != StartResult::MainWindowClosed) {
        lastResult_ = test;
        return false;
    }
    SetProductTexts();
    ResetScannerTime();
    LoadBitmaps();

    // The main window, its floating windows and the dialogs opened over them lie on each other as
    // they belong, also on an X server without a window manager.
    vyx::keepWindowsStacked();
    mainDialog = new CIC7000VYXDlg(nullptr);
    CMyFontDialog::SetMainWindow(mainDialog);
    mainDialog->otherFontFace = vyx::profileString(QStringLiteral("CurrentSet"), QStringLiteral("FontOther"), QString());
    mainDialog->otherFontSize = vyx::profileInt(QStringLiteral("CurrentSet"), QStringLiteral("FontSizeOther"), 0);
    mainDialog->captionText = productTexts[0] + QLatin1Char(' ') + GetVersionText();
    keys.install();
    const int result =
        mainDialog->DoModalWithFont(vyx::profileString(QStringLiteral("CurrentSet"), QStringLiteral("FontMain"), QString()),
                                    vyx::profileInt(QStringLiteral("CurrentSet"), QStringLiteral("FontSizeMain"), 0));
    keys.uninstall();
    keys.setTarget(nullptr);
    CMyFontDialog::SetMainWindow(nullptr);
    // A rig driver call that never returned keeps the command engine's thread inside the
    // window's engine: the window is left in memory for it, as the process ends right after.
    if (!mainDialog->EngineStuck()) delete mainDialog;
    mainDialog = nullptr;
    lastResult_ = result == -1 ? StartResult::MainWindowFailed : StartResult::MainWindowClosed;
    return false;
}
