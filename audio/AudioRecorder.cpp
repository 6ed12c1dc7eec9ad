/*
 * Implements the recorder window, which records to and plays wave files through one shared engine.
 * The Record, Play, Pause and Settings buttons call Record() and Play(). These first check the
 * engine's state and the keyer hold, then set which buttons are checked and usable, and only then
 * call the engine. The end of a playback comes back through the engine's onPlaybackEnded callback:
 * it resets the controls, posts a PlaybackDoneEvent to whoever asked for the playback, and lets
 * the driver's audio run again. In driver mode a recording may go to the driver instead, or be fed
 * from OnDriverAudio. The keptFiles_ set and the clock-based names keep a recording from writing
 * over a file that was played or named automatically.
 */
#include "audio/AudioRecorder.h"

#include "audio/AudioSet.h"
#include "controls/Sliders.h"
#include "controls/SmallDialogs.h"
#include "integration/MainDialogHost.h"
#include "shared/Language.h"
#include "shared/Ini.h"
#include "shared/Registry.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QHideEvent>
#include <QLineEdit>

#include <cstring>

// Null until it is set; main's recording test checks it for null before using it.
CAudioRecorder* g_pAudioRecorder = nullptr;

namespace {
// One group name for the recorder's QSettings key, its ini keys and its profile values.
const QString kSection = QStringLiteral("AudioRecorder");
constexpr unsigned MB_ICONERROR = 0x10;

// True only with a main dialog that is in driver mode and whose driver has audio. In that case a
// playback pauses the driver's audio, the end of the playback resumes it, and the title shows no
// engine format.
bool driverDeliversAudio(const vyx::MainDialogHost* m)
{
    return m && m->driverMode() && m->driverHasAudio();
}
}  // namespace

// Returns an empty block when no format was ever written; LoadSettings skips an empty block.
QByteArray vyx::readRecordingFormat()
{
    return QSettings(QString::fromLatin1(kProfileVendor), profileApplication())
        .value(kSection + QStringLiteral("/Format"))
        .toByteArray();
}

void vyx::writeRecordingFormat(const QByteArray& block)
{
    QSettings(QString::fromLatin1(kProfileVendor), profileApplication()).setValue(kSection + QStringLiteral("/Format"), block);
}

// The type is registered once, on the first call, and kept in a function-local static, so every
// PlaybackDoneEvent carries the same id and a receiver can compare event->type() with it.
QEvent::Type vyx::PlaybackDoneEvent::type()
{
    static const QEvent::Type t = QEvent::Type(QEvent::registerEventType());
    return t;
}

// Binding the callback here makes onPlaybackEnded run however a playback ends. The destructor
// clears it again so the engine no longer calls into this window.
CAudioRecorder::CAudioRecorder(QWidget* parent) : CMyFontDialog(kTemplateId, parent)
{
    vyx::registerProgramControls();
    engine.onPlaybackEnded = [this] { onPlaybackEnded(); };
}

CAudioRecorder::~CAudioRecorder()
{
    engine.onPlaybackEnded = nullptr;
}

