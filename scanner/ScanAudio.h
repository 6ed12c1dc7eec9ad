#pragma once
// The program's audio recorder as the scanner uses it, on the UI thread: the scan thread's
// recordings (through UiScanRecorder) and the scan log viewer's playback.
#include "scanner/ScanHost.h"
#include "scanner/ScanLogic.h"

class CAudioRecorder;

namespace vyx {

class AudioRecorderForScan : public ScanRecorder, public ScanPlayer {
public:
    // `recorder` may be null while the program has none; every call then fails or does nothing.
    explicit AudioRecorderForScan(CAudioRecorder*& recorder) : recorder_(recorder) {}

    int StartRecording(const QString& file, const QString& folder) override;
    void StopRecording(const QString& file, const QString& folder) override;
    bool RecSqlChecked() override;
    void SetRecSqlChecked(bool on) override;

    int Play(bool start, const QString& file, const QString& folder, QObject* notify) override;
    bool IsPlaying() override;
    void SetSliderEnabled(bool on) override;

private:
    CAudioRecorder*& recorder_;
};

}  // namespace vyx
