#pragma once
// CIC7000VYXSetup: the setup dialog, where the operator edits the program-wide configuration:
// rig model and CI-V address, the link (COM port or rig driver, through CComSet), PTT and Tune
// (CPTTSet), audio (CAudioSet), S-meter scale, clipboard tuning, panel colours, fonts, UTC
// offset, debug log, timing, tooltips, update interval and language.
//
// It always shows its template's own font. Nothing is written before OK (every key in one save
// of the settings file, after every check passed) or a confirmed Restore Default; the running
// program does not take the new values: the dialog marks the main window's driverSetupDone and
// the caller ends or reconnects the program.
//
// A rig driver is asked what it offers (PTT, audio) and runs its own setup through a library
// handle of this dialog's own: the driver the main window's link uses is never unloaded here.
#include "controls/DrawC.h"
#include "controls/MyFontDialog.h"
#include "setup/SetupSettings.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <functional>

class QComboBox;

namespace vyx {
class MainDialogHost;
}

// Draws the entries of a font list, each in its own face.
class CFontDrawC : public CDrawC {
public:
    // One entry per font family of the system, in the order the font database lists them; the
    // list is made at the first call and kept. Each entry's item data is its index in fonts().
    void FillComboBox(QComboBox* combo);
    const QList<QFont>& fonts() const { return fonts_; }
    bool enumerated() const { return enumerated_; }

    void DrawItem(const DrawItemInfo& item, bool hasFocus) override;
    void MeasureItem(MeasureItemInfo& item) override;

private:
    QList<QFont> fonts_;
    bool enumerated_ = false;
};

class CIC7000VYXSetup : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 130;
    explicit CIC7000VYXSetup(QWidget* parent = nullptr);
    ~CIC7000VYXSetup() override;

    // Set by the caller before DoModal.
    vyx::MainDialogHost* mainDialog = nullptr;

    // The values while the dialog is open: CComSet reads and writes the link values, CPTTSet
    // writes the PTT values.
    vyx::SetupValues values;
    QString portStatus, pttStatus, audioStatus;

    // Opens the driver library an entry names on the dialog's own handle (a port entry, an
    // entry naming no file, or a library that does not load: false).
    bool LoadDriver(const QString& entry);
    const vyx::DriverProbe& driver() const { return driver_; }
    // Rebuilds the port, PTT and audio lines from the values.
    void ShowStatus();

    bool OnCommand(int id, int code) override;

    // The colour choice of the three colour buttons: returns the chosen colour, or an invalid
    // one when cancelled. The program asks with the colour dialog; tests answer here.
    std::function<QColor(const QColor& current)> chooseColour;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QString defaultFace() const;
    void putIntoControls();
    void takeFromControls();
    void showColourSample();
    void onModelChosen(int index);
    void onColour(int id);
    void onRestoreDefault();
    void onChangeLanguage();
    void runComSet();
    void runPttSet();
    void runAudioSet();
    QString audioLine();

    CFontDrawC mainFontDrawer_;
    CFontDrawC otherFontDrawer_;
    vyx::DriverProbe driver_;
    bool ready_ = false;
};