bool CAudioRecorder::OnInitDialog()
{
    engine.mainWindow = mainDialog;
    // The checked state of these buttons mirrors the running operation; OnRecord and OnPlay read
    // it to decide between starting and stopping.
    for (int id : {kRecordId, kPauseId, kPlayId})
        if (auto* b = DlgItem<QAbstractButton>(id))
            b->setCheckable(true);
    onCommand(kRecordId, [this] { OnRecord(); });
    onCommand(kPauseId, [this] { OnPause(); });
    onCommand(kPlayId, [this] { OnPlay(); });
    onCommand(kSettingsId, [this] { OnSettings(); });
    // Leaving the field writes the normalised name back, so typing "net" shows "net.WAV".
    if (auto* edit = DlgItem<QLineEdit>(kFileNameId))
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            fileName = NormaliseFileName(edit->text());
            edit->setText(fileName);
        });
    // Pressing the slider pauses a playback, and releasing it seeks to the slider's value.
    if (auto* slider = DlgItem<CMySlider>(kSliderId)) {
        connect(slider, &CMySlider::pressedNotify, this, [this] { OnPausePlay(); });
        connect(slider, &QAbstractSlider::sliderReleased, this, [this] { OnSliderReleased(); });
    }
    if (mainDialog)
        setChecked(kRecSqlId, mainDialog->ini().GetInt(kSection, QStringLiteral("RecSQL"), 0) != 0);
    setUsable(kPauseId, false);
    SetDlgItemText(kTimeId, QStringLiteral("0:00:00"));
    // The plain caption is kept before LoadSettings adds format names, so each reload builds the
    // title from it rather than adding the names a second time.
    captionText_ = windowTitle();
    initialised = 1;
    return true;
}

bool CAudioRecorder::isChecked(int id) const
{
    auto* b = DlgItem<QAbstractButton>(id);
    return b && b->isChecked();
}

void CAudioRecorder::setChecked(int id, bool on)
{
    if (auto* b = DlgItem<QAbstractButton>(id))
        b->setChecked(on);
}

// Only the cursor changes, a pointing hand or a forbidden sign; the control stays enabled, so the
// handlers themselves refuse what is not allowed.
void CAudioRecorder::setUsable(int id, bool usable)
{
    if (QWidget* w = GetDlgItem(id))
        w->setCursor(usable ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
}

// The name is 'VYX', then the UTC two-digit year, month, day, hour, minute and second, then
// '.WAV'. Two starts within one second produce the same name, and MakeFreeAutoWaveName resolves
// that clash.
QString CAudioRecorder::MakeAutoWaveName()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("'VYX'yyMMddHHmmss'.WAV'"));
}

// When the clock name is taken, _1, _2 and so on are added before .WAV until a name is free. For
// example, if both the plain name and _1 exist, the result ends in _2.WAV. left(size - 4) removes
// ".WAV".
QString CAudioRecorder::MakeFreeAutoWaveName(const QString& dir)
{
    const QString name = MakeAutoWaveName();
    QString base = dir;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    if (!QFileInfo::exists(base + name))
        return name;
    const QString stem = name.left(name.size() - 4);
    for (int n = 1;; ++n) {
        const QString next = QStringLiteral("%1_%2.WAV").arg(stem).arg(n);
        if (!QFileInfo::exists(base + next))
            return next;
    }
}

// An empty name becomes "AUTO" and any casing of AUTO stays as typed. A name containing ".wav" or
// ".WAV" is kept, and any other name gets ".WAV" added.
QString CAudioRecorder::NormaliseFileName(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("AUTO");
    if (name.compare(QLatin1String("AUTO"), Qt::CaseInsensitive) == 0)
        return name;
    if (name.contains(QLatin1String(".wav")) || name.contains(QLatin1String(".WAV")))
        return name;
    return name + QStringLiteral(".WAV");
}

// An empty dir falls back to the main dialog's data folder. Backslashes become slashes and a final
// slash is added, so "C:\rec" with "a.WAV" becomes "C:/rec/a.WAV".
QString CAudioRecorder::pathOf(const QString& file, const QString& dir) const
{
    QString base = dir.isEmpty() && mainDialog ? mainDialog->dataFolder() : dir;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + file;
}

// Two spellings of one folder, such as through a link or "..", give the same key. When the folder
// does not exist, canonicalPath is empty and the cleaned absolute path is used instead.
QString CAudioRecorder::fileKey(const QString& path)
{
    // The folder as the file system resolves it (the file itself may not be there yet).
    const QFileInfo info(path);
    const QString dir = info.absoluteDir().canonicalPath();
    return dir.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : dir + QLatin1Char('/') + info.fileName();
}

