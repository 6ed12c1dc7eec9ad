/*
 * Adapts the program's audio recorder to the scanner's recorder and player interfaces, reading it
 * through a reference to the program's recorder pointer, so each call sees the recorder as it is
 * at that moment. Every method checks for null first: the int calls return kNoRecorder, the bool
 * calls return false, and the others do nothing.
 */
#include "scanner/ScanAudio.h"

#include "audio/AudioRecorder.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace vyx {

namespace {
// Error code when the program has no recorder.
constexpr int kNoRecorder = 1;

// Made absolute so that two spellings of one file compare equal.
QString samePath(const QString& path) { return QFileInfo(path).absoluteFilePath(); }
}  // namespace

int AudioRecorderForScan::StartRecording(const QString& file, const QString& folder)
{
    if (!recorder_)
        return kNoRecorder;
    return recorder_->Record(true, file, folder, false, false);
}

void AudioRecorderForScan::StopRecording(const QString& file, const QString& folder)
{
    if (!recorder_)
        return;
    // Only the scan's own recording: a recording the user or a sked started goes on.
    const QString running = recorder_->recordingPath();
    // Stops only when the recording running now is folder/file, both compared as absolute paths;
    // with nothing recording, nothing happens.
    if (running.isEmpty() || samePath(running) != samePath(QDir(folder).filePath(file)))
        return;
    recorder_->Record(false, QStringLiteral("AUTO"), QString());
    // The pause is cleared as well, after the recording stops.
    recorder_->SetPause(false);
}

bool AudioRecorderForScan::RecSqlChecked()
{
    return recorder_ && recorder_->isChecked(CAudioRecorder::kRecSqlId);
}

void AudioRecorderForScan::SetRecSqlChecked(bool on)
{
    if (recorder_)
        recorder_->setChecked(CAudioRecorder::kRecSqlId, on);
}

int AudioRecorderForScan::Play(bool start, const QString& file, const QString& folder, QObject* notify)
{
    if (!recorder_)
        return kNoRecorder;
    return recorder_->Play(start, file, folder, 0, 0, notify);
}

bool AudioRecorderForScan::IsPlaying()
{
    return recorder_ && recorder_->engine.state() == CWaveEngine::Playing;
}

void AudioRecorderForScan::SetSliderEnabled(bool on)
{
    if (recorder_)
        if (QWidget* slider = recorder_->GetDlgItem(CAudioRecorder::kSliderId))
            slider->setEnabled(on);
}

}  // namespace vyx
