#include "netdriver/QtSoundDevices.h"

#include "platform/ProgramThread.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QAudioSource>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QTimer>
#include <QVariant>

#include <cstring>
#include <vector>

namespace vyx::net {

namespace {
QStringList descriptions(const QList<QAudioDevice>& devices) {
    QStringList names;
    for (const QAudioDevice& d : devices)
        names << d.description();
    return names;
}

// 16-bit mono at `rate`, or at the device's own rate when it does not take that one.
bool chooseFormat(const QAudioDevice& device, int rate, QAudioFormat* format) {
    QAudioFormat f;
    f.setChannelCount(1);
    f.setSampleFormat(QAudioFormat::Int16);
    f.setSampleRate(rate);
    if (!device.isFormatSupported(f)) {
        f.setSampleRate(device.preferredFormat().sampleRate());
        if (!device.isFormatSupported(f))
            return false;
    }
    *format = f;
    return true;
}

// Where the devices of one load of the driver leave the sinks still kept for the next load's
// (a property of the application object, which outlives the driver library).
constexpr char kStoppedSinks[] = "vyxClientStoppedSinks";
}  // namespace

QtSoundDevices::QtSoundDevices() {
    thread_.setObjectName(QStringLiteral("VYXClient2 sound"));
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        for (const QVariant& sink : app->property(kStoppedSinks).toList())
            stoppedSinks_.append(reinterpret_cast<QObject*>(quintptr(sink.toULongLong())));
        app->setProperty(kStoppedSinks, QVariant());
    }
}

QtSoundDevices::~QtSoundDevices() {
    if (worker_) {
        // Without the application object (a library unloaded at the very end) nothing can be
        // handed to the thread any more; its event loop still ends on quit(). A sink still
        // open then stays as it is, with the process that ends.
        if (QCoreApplication::instance())
            close();
        thread_.quit();
        thread_.wait();
    }
    // The sinks stopped last may still be answered for (see close()): the driver's next load
    // (Setup's re-opening, a new connection) takes them over and lets them go once its own
    // stream is ready, so however often the driver is loaded, one stop's sinks at most are
    // kept. At the process's end, or from another thread than the application's, they stay.
    // As numbers in a list, types of Qt's own: a value whose type this library described (a
    // QVariant of a pointer does) would lead into the library's code and data, gone by the time
    // the next load reads it.
    QCoreApplication* app = QCoreApplication::instance();
    if (!stoppedSinks_.isEmpty() && app && QThread::currentThread() == app->thread()) {
        QVariantList sinks;
        for (QObject* sink : std::as_const(stoppedSinks_))
            sinks.append(QVariant(qulonglong(quintptr(sink))));
        app->setProperty(kStoppedSinks, QVariant(sinks));
    }
}

void QtSoundDevices::onThread(const std::function<void()>& call) {
    {
        std::lock_guard l(threadMutex_);
        if (!worker_) {
            // The devices' thread starts with the first use, so a driver that never carries
            // audio has none.
            worker_ = new QObject;
            worker_->moveToThread(&thread_);
            QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
            thread_.setObjectName(QStringLiteral("vyx-sound"));
            vyx::startWithoutEndSignals([this] { thread_.start(); });
        }
    }
    if (QThread::currentThread() == &thread_)
        call();
    else
        QMetaObject::invokeMethod(worker_, call, Qt::BlockingQueuedConnection);
}

QStringList QtSoundDevices::inputNames() {
    QStringList names;
    onThread([&] { names = descriptions(QMediaDevices::audioInputs()); });
    return names;
}

QStringList QtSoundDevices::outputNames() {
    QStringList names;
    onThread([&] { names = descriptions(QMediaDevices::audioOutputs()); });
    return names;
}

int QtSoundDevices::openCapture(int device, int rate, int periodSamples, CaptureSink sink, QString* error) {
    int opened = 0;
    onThread([&] {
        const QList<QAudioDevice> devices = QMediaDevices::audioInputs();
        if (device >= devices.size() || (device < 0 && QMediaDevices::defaultAudioInput().isNull())) {
            *error = QStringLiteral("Input device %1 not found").arg(device);
            return;
        }
        const QAudioDevice d = device < 0 ? QMediaDevices::defaultAudioInput() : devices[device];
        QAudioFormat format;
        if (!chooseFormat(d, rate, &format)) {
            *error = QStringLiteral("Input device \"%1\" cannot record 16-bit mono").arg(d.description());
            return;
        }
        source_ = new QAudioSource(d, format, worker_);
        source_->setBufferSize(std::max(periodSamples * format.sampleRate() / rate, format.sampleRate() / 50) * 2 * 2);
        captureSink_ = std::move(sink);
        captureRest_.clear();
        sourceIo_ = source_->start();
        if (!sourceIo_ || source_->error() != QAudio::NoError) {
            *error = QStringLiteral("Input device \"%1\" cannot be opened").arg(d.description());
            delete source_;
            source_ = nullptr;
            sourceIo_ = nullptr;
            return;
        }
        QObject::connect(sourceIo_, &QIODevice::readyRead, worker_, [this] { readCaptured(); });
        dropStoppedSinks();
        opened = format.sampleRate();
    });
    return opened;
}