// The new name is remembered so that a later recording, while the field still shows it, goes under
// a fresh name.
QString CAudioRecorder::newAutoName(const QString& dir)
{
    const QString name = MakeFreeAutoWaveName(pathOf(QString(), dir));
    keptFiles_.insert(fileKey(pathOf(name, dir)));
    return name;
}

// Empty unless a recording runs, so a finished recording's path is never returned.
QString CAudioRecorder::recordingPath() const
{
    return engine.state() == CWaveEngine::Recording ? recordingPath_ : QString();
}

int CAudioRecorder::Record(bool start, const QString& file, const QString& dir, bool append, bool appendIfExists)
{
    if (!start) {
        if (engine.state() == CWaveEngine::Playing)
            return 0;  // no recording to stop; the playback's buttons stay as they are
        if (auto* s = DlgItem<QAbstractSlider>(kSliderId))
            s->setValue(0);
        engine.StopRecording();
        setChecked(kPauseId, false);
        setUsable(kPauseId, false);
        setUsable(kPlayId, true);
        setUsable(kSettingsId, true);
        setChecked(kRecordId, false);
        return 0;
    }
    // When the driver supports recording, the driver records and this window's engine and buttons
    // are left alone. When it supports only main recording, the engine records below; when it
    // supports neither, an error is shown and 1 is returned.
    if (mainDialog && mainDialog->driverMode() && mainDialog->driverRecording()) {
        if (mainDialog->DrvSupportRecording())
            return mainDialog->DrvRecording(true, file, dir, append, appendIfExists) ? 0 : 1;
        if (!mainDialog->DrvSupportMainRecording()) {
            theLanguage().MessageBox(199, MB_ICONERROR);
            return 1;
        }
    }
    // A refused start leaves the running operation (and its Pause) as it is.
    if (engine.state() == CWaveEngine::Recording)
        return kAlreadyRecording;
    // One engine serves both: no recording while a playback runs (or the keyer holds it).
    if (engine.state() == CWaveEngine::Playing || keyerHold_)
        return 1;
    setChecked(kPauseId, false);
    SetDlgItemText(kTimeId, QStringLiteral("0:00:00"));
    QString name = file;
    if (name.compare(QLatin1String("AUTO"), Qt::CaseInsensitive) == 0) {
        name = newAutoName(dir);
        SetDlgItemText(kFileNameId, name);
    }
    // The length of a recording is not known ahead, so the range is as wide as an int allows;
    // OnTimerTick moves the slider along.
    if (auto* s = DlgItem<QAbstractSlider>(kSliderId))
        s->setRange(0, std::numeric_limits<int>::max());
    const int result = engine.Record(pathOf(name, dir));
    if (result != 0)
        return result;
    // The path is kept only once the engine has accepted the file, so recordingPath() never names
    // a file that was refused.
    recordingPath_ = pathOf(name, dir);
    setUsable(kPauseId, true);
    setUsable(kPlayId, false);
    setUsable(kSettingsId, false);
    setChecked(kRecordId, true);
    return 0;
}

