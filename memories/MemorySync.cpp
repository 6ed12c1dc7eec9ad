#include "memories/MemorySync.h"

#include "memories/BankFile.h"

#include "app/Conversions.h"
#include "shared/PumpWait.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace vyx {

namespace {
constexpr std::uint8_t kNoSub = 0xF9;
constexpr int kReplyWaitRounds = 50;

long long bcdFrequency(const std::uint8_t* bytes) {
    std::uint8_t f[5];
    std::memcpy(f, bytes, 5);
    return BcdToNumber(f, 5);
}

QString toneText(const std::uint8_t* bytes) {
    return QString::number(ToneBcdToHz(bytes), 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString toneTypeText(int nibble) {
    switch (nibble) {
    case 1: return QStringLiteral("Tone");
    case 2: return QStringLiteral("TSql");
    case 3: return QStringLiteral("Dtcs");
    default: return QString();
    }
}

int bandIndex(long long hz) {
    if (hz < 30000000) return 0;
    if (hz < 60000000) return 1;
    if (hz < 200000000) return 2;
    return 3;
}

bool isBlank(const QString& t) { return t.trimmed().isEmpty(); }

bool modeOf(const QString& text, QString& out) {
    for (const QString& name : memoryModeNames())
        if (name.compare(text.trimmed(), Qt::CaseInsensitive) == 0) {
            out = name;
            return true;
        }
    return false;
}

bool filterOf(const QString& text, int& out) {
    const QString t = text.trimmed();
    if (t != QLatin1String("1") && t != QLatin1String("2") && t != QLatin1String("3")) return false;
    out = t.toInt();
    return true;
}

bool toneFunctionOf(const QString& text, ToneFunction& out) {
    if (isBlank(text)) {
        out = ToneFunction::None;
        return true;
    }
    out = toneFunctionFromText(text);
    return out != ToneFunction::None;
}

}  // namespace

SyncAction decideSync(bool radioBlank, bool databaseBlank, const SyncOptions& o) {
    if (radioBlank && databaseBlank) return SyncAction::None;
    if (radioBlank) return o.deleteInDatabase ? SyncAction::ClearDatabase : SyncAction::WriteRadioTwice;
    if (databaseBlank) return o.deleteOnRadio ? SyncAction::DeleteOnRadio : SyncAction::CopyToDatabase;
    switch (o.choice) {
    case SyncChoice::OverwriteDatabase: return SyncAction::CopyToDatabase;
    case SyncChoice::OverwriteRtx: return SyncAction::WriteRadioOnce;
    case SyncChoice::Nothing: break;
    }
    return SyncAction::None;
}

MemoryEntry ParseMemoryReply(const MemoryContent7000& b, const MemoryEntry& previous, const SyncLimits& limits) {
    MemoryEntry e = previous;
    QByteArray name;
    for (int i = 38; i < 47 && b[i] != 0; ++i) name.append(char(b[i]));
    e[ColDescription] = QString::fromLatin1(name);
    const long long rx = bcdFrequency(&b[4]);
    e[ColRxFreq] = groupedFrequencyText(rx);
    e[ColRxMode] = ModeCodeToName(b[9]);
    e[ColRxFilter] = QString::number(Bcd1ToNumber(b[10]));
    e[ColRxTone] = toneText(&b[12]);
    e[ColRxTsql] = toneText(&b[15]);
    e[ColRxDtcs] = DtcsBcdToText(&b[18]);
    const int direction = b[11] >> 4;  // 1 DUP-, 2 DUP+
    const bool duplex = direction == 1 || direction == 2;
    e[ColOffset] = direction == 1 ? QStringLiteral("DUP-") : direction == 2 ? QStringLiteral("DUP+") : QString();
    if (b[3] & 0x10) e[ColOffset] = QStringLiteral("SPLIT");
    long long tx = bcdFrequency(&b[21]);
    // The radio keeps the Rx frequency (or nothing) as the Tx one of a duplex memory; a Tx
    // frequency of its own is taken as it is, so a read-back never moves it by another offset.
    if (tx < limits.lower || tx == rx) {
        if (tx < limits.lower) tx = rx;
        const int offset = limits.dupOffsetHz[bandIndex(tx)];
        if (direction == 2) tx += offset;
        if (direction == 1) tx -= offset;
    }
    e[ColTxFreq] = groupedFrequencyText(tx);
    e[ColTxMode] = ModeCodeToName(b[26]);
    e[ColTxFilter] = QString::number(Bcd1ToNumber(b[27]));
    e[ColTxTone] = toneText(&b[29]);
    e[ColTxTsql] = toneText(&b[32]);
    e[ColTxDtcs] = DtcsBcdToText(&b[35]);
    e[ColRxToneFunction] = toneTypeText(b[11] & 0x0F);
    if (duplex && !e[ColRxToneFunction].isEmpty()) e[ColTxToneFunction] = e[ColRxToneFunction];
    if (!duplex) e[ColTxToneFunction].clear();
    if (const QString t = toneTypeText(b[28] & 0x0F); !t.isEmpty()) e[ColTxToneFunction] = t;
    e[ColSelected] = (b[3] & 0x01) ? QStringLiteral("1") : QStringLiteral("0");
    return e;
}

bool WriteMemoryToRadio(const MemoryEntry& e, int bank, int number, const SyncLimits& limits, MemoryContent7000& out) {
    MemoryFields f;
    f.bank = bank;
    f.number = number;
    f.description = e[ColDescription];
    const QString offset = e[ColOffset].trimmed();
    if (offset.isEmpty()) {
        f.duplex = Duplex::None;
    } else if (offset.compare(QLatin1String("SPLIT"), Qt::CaseInsensitive) == 0) {
        f.split = true;
    } else if (offset.compare(QLatin1String("DUP+"), Qt::CaseInsensitive) == 0) {
        f.duplex = Duplex::Plus;
    } else if (offset.compare(QLatin1String("DUP-"), Qt::CaseInsensitive) == 0) {
        f.duplex = Duplex::Minus;
    } else {
        return false;
    }
    f.selected = checkedFromText(e[ColSelected]);
    auto side = [&e](MemorySide& s, int freq, int mode, int filter, int tone, int tsql, int dtcs, int fn,
                     const MemorySide* fallback) {
        s.frequencyHz = frequencyFromText(e[freq]);
        if (fallback && isBlank(e[freq])) s.frequencyHz = fallback->frequencyHz;
        if (fallback && isBlank(e[mode])) s.mode = fallback->mode;
        else if (!modeOf(e[mode], s.mode)) return false;
        if (fallback && isBlank(e[filter])) s.filter = fallback->filter;
        else if (!filterOf(e[filter], s.filter)) return false;
        if (!isBlank(e[tone])) s.tone = e[tone];
        if (!isBlank(e[tsql])) s.tsql = e[tsql];
        if (!isBlank(e[dtcs])) s.dtcs = e[dtcs];
        return toneFunctionOf(e[fn], s.toneFunction);
    };
    if (!side(f.rx, ColRxFreq, ColRxMode, ColRxFilter, ColRxTone, ColRxTsql, ColRxDtcs, ColRxToneFunction, nullptr))
        return false;
    if (!side(f.tx, ColTxFreq, ColTxMode, ColTxFilter, ColTxTone, ColTxTsql, ColTxDtcs, ColTxToneFunction, &f.rx))
        return false;
    return buildMemoryContent7000(f, limits.lower, limits.upper, out) == BlockError::None;
}

RadioStep DeleteMemoryOnRadio(MemorySyncRadio& radio, int number, int bank) {
    std::uint8_t param[255] = {};
    // Each selection must have reached the radio, or the clear would take another memory.
    const RadioStep step = radio.SendCommand(0x08, 0xFD, param, true);
    if (bank == 0) return step;
    if (step != RadioStep::Done) return RadioStep::NotTaken;
    param[0] = std::uint8_t(bank);
    if (radio.SendCommand(0x08, 0xA0, param, true) != RadioStep::Done) return RadioStep::NotTaken;
    std::memset(param, 0, sizeof param);
    NumberToBcd2(param, number);
    if (radio.SendCommand(0x08, kNoSub, param, true) != RadioStep::Done) return RadioStep::NotTaken;
    if (radio.closing()) return RadioStep::NotTaken;
    std::memset(param, 0, sizeof param);
    return radio.SendCommand(0x0B, kNoSub, param, true);
}

BankSyncResult syncBank(MemorySyncRadio& radio, SyncProgress& progress, int bank, const SyncOptions& options) {
    BankSyncResult result;
    const QString path = radio.bankFilePath(bank);
    const BankFileContent content = readBankFile(path);
    // A file that is there but cannot be read as a bank file holds someone's memories: it is
    // neither overwritten nor taken as blank (which would clear or overwrite the radio).
    if (content.status == BankLoadStatus::Refused ||
        (content.status == BankLoadStatus::Missing && QFileInfo::exists(path))) {
        result.outcome = BankSyncResult::FileRefused;
        result.error = content.error;
        return result;
    }
    // Written back, a file read in part would lose what was not read; and what was not read would
    // count as blank memories, cleared or overwritten on the radio.
    if (content.cutShort) {
        result.outcome = BankSyncResult::ReadInPart;
        return result;
    }
    QList<MemoryEntry> rows = rowsFromContent(content);
    result.unreadLeft = options.unreadMemories;
    // A bank's 99 memories take seconds: other programs are refused meanwhile, rather than held
    // past their patience or served between the exchanges of one memory.
    const HoldScope syncing(HoldScope::Length::Long);
    const SyncLimits limits = radio.limits();
    progress.begin(bank);
    radio.EnablePolling(false);
    // One bound per memory in all, whatever happens during the wait.
    const int bound = kReplyWaitRounds * std::max(1, radio.replyWaitMs());
    radio.SetExchangeWait(bound);

    bool cancelSeen = false;
    auto stopWait = [&] {
        if (progress.cancelPressed()) cancelSeen = true;
        return cancelSeen;
    };
    for (int n = 1; n <= kMemoriesPerBank; ++n) {
        if (radio.closing()) {
            result.outcome = BankSyncResult::Closing;
            break;
        }
        progress.setPosition(n);
        if (stopWait()) {
            cancelSeen = false;
            if (progress.confirmAbort()) {
                result.outcome = BankSyncResult::Cancelled;
                break;
            }
        }
        if (radio.closing()) {
            result.outcome = BankSyncResult::Closing;
            break;
        }
        QElapsedTimer clock;
        clock.start();
        MemoryContent7000 reply{};
        if (radio.RequestMemory(bank, n) != RadioStep::Done) {
            // Not asked (no link any more, or the program ends): nothing to wait for.
            if (radio.closing()) {
                result.outcome = BankSyncResult::Closing;
                break;
            }
            ++result.unanswered;
            continue;
        }
        bool answered = false;
        bool stopAll = false;
        for (;;) {
            const int left = int(std::max<qint64>(0, bound - clock.elapsed()));
            answered = radio.WaitMemoryReply(bank, n, left, stopWait, reply);
            if (answered) break;
            if (radio.closing()) {
                result.outcome = BankSyncResult::Closing;
                stopAll = true;
                break;
            }
            if (!cancelSeen || clock.elapsed() >= bound) break;
            cancelSeen = false;
            if (progress.confirmAbort()) {
                result.outcome = BankSyncResult::Cancelled;
                stopAll = true;
                break;
            }
            // No: the same memory goes on waiting for the rest of its bound.
        }
        if (stopAll) break;
        if (!answered) {
            ++result.unanswered;
            continue;
        }
        MemoryEntry& row = rows[n - 1];
        const bool radioBlank = reply[28] == 0xFF;
        const bool databaseBlank = frequencyFromText(row[ColRxFreq]) < limits.lower;
        // A memory the bank file did not give is not blank in the database, only unknown there:
        // the radio's memory stays, and the database takes it.
        const bool unread = databaseBlank && options.unreadMemories.contains(n);
        const SyncAction action = !unread     ? decideSync(radioBlank, databaseBlank, options)
                                  : radioBlank ? SyncAction::None
                                               : SyncAction::CopyToDatabase;
        result.unreadLeft.removeAll(n);
        // The bank file takes each memory the run changes in it at once, as Delete Block does:
        // an end that leaves no time for the rest (a crash, the display lost) finds what was read.
        // A file that cannot take it stops the run.
        auto saveNow = [&] {
            QString error;
            if (writeBankFile(path, rows, &error, content.read)) return true;
            result.outcome = BankSyncResult::SaveFailed;
            result.error = error;
            return false;
        };
        bool saveFailed = false;
        switch (action) {
        case SyncAction::None:
            break;
        case SyncAction::ClearDatabase:
            row = emptyMemory(n);
            ++result.clearedInDatabase;
            saveFailed = !saveNow();
            break;
        case SyncAction::CopyToDatabase:
            row = ParseMemoryReply(reply, row, limits);
            row[ColNumber] = memoryNumberText(n);
            ++result.copiedToDatabase;
            saveFailed = !saveNow();
            break;
        case SyncAction::DeleteOnRadio:
            if (DeleteMemoryOnRadio(radio, n, bank) == RadioStep::Done) ++result.clearedOnRadio;
            else ++result.unanswered;
            break;
        case SyncAction::WriteRadioOnce:
        case SyncAction::WriteRadioTwice: {
            MemoryContent7000 block{};
            if (!WriteMemoryToRadio(row, bank, n, limits, block)) {
                ++result.unsendable;
                break;
            }
            std::uint8_t param[255] = {};
            std::memcpy(param, block.data(), block.size());
            RadioStep step = radio.SendCommand(0x1A, 0x00, param, true);
            if (action == SyncAction::WriteRadioTwice && step == RadioStep::Done && !radio.closing())
                step = radio.SendCommand(0x1A, 0x00, param, true);
            if (step == RadioStep::Done) ++result.writtenToRadio;
            else ++result.unanswered;
            break;
        }
        }
        if (saveFailed) break;
        // The program ended during this memory's exchanges: nothing more is asked of the radio.
        if (radio.closing()) {
            if (result.outcome == BankSyncResult::Done) result.outcome = BankSyncResult::Closing;
            break;
        }
    }

    // An unread memory the database holds now (the user stored it) is known.
    result.unreadLeft.removeIf([&](int n) {
        return n < 1 || n > kMemoriesPerBank || frequencyFromText(rows[n - 1][ColRxFreq]) >= limits.lower;
    });
    QString error;
    // The memories the synchronisation left as they were keep the bytes they were read with.
    if (result.outcome != BankSyncResult::SaveFailed && !writeBankFile(path, rows, &error, content.read)) {
        result.outcome = BankSyncResult::SaveFailed;
        result.error = error;
    }
    progress.end();
    radio.SetExchangeWait(0);
    // The panel follows the radio again after the bank, whether it polled before or not; once the
    // program ends nothing more is asked of the radio.
    if (!radio.closing()) radio.EnablePolling(true);
    return result;
}

}  // namespace vyx
