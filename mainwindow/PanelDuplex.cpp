#include "mainwindow/PanelDuplex.h"

#include "memories/BankFile.h"
#include "memories/MemoryHost.h"
#include "platform/ProgramFolder.h"
#include "shared/Ini.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vyx {

namespace {
const char* const kIniKeys[4] = {"DUPHF", "DUP50", "DUP144", "DUP430"};
}

ReversePlan planReverse(int mainHz, double offsetKHz, bool dupPlus, bool dupMinus, int lowerLimit, int upperLimit) {
    ReversePlan p;
    p.dupPlus = dupPlus;
    p.dupMinus = dupMinus;
    if (!dupPlus && !dupMinus) return p;
    p.active = true;
    const int offset = static_cast<int>(offsetKHz) * 1000;
    p.receiveHz = dupPlus ? mainHz + offset : mainHz - offset;
    p.send = p.receiveHz >= lowerLimit && p.receiveHz <= upperLimit;
    if (p.send) {
        p.dupPlus = !dupPlus;
        p.dupMinus = dupPlus;
    }
    return p;
}

DuplexRewriteResult rewriteDuplexMemories(const QString& dataFolder, const DuplexOffsets& offsets, CIni& ini,
                                          const DuplexRewriteHooks& hooks) {
    DuplexRewriteResult result;
    const QString section = QStringLiteral("CurrentSet");
    bool same = true;
    for (int i = 0; i < 4; ++i)
        if (ini.GetInt(section, QLatin1String(kIniKeys[i]), 0) != offsets[i]) same = false;
    if (same) return result;
    result.ran = true;
    if (hooks.progress) hooks.progress(0);
    // The progress runs from 1 to 495 over the five banks.
    const auto progress = [&hooks](int position) {
        if (hooks.progress) hooks.progress(std::clamp(position, 1, 495));
    };
    for (int b = 0; b < 5; ++b) {
        const int bank = b + 1;
        // A bank its editor could not save keeps what its file holds, and the offsets are
        // applied at the next start.
        if (hooks.saveBank && !hooks.saveBank(bank)) return result;
        const QString name = QStringLiteral("Mem%1.Dat").arg(QChar(QLatin1Char('A' + b)));
        // The bank editors save under whatever letter case the file already has.
        const QString path = resolveFile(dataFolder, name);
        const BankFileContent content = readBankFile(path);
        // A file that is no bank file, or holds more than a bank, is left as it is: written back,
        // it would lose what was not read.
        if (content.status != BankLoadStatus::Loaded || content.cutShort) {
            progress(b * 100 + 99);
            continue;
        }
        QList<MemoryEntry> rows = rowsFromContent(content);
        bool changed = false;
        int read = 0;
        for (const auto& [number, entry] : content.records) {
            ++read;
            progress(b * 100 + read);
            const QString dir = entry[ColOffset].trimmed();
            const bool up = dir == QLatin1String("DUP+");
            const bool down = dir == QLatin1String("DUP-");
            if (!up && !down) continue;
            const long long rx = frequencyFromText(entry[ColRxFreq]);
            if (rx < 30000 || rx > 499999999) continue;
            const int offset = offsets[dupOffsetBandIndex(rx)];
            if (offset <= 0) continue;
            const long long tx = up ? rx + offset : rx - offset;
            if (tx <= 0) continue;
            rows[number - 1][ColTxFreq] = groupedFrequencyText(tx);
            changed = true;
            ++result.memoriesChanged;
        }
        if (!changed) continue;
        QString error;
        // The texts not rewritten keep the bytes they were read with.
        if (!writeBankFile(path, rows, &error, content.read)) {
            result.error = error.isEmpty() ? path : error;
            return result;
        }
        ++result.banksWritten;
        if (hooks.loadBank) hooks.loadBank(bank);
    }
    for (int i = 0; i < 4; ++i) ini.WriteInt(section, QLatin1String(kIniKeys[i]), offsets[i]);
    return result;
}

}  // namespace vyx