void QtSoundDevices::readCaptured() {
    if (!sourceIo_)
        return;
    captureRest_ += sourceIo_->readAll();
    const qsizetype whole = captureRest_.size() / 2 * 2;
    if (whole == 0)
        return;
    std::vector<std::int16_t> samples(std::size_t(whole / 2));
    std::memcpy(samples.data(), captureRest_.constData(), std::size_t(whole));
    captureRest_.remove(0, whole);
    if (captureSink_)
        captureSink_(samples.data(), samples.size());
}

int QtSoundDevices::openPlayback(int device, int rate, int bufferSamples, QString* error) {
    int opened = 0;
    onThread([&] {
        const QList<QAudioDevice> devices = QMediaDevices::audioOutputs();
        if (device >= devices.size() || (device < 0 && QMediaDevices::defaultAudioOutput().isNull())) {
            *error = QStringLiteral("Output device %1 not found").arg(device);
            return;
        }
        const QAudioDevice d = device < 0 ? QMediaDevices::defaultAudioOutput() : devices[device];
        QAudioFormat format;
        if (!chooseFormat(d, rate, &format)) {
            *error = QStringLiteral("Output device \"%1\" cannot play 16-bit mono").arg(d.description());
            return;
        }
        const int samples = std::max(bufferSamples * format.sampleRate() / rate, format.sampleRate() / 50);
        // Without a parent: a sink still open when the thread ends without the application object
        // is not destroyed behind the sound server's back (see close()).
        sink_ = new QAudioSink(d, format);
        sink_->setBufferSize(samples * 2 * 2);
        sinkIo_ = sink_->start();
        if (!sinkIo_ || sink_->error() != QAudio::NoError) {
            *error = QStringLiteral("Output device \"%1\" cannot be opened").arg(d.description());
            delete sink_;
            sink_ = nullptr;
            sinkIo_ = nullptr;
            return;
        }
        {
            std::lock_guard l(ringMutex_);
            ring_.clear();
            // What waits beyond the device's own buffer is latency: keep two playback
            // intervals and a frame at most, dropping the oldest, so a slow start of the
            // device never leaves a lasting delay behind.
            ringLimit_ = std::size_t(2 * samples + format.sampleRate() / 50);
            playing_ = true;
        }
        feedTimer_ = new QTimer(worker_);
        feedTimer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(feedTimer_, &QTimer::timeout, worker_, [this] { feedSink(); });
        feedTimer_->start(5);
        dropStoppedSinks();
        opened = format.sampleRate();
    });
    return opened;
}

void QtSoundDevices::play(const std::int16_t* samples, std::size_t count) {
    {
        std::lock_guard l(ringMutex_);
        if (!playing_)
            return;
        ring_.insert(ring_.end(), samples, samples + count);
        if (ring_.size() > ringLimit_)
            ring_.erase(ring_.begin(), ring_.begin() + std::ptrdiff_t(ring_.size() - ringLimit_));
    }
    // Hand the samples over at once rather than at the next tick (the thread runs: playing_
    // is set only after a device was opened on it).
    QMetaObject::invokeMethod(worker_, [this] { feedSink(); }, Qt::QueuedConnection);
}

void QtSoundDevices::feedSink() {
    if (!sink_ || !sinkIo_)
        return;
    std::vector<std::int16_t> chunk;
    {
        std::lock_guard l(ringMutex_);
        const std::size_t room = std::size_t(sink_->bytesFree()) / 2;
        const std::size_t n = std::min(room, ring_.size());
        chunk.assign(ring_.begin(), ring_.begin() + std::ptrdiff_t(n));
        ring_.erase(ring_.begin(), ring_.begin() + std::ptrdiff_t(n));
    }
    if (!chunk.empty())
        sinkIo_->write(reinterpret_cast<const char*>(chunk.data()), qint64(chunk.size() * 2));
}

void QtSoundDevices::close() {
    {
        std::lock_guard l(ringMutex_);
        playing_ = false;
        ring_.clear();
    }
    {
        std::lock_guard l(threadMutex_);
        if (!worker_)
            return;
    }
    onThread([this] {
        if (feedTimer_) {
            feedTimer_->stop();
            delete feedTimer_;
            feedTimer_ = nullptr;
        }
        if (source_) {
            if (sourceIo_)
                QObject::disconnect(sourceIo_, nullptr, worker_, nullptr);
            source_->stop();
            delete source_;
            source_ = nullptr;
            sourceIo_ = nullptr;
        }
        if (sink_) {
            // A sink whose stream ran dry (the radio's audio paused or stopped, this stop) has
            // asked the sound server to say when the stream has drained, and the answer calls the
            // sink back on the sound server's thread whenever it comes: on a busy machine after
            // this stop, when a sink destroyed here would be used after it was freed. The stop
            // waits for nothing of the server (an end waits for nothing but the radio): the sink
            // stays, stopped and with nothing of the driver left in it, until a stream opened
            // later is ready, which the server answers after every request of the streams before.
            sink_->stop();
            stoppedSinks_.append(sink_);
            sink_ = nullptr;
            sinkIo_ = nullptr;
        }
        captureSink_ = nullptr;
    });
}

void QtSoundDevices::dropStoppedSinks() {
    // Those of an earlier load of the driver belong to no running thread any more.
    qDeleteAll(stoppedSinks_);
    stoppedSinks_.clear();
}

}  // namespace vyx::net
