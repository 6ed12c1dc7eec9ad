#pragma once
// The sound devices the audio link records from and plays to, behind a small interface: the
// driver uses the system's devices (Qt Multimedia), the tests an in-process device that takes
// known samples and keeps what is played.
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vyx::net {

// Captured samples, 16-bit mono at the rate openCapture returned; called on the device's thread.
using CaptureSink = std::function<void(const std::int16_t* samples, std::size_t count)>;

class SoundDevices {
public:
    virtual ~SoundDevices() = default;
    // The names of the system's devices in device-number order.
    virtual QStringList inputNames() = 0;
    virtual QStringList outputNames() = 0;
    // Opens input device `device` (-1: the system's default) for 16-bit mono at `rate`, or at a
    // rate of its own when it cannot take that one. `periodSamples` is how much the session wants
    // per delivery. Returns the rate the samples come at, 0 (with a description) on failure.
    virtual int openCapture(int device, int rate, int periodSamples, CaptureSink sink, QString* error) = 0;
    // Opens output device `device` as above, with about `bufferSamples` of buffering.
    virtual int openPlayback(int device, int rate, int bufferSamples, QString* error) = 0;
    // Queues samples for playback at the opened rate (from the session's network thread).
    virtual void play(const std::int16_t* samples, std::size_t count) = 0;
    // Stops and closes both directions; no sink call happens after it returns. Safe when nothing
    // is open.
    virtual void close() = 0;
};

// The device a stored device setting stands for: -1 for the system's default. "  Default" (and
// an empty setting) is the default; a setting that begins with three decimal digits is that
// device number; any other setting is matched as the setup dialog lists the devices (sorted by
// name, ignoring case): the first name that begins with the setting, ignoring case; no match is
// the default device.
int chooseDevice(const QString& stored, const QStringList& systemNames);

}  // namespace vyx::net