int CAudioRecorder::Play(bool start, const QString& file, const QString& dir, quint32 byteOffset, quint32 length,
                         QObject* notify)
{
    if (!start) {
        // A running playback ends through onPlaybackEnded, which tells the requester and lets
        // the driver's audio go on.
        if (engine.state() == CWaveEngine::Recording)
            return 0;  // no playback to stop; the recording's buttons stay as they are
        // Driver audio is resumed here only when no playback was running; otherwise the end of the
        // playback does it.
        const bool wasPlaying = engine.state() == CWaveEngine::Playing;
        engine.StopPlaying();
        setChecked(kPlayId, false);
        setChecked(kPauseId, false);
        setUsable(kPauseId, false);
        setUsable(kRecordId, true);
        setUsable(kSettingsId, true);
        if (!wasPlaying && driverDeliversAudio(mainDialog))
            mainDialog->DrvAudioPause(0);
        return 0;
    }
    // A refused start leaves the running operation (and its Pause) as it is.
    if (engine.state() == CWaveEngine::Playing || keyerHold_)
        return 2;
    if (engine.state() == CWaveEngine::Recording)
        return 1;
    setChecked(kPauseId, false);
    seeking_ = false;
    SetDlgItemText(kTimeId, QStringLiteral("0:00:00"));
    auto* slider = DlgItem<QAbstractSlider>(kSliderId);
    if (slider)
        slider->setValue(0);
    // The folder and name are kept for later button presses. The path joins keptFiles_, so a later
    // recording never writes over a file that was played.
    folder = dir.isEmpty() && mainDialog ? mainDialog->dataFolder() : dir;
    fileName = file;
    const QString path = pathOf(file, folder);
    keptFiles_.insert(fileKey(path));
    quint32 bytes = 0;
    const int check = engine.OpenPlayFile(path, byteOffset, length, &bytes);
    if (check != 0)
        return check;
    // With an offset and a length the range covers just that part: offset 44 and length 1000 give
    // 44..1044. Otherwise it runs from 0 to the file's byte count, limited to INT_MAX.
    if (slider) {
        if (byteOffset && length)
            slider->setRange(int(byteOffset), int(std::min<qint64>(qint64(byteOffset) + length, INT_MAX)));
        else
            slider->setRange(0, int(std::min<quint32>(bytes, INT_MAX)));
    }
    const int result = engine.Play(path, byteOffset, length);
    if (result != 0)
        return result;
    // notifyPending_ makes sure each playback posts at most one PlaybackDoneEvent.
    notifyWindow_ = notify;
    notifyPending_ = notify != nullptr;
    setUsable(kPauseId, true);
    setUsable(kRecordId, false);
    setUsable(kSettingsId, false);
    setChecked(kPlayId, true);
    if (driverDeliversAudio(mainDialog))
        mainDialog->DrvAudioPause(1);
    return 0;
}

void CAudioRecorder::onPlaybackEnded()
{
    seeking_ = false;
    setUsable(kRecordId, true);
    setUsable(kSettingsId, true);
    setChecked(kPlayId, false);
    setChecked(kPauseId, false);
    setUsable(kPauseId, false);
    if (auto* s = DlgItem<QAbstractSlider>(kSliderId))
        s->setValue(0);
    SetDlgItemText(kTimeId, QStringLiteral("0:00:00"));
    if (notifyPending_) {
        notifyPending_ = false;
        if (notifyWindow_)
            QCoreApplication::postEvent(notifyWindow_, new vyx::PlaybackDoneEvent);
    }
    if (driverDeliversAudio(mainDialog))
        mainDialog->DrvAudioPause(0);
}

// The pause goes to the playback when one runs and to the recording otherwise. The Pause button is
// left unchecked when the engine answers 1.
void CAudioRecorder::SetPause(bool pause)
{
    const int r = engine.state() == CWaveEngine::Playing ? engine.PausePlayback(pause) : engine.PauseRecording(pause);
    setChecked(kPauseId, pause && r != 1);
}

void CAudioRecorder::OnRecord()
{
    // Busy with a playback, or held by the voice keyer between two repetitions.
    if (engine.state() == CWaveEngine::Playing || keyerHold_) {
        setChecked(kRecordId, false);
        return;
    }
    if (isChecked(kRecordId)) {
        // The name the field shows. A playback (this window's, the voice keyer's, the PTT
        // window's tone, the scan log's) leaves its file as it was, and so does the next
        // recording after one named from the clock: a field naming such a file records under a
        // new automatic name.
        fileName = NormaliseFileName(GetDlgItemText(kFileNameId).trimmed());
        // Both an AUTO field and a name found in keptFiles_ lead to a fresh clock name.
        if (fileName.compare(QLatin1String("AUTO"), Qt::CaseInsensitive) == 0 ||
            keptFiles_.contains(fileKey(pathOf(fileName, folder))))
            fileName = newAutoName(folder);
        SetDlgItemText(kFileNameId, fileName);
        // If the start fails, Record is unchecked again so the button matches the idle engine.
        if (Record(true, fileName, folder) != 0)
            setChecked(kRecordId, false);
    } else {
        Record(false, QStringLiteral("AUTO"), QString());
    }
}

