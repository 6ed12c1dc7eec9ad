#include "app/DebugLog.h"

#include "shared/TextCodec.h"

#include <QFile>

namespace vyx {

DebugLog::DebugLog() = default;

DebugLog::~DebugLog() { Close(); }

QString DebugLog::FormatPlain(const QString& format, const QVariantList& args) {
    QString out;
    int next = 0;
    const int n = int(format.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        int j = i + 1;
        bool zero = false, left = false;
        while (j < n && QStringLiteral("-0+ #").contains(format.at(j))) {
            zero |= format.at(j) == QLatin1Char('0');
            left |= format.at(j) == QLatin1Char('-');
            ++j;
        }
        int width = 0;
        while (j < n && format.at(j).isDigit())
            width = width * 10 + format.at(j++).digitValue();
        while (j < n && QStringLiteral("hlLqjzt").contains(format.at(j)))
            ++j;
        if (j >= n) {
            out += format.mid(i);
            break;
        }
        const QChar conv = format.at(j);
        QString piece;
        const QVariant arg = next < args.size() ? args.at(next) : QVariant();
        switch (conv.toLatin1()) {
        case '%': piece = QStringLiteral("%"); break;
        case 'd': case 'i': piece = QString::number(arg.toLongLong()); ++next; break;
        case 'u': piece = QString::number(arg.toULongLong()); ++next; break;
        case 'x': piece = QString::number(arg.toULongLong(), 16); ++next; break;
        case 'X': piece = QString::number(arg.toULongLong(), 16).toUpper(); ++next; break;
        case 'c': piece = QChar(arg.toInt() & 0xFF); ++next; break;
        case 's': piece = arg.toString(); ++next; break;
        default: piece = format.mid(i, j - i + 1); break;  // unknown: kept as it stands
        }
        if (piece.size() < width) {
            const bool numeric = QStringLiteral("diuxX").contains(conv);
            const QChar fill = (zero && !left && numeric) ? QLatin1Char('0') : QLatin1Char(' ');
            if (left)
                piece = piece.leftJustified(width, QLatin1Char(' '));
            else if (fill == QLatin1Char('0') && piece.startsWith(QLatin1Char('-')))
                piece = QLatin1Char('-') + piece.mid(1).rightJustified(width - 1, fill);
            else
                piece = piece.rightJustified(width, fill);
        }
        out += piece;
        i = j;
    }
    return out;
}

void DebugLog::SetFormatter(Formatter formatter) {
    std::lock_guard<std::mutex> guard(lock_);
    formatter_ = std::move(formatter);
}

QString DebugLog::format(const QString& fmt, const QVariantList& args) const {
    Formatter f;
    {
        std::lock_guard<std::mutex> guard(lock_);
        f = formatter_;
    }
    return f ? f(fmt, args) : FormatPlain(fmt, args);
}

bool DebugLog::Open(const QString& path) {
    std::lock_guard<std::mutex> guard(lock_);
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    path_.clear();
    if (path.isEmpty())
        return false;
    file_ = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file_)
        return false;
    path_ = path;
    return true;
}

void DebugLog::Close() {
    std::lock_guard<std::mutex> guard(lock_);
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

bool DebugLog::IsOpen() const {
    std::lock_guard<std::mutex> guard(lock_);
    return file_ != nullptr;
}

QString DebugLog::Path() const {
    std::lock_guard<std::mutex> guard(lock_);
    return path_;
}

void DebugLog::WriteRaw(const QByteArray& bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!file_ || bytes.isEmpty())
        return;
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), file_);
    std::fflush(file_);
}

QByteArray DebugLog::hex(const std::uint8_t* frame, int length) {
    QByteArray out;
    if (frame && length > 0)
        out = QByteArray(reinterpret_cast<const char*>(frame), length).toHex().toUpper();
    return out;
}

void DebugLog::WriteHeader(int rigModel, const QString& version, int comPort, int baud, int dataBits, char parity,
                           int stopBits, int rtsControl, int dtrControl, int delayMs) {
    if (!IsOpen())
        return;
    QString text = format(QStringLiteral("RTX : %d\r\n"), {rigModel});
    text += format(QStringLiteral("Version : %s\r\n"), {version});
    text += format(QStringLiteral("COM Port : COM%d,%d,%d,%c,%d RTS=%d DTR=%d\r\n"),
                   {comPort, baud, dataBits, int(std::uint8_t(parity)), stopBits, rtsControl, dtrControl});
    text += format(QStringLiteral("Delay : %dms\r\n"), {delayMs});
    WriteRaw(vyx::encodeText(text));
}

void DebugLog::WriteEngineFrame(bool sent, const std::uint8_t* frame, int length, int expectOk) {
    if (!IsOpen())
        return;
    QByteArray line = sent ? "TX:" : "RX:";
    line += hex(frame, length);
    line += " - flagFB=" + QByteArray::number(expectOk) + "\r\n";
    WriteRaw(line);
}

void DebugLog::WriteAnswer(const std::uint8_t* frame, int length) {
    if (!IsOpen())
        return;
    QString line = QStringLiteral("RX:");
    for (int i = 0; i < length; ++i)
        line += format(QStringLiteral("%02X"), {int(frame[i])});
    line += QStringLiteral("\r\n");
    WriteRaw(vyx::encodeText(line));
}

void DebugLog::WriteFrameMessage(const std::uint8_t* frame, int length) {
    if (!IsOpen())
        return;
    WriteRaw("RX:" + hex(frame, length) + " ");
}

void DebugLog::WriteReceiveError() { WriteRaw("RX:Error "); }

void DebugLog::WriteCommandTimeout() {
    if (IsOpen())
        WriteRaw(vyx::encodeText(format(QStringLiteral("Timeout invio comando\r\n"), {})));
}

void DebugLog::WriteDrainTimeout() {
    if (IsOpen())
        WriteRaw(
            vyx::encodeText(format(QStringLiteral("Timeout attesa svuotamento buffer nel test di velocit\u00e0\r\n"), {})));
}

void DebugLog::WriteTestReadTimeout() {
    if (IsOpen())
        WriteRaw(vyx::encodeText(format(QStringLiteral("Timeout invio comando nel test di velocit\u00e0\r\n"), {})));
}

void DebugLog::WriteMeasuredDelay(int totalMs) {
    if (IsOpen())
        WriteRaw(vyx::encodeText(format(QStringLiteral("\r\nTimeout calcolato:%dms\r\n"), {totalMs})));
}

void DebugLog::WriteCommandDropped(const std::uint8_t* frame, int length, int transmissions) {
    if (IsOpen())
        WriteRaw("DROP:" + hex(frame, length) + " - not answered after " + QByteArray::number(transmissions) +
                 " transmissions\r\n");
}

void DebugLog::WriteQueueFull(const std::uint8_t* frame, int length) {
    if (IsOpen())
        WriteRaw("DROP:" + hex(frame, length) + " - send queue full\r\n");
}

}  // namespace vyx
