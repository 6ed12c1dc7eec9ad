#pragma once
// What the scanner page, its scan thread and its dialogs need of the main window beyond the
// companions' common host (MainDialogHost). The main window implements it; tests give their
// own. Everything is called on the UI thread, except the operations of scanRig(), which the
// scan thread uses.
#include "scanner/ScanLogic.h"

#include <QString>

class QObject;

namespace vyx {

// The recorder's playback, as the scan log viewer uses it.
class ScanPlayer {
public:
    virtual ~ScanPlayer() = default;
    // Plays `file` of `folder` (start) or stops the playback (!start); `notify` gets a
    // PlaybackDoneEvent when the playback ends. 0 on success, else the recorder's code.
    virtual int Play(bool start, const QString& file, const QString& folder, QObject* notify) = 0;
    virtual bool IsPlaying() = 0;
    // The recorder's position slider.
    virtual void SetSliderEnabled(bool on) = 0;
};

class ScanPageHost {
public:
    virtual ~ScanPageHost() = default;
    // The radio as the scan thread sees it, prepared for a run with the link as it is now.
    virtual ScanRig& PrepareScanRig() = 0;
    // The recorder, used on the UI thread (the thread's calls are handed over to it).
    virtual ScanRecorder& ScanRecorderOnUi() = 0;
    virtual ScanPlayer& ScanPlayerOnUi() = 0;
    // The main window's recorder switch (audioRecorderMode).
    virtual bool AudioRecorderOn() = 0;
    // The name of memory bank 1..5 as the memory page shows it.
    virtual QString BankName(int bank) = 0;
    virtual void EnablePolling(bool on) = 0;
    virtual bool PollingEnabled() = 0;
    // The measured link delay, ms.
    virtual int ReplyWaitMs() = 0;
    // The texts of the panel's repeater tone (0), tone squelch (1) and DTCS (2) fields.
    virtual QString ToneFieldText(int field) = 0;
    // The VFO in use: 0 VFO A, 1 VFO B.
    virtual int VfoInUse() = 0;
    // The main window's caption (for the printed log's title).
    virtual QString MainCaption() = 0;
};

}  // namespace vyx
