#pragma once
// DebugLog: the optional text log of the CI-V link (the file named by Setup\Log).
//
// Lines end with CR LF except where noted; frame bytes are two upper-case hex digits each,
// without separators. Text is written as the data files hold it (shared/TextCodec.h). Every line is queued whole under one lock,
// so lines of the engine thread, the UI thread and the scan thread never interleave.
//
// No writer waits for the file: the lines go, in order, through a queue of at most kQueueBytes to
// a thread of the log's own that writes them. A file that takes its writes slowly or not at all
// (a FIFO whose reader stopped, a hung network mount) holds that thread alone. A line that finds
// the queue full is dropped and counted; once the queue takes lines again the count is written in
// a line of its own, where those lines would have been ("N line(s) could not be written to the log
// and were dropped").
//
// Close (and Open, which closes a log still open) lets the thread write what is queued and close
// the file, and waits for that at most kCloseWaitMs; it does not wait at all while the thread has
// been in one write for kStuckWriteMs or longer. A thread not done by then finishes by itself
// later (or never, when its write never returns) and holds nothing but its own file. While the log
// is open it is on the end's list of open files (platform/EndLedger.h): an end that skips the
// shutdown lets the queued lines reach the file in the same way.
//
// The header, link-test and time-out lines (and the per-byte format of answer lines) go through
// a formatter that may translate the format first; the program sets the language table's
// formatter (see DebugLogLanguage.h). Without one the formats are used as they stand.
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace vyx {

class DebugLog {
public:
    // Formats `format` (a printf format: %d %i %u %x %X %c %s %%, flags, width) with the
    // arguments; may translate the format first. %c takes a character code (int).
    using Formatter = std::function<QString(const QString& format, const QVariantList& args)>;

    // The queue's bound (bytes of lines not written yet).
    static constexpr int kQueueBytes = 1024 * 1024;
    // How long Close waits for the queued lines to be written and the file closed; and how long a
    // write may take before the file counts as stuck and is not waited for.
    static constexpr int kCloseWaitMs = 2000;
    static constexpr int kStuckWriteMs = 500;

    DebugLog();
    ~DebugLog();
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    // The untranslated formatting: printf semantics, a missing argument formats as 0 or empty,
    // never reads beyond the arguments.
    static QString FormatPlain(const QString& format, const QVariantList& args);
    void SetFormatter(Formatter formatter);

    // Creates (or empties) the file; a log still open is closed first. False, silently, when the
    // file cannot be created (or no thread can be started to write it); the log is then closed.
    bool Open(const QString& path);
    void Close();
    bool IsOpen() const;
    QString Path() const;

    // The four header lines of a connection set-up.
    void WriteHeader(int rigModel, const QString& version, int comPort, int baud, int dataBits, char parity,
                     int stopBits, int rtsControl, int dtrControl, int delayMs);
    // Engine lines: "TX:" / "RX:", the frame, " - flagFB=%d" and CR LF (formats as they stand).
    void WriteEngineFrame(bool sent, const std::uint8_t* frame, int length, int expectOk);
    // An answer the main window parsed: "RX:", the frame (per byte "%02X", translatable), CR LF.
    void WriteAnswer(const std::uint8_t* frame, int length);
    // A frame delivered by window message: "RX:", the frame, one blank, no line end.
    void WriteFrameMessage(const std::uint8_t* frame, int length);
    // "RX:Error " without line end.
    void WriteReceiveError();
    // "Timeout invio comando" CR LF (translatable).
    void WriteCommandTimeout();
    // The link-delay measurement's lines (translatable).
    void WriteDrainTimeout();
    void WriteTestReadTimeout();
    void WriteMeasuredDelay(int totalMs);
    // A command the radio never settled, given up after its last transmission.
    void WriteCommandDropped(const std::uint8_t* frame, int length, int transmissions);
    // A command refused because the send queue was full.
    void WriteQueueFull(const std::uint8_t* frame, int length);

    // Appends bytes as one whole line (no line end added): queued, or counted as dropped.
    void WriteRaw(const QByteArray& bytes);

private:
    struct Writer;

    QString format(const QString& fmt, const QVariantList& args) const;
    static QByteArray hex(const std::uint8_t* frame, int length);

    // Never held while a file is written or waited for.
    mutable std::mutex lock_;
    std::shared_ptr<Writer> writer_;  // none while closed
    std::uint64_t endEntry_ = 0;      // the open file on the end's list
    QString path_;
    Formatter formatter_;
};

}  // namespace vyx