void CAudioRecorder::OnPlay()
{
    if (engine.state() == CWaveEngine::Recording) {
        setChecked(kPlayId, false);
        return;
    }
    if (isChecked(kPlayId)) {
        QString name = GetDlgItemText(kFileNameId);
        // An empty or AUTO field names no file to play, so the user picks one; cancelling unchecks
        // Play. The folder of the chosen file becomes the folder, with a final slash.
        if (name.isEmpty() || name.compare(QLatin1String("AUTO"), Qt::CaseInsensitive) == 0) {
            const QString chosen = QFileDialog::getOpenFileName(this, QString(), folder,
                                                                QStringLiteral("Wave Files (*.wav)"));
            if (chosen.isEmpty()) {
                setChecked(kPlayId, false);
                return;
            }
            const QFileInfo info(chosen);
            name = info.fileName();
            fileName = name;
            folder = info.absolutePath() + QLatin1Char('/');
            SetDlgItemText(kFileNameId, name);
        }
        if (Play(true, name, folder) != 0)
            setChecked(kPlayId, false);
    } else {
        Play(false, QStringLiteral("AUTO"), QString());
    }
}

void CAudioRecorder::OnPausePlay()
{
    if (engine.state() == CWaveEngine::Playing)
        SetPause(true);
}

void CAudioRecorder::OnSliderReleased()
{
    if (engine.state() != CWaveEngine::Playing)
        return;  // a recording's slider only shows
    auto* slider = DlgItem<QAbstractSlider>(kSliderId);
    if (!slider)
        return;
    seeking_ = true;
    setChecked(kPauseId, false);
    setChecked(kPlayId, true);
    // A negative slider value is raised to 0 before it becomes an unsigned byte position.
    const int result = engine.SeekPlayback(quint32(std::max(0, slider->value())));
    seeking_ = false;
    if (result == 0) {
        SetDlgItemText(kTimeId, QStringLiteral("0:00:00"));
    } else if (engine.state() == CWaveEngine::Playing) {
        engine.PausePlayback(false);  // refused (20-23): the playback goes on where it was
    }
    // Otherwise the restart failed and has ended the playback, telling its requester.

}

// With nothing running there is nothing to pause, so the click is undone.
void CAudioRecorder::OnPause()
{
    if (engine.state() == CWaveEngine::Idle)
        setChecked(kPauseId, false);
    else
        SetPause(isChecked(kPauseId));
}

// Allowed only while idle. A dialog result of 1 reloads the format, the folder and the file name.
void CAudioRecorder::OnSettings()
{
    if (engine.state() != CWaveEngine::Idle || !mainDialog)
        return;
    CAudioSet dialog(mainDialog->ini(), this);
    dialog.mainDialog = mainDialog;
    dialog.openedFromRecorder = 1;
    dialog.driverInUse = mainDialog->driverMode() ? 1 : 0;
    if (dialog.DoModal() == 1)
        LoadSettings();
}

// Acts only while both RecSQL and Record are checked. The Pause checks keep a closing squelch from
// pausing twice and an opening squelch from resuming a recording that is not paused.
void CAudioRecorder::OnSquelchMessage(unsigned message)
{
    if (!isChecked(kRecSqlId) || !isChecked(kRecordId))
        return;
    if (message == vyx::WM_SQUELCH_CLOSED && !isChecked(kPauseId))
        SetPause(true);
    else if (message == vyx::WM_SQUELCH_OPEN && isChecked(kPauseId))
        SetPause(false);
}

