#pragma once
// DebugLog: the optional text log of the CI-V link (the file named by Setup\Log).
//
// Lines end with CR LF except where noted; frame bytes are two upper-case hex digits each,
// without separators. Text is written as the data files hold it (shared/TextCodec.h). Every line is written whole under one lock,
// so lines of the engine thread, the UI thread and the scan thread never interleave.
//
// The header, link-test and time-out lines (and the per-byte format of answer lines) go through
// a formatter that may translate the format first; the program sets the language table's
// formatter (see DebugLogLanguage.h). Without one the formats are used as they stand.
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>

namespace vyx {

class DebugLog {
public:
    // Formats `format` (a printf format: %d %i %u %x %X %c %s %%, flags, width) with the
    // arguments; may translate the format first. %c takes a character code (int).
    using Formatter = std::function<QString(const QString& format, const QVariantList& args)>;

    DebugLog();
    ~DebugLog();
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    // The untranslated formatting: printf semantics, a missing argument formats as 0 or empty,
    // never reads beyond the arguments.
    static QString FormatPlain(const QString& format, const QVariantList& args);
    void SetFormatter(Formatter formatter);

    // Creates (or empties) the file; a log still open is closed first. False, silently, when the
    // file cannot be created; the log is then closed.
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

    // Appends bytes as one whole line (no line end added).
    void WriteRaw(const QByteArray& bytes);

private:
    QString format(const QString& fmt, const QVariantList& args) const;
    static QByteArray hex(const std::uint8_t* frame, int length);

    mutable std::mutex lock_;
    std::FILE* file_ = nullptr;
    QString path_;
    Formatter formatter_;
};

}  // namespace vyx