// While paused, the Pause text switches between empty and "Pause" on each tick and the slider and
// time stay still; otherwise both follow the engine.
void CAudioRecorder::OnTimerTick()
{
    if (isChecked(kPauseId)) {
        pauseBlink_ = !pauseBlink_;
        if (auto* b = DlgItem<QAbstractButton>(kPauseId))
            b->setText(pauseBlink_ ? QString() : QStringLiteral("Pause"));
        return;
    }
    if (engine.state() == CWaveEngine::Idle)
        return;
    if (auto* s = DlgItem<QAbstractSlider>(kSliderId))
        s->setValue(int(std::min<qint64>(engine.GetPosition(), INT_MAX)));
    SetDlgItemText(kTimeId, engine.GetTimeText());
}

// Bytes are written only while Record is checked and not paused. A failed write stops the
// recording and restores the buttons.
void CAudioRecorder::OnDriverAudio(const std::uint8_t* bytes, int length)
{
    if (!isChecked(kRecordId) || isChecked(kPauseId))
        return;
    if (engine.WriteData(bytes, length) != 0)
        Record(false, QStringLiteral("AUTO"), QString());
}

// The rectangle is saved only in the normal window state. QRect's bottom and right are inclusive,
// so 1 is added: left 100 with width 400 stores Right 500.
void CAudioRecorder::saveRect()
{
    if (isMinimized() || isMaximized())
        return;
    const QRect r = frameGeometry();
    vyx::writeProfileInt(kSection, QStringLiteral("Top"), r.top());
    vyx::writeProfileInt(kSection, QStringLiteral("Bottom"), r.bottom() + 1);
    vyx::writeProfileInt(kSection, QStringLiteral("Left"), r.left());
    vyx::writeProfileInt(kSection, QStringLiteral("Right"), r.right() + 1);
}

void CAudioRecorder::SaveSettings()
{
    if (mainDialog)
        mainDialog->ini().WriteInt(kSection, QStringLiteral("RecSQL"), isChecked(kRecSqlId) ? 1 : 0);
    if (isVisible())
        saveRect();
}

// A format is applied only when no driver audio is used and the engine is initialised; the title
// then reads "caption - tag format".
void CAudioRecorder::LoadSettings()
{
    if (driverDeliversAudio(mainDialog)) {
        setWindowTitle(captionText_);
    } else if (engine.IsInitialised()) {
        // A saved block that is no usable PCM format is ignored.
        const QByteArray block = vyx::readRecordingFormat();
        if (!block.isEmpty())
            engine.SetFormat(reinterpret_cast<const std::uint8_t*>(block.constData()), int(block.size()));
        setWindowTitle(QStringLiteral("%1 - %2 %3").arg(captionText_, engine.GetFormatTagName(), engine.GetFormatName()));
    }
    folder = vyx::profileString(kSection, QStringLiteral("AudioFolder"));
    fileName = mainDialog ? mainDialog->ini().GetString(kSection, QStringLiteral("AudioFile"), QStringLiteral("AUTO"))
                          : QStringLiteral("AUTO");
    SetDlgItemText(kFileNameId, fileName);
}

// A hide done by the program, as in closeEvent, saves RecSQL and the rectangle; a spontaneous hide
// by the window system does not.
void CAudioRecorder::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous()) {
        if (mainDialog)
            mainDialog->ini().WriteInt(kSection, QStringLiteral("RecSQL"), isChecked(kRecSqlId) ? 1 : 0);
        saveRect();
    }
    CMyFontDialog::hideEvent(event);
}

// Closing only hides the window, and it stops any running recording or playback so that nothing
// goes on out of sight.
void CAudioRecorder::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
    if (engine.state() == CWaveEngine::Playing)
        Play(false, QStringLiteral("AUTO"), QString());
    else if (engine.state() == CWaveEngine::Recording)
        Record(false, QStringLiteral("AUTO"), QString());
}
