#pragma once
// The memory synchronisation without widgets: for each memory of a bank it reads the radio's
// memory (1A 00), compares it with the bank file's entry and writes the one side into the other,
// clears one side, or leaves both, by the user's choice and two blank rules.
#include "memories/MemoryContent.h"
#include "memories/MemoryEntry.h"
#include "memories/MemoryHost.h"

#include <QList>
#include <QString>

#include <functional>

namespace vyx {

// The action for a memory stored on both sides; the value is the choice list's index.
enum class SyncChoice : int { Nothing = 0, OverwriteDatabase = 1, OverwriteRtx = 2 };

enum class SyncAction {
    None,
    ClearDatabase,    // the database entry is cleared
    WriteRadioTwice,  // the entry goes into an empty radio memory
    DeleteOnRadio,    // the radio's memory is cleared
    CopyToDatabase,   // the radio's memory goes into the database
    WriteRadioOnce,   // the entry overwrites the radio's memory
};

struct SyncOptions {
    SyncChoice choice = SyncChoice::Nothing;
    bool deleteOnRadio = false;     // "If blank in database delete from RTX"
    bool deleteInDatabase = false;  // "If blank in RTX delete from database"
    // Memories of the bank whose contents its file did not give (it was read only in part when
    // it was last written): while the database holds nothing for one, the radio's memory is not
    // taken as one the database cleared. It is left as it is in the radio, and copied into the
    // database when the radio holds it.
    QList<int> unreadMemories;
};

SyncAction decideSync(bool radioBlank, bool databaseBlank, const SyncOptions& options);

struct SyncLimits {
    long long lower = 30000;
    long long upper = 470000000;
    int dupOffsetHz[4] = {0, 0, 0, 0};
};

// The radio's block as the entry's texts. `previous` is the entry before: the Tx tone function
// of a duplex memory without tone types keeps its text. The Tx frequency is the one the radio
// holds; only when it is below the lower limit or equal to the Rx frequency is the duplex
// offset applied to the Rx frequency.
MemoryEntry ParseMemoryReply(const MemoryContent7000& block, const MemoryEntry& previous, const SyncLimits& limits);

// The entry's texts as the block for memory `number` of `bank`. False when the entry holds
// anything the radio cannot take (an unknown mode, filter, "^Tx" or tone-function text, a
// frequency outside the limits): such an entry is never sent. An empty Tx frequency, mode or
// filter takes the Rx one.
bool WriteMemoryToRadio(const MemoryEntry& entry, int bank, int number, const SyncLimits& limits,
                        MemoryContent7000& out);

// What the run needs of the main window. Everything is called on the UI thread.
class MemorySyncRadio {
public:
    virtual ~MemorySyncRadio() = default;
    // The program's CI-V sender (`data` is a 255-byte parameter buffer; sub-command 0xF9 none),
    // as MemoryHost::SendCommand.
    virtual RadioStep SendCommand(std::uint8_t command, std::uint8_t subCommand, const std::uint8_t* data,
                                  bool wait) = 0;
    // Empties the reply slot and asks the radio for memory `number` of `bank` (1A 00 b hi lo),
    // without waiting: Done when the read is on its way.
    virtual RadioStep RequestMemory(int bank, int number) = 0;
    // Waits while the UI goes on until the answer for that bank and memory has been parsed,
    // `stop` says so, the program closes or `timeoutMs` has passed. True with the answer in
    // `reply` (byte 28 FF for an empty memory). A read the program's end meets still waiting to
    // go out is taken back.
    virtual bool WaitMemoryReply(int bank, int number, int timeoutMs, const std::function<bool()>& stop,
                                 MemoryContent7000& reply) = 0;
    // A memory's read and write take the bus several times as long as the frequency read that
    // set the link's reply wait: while `ms` > 0 the command engine waits up to `ms` for each
    // answer and sends no frame twice (a retransmitted read or write costs the bus as much
    // again); 0 gives the link its own timing back.
    virtual void SetExchangeWait(int ms) = 0;
    virtual int replyWaitMs() const = 0;
    // The program ends (MemoryHost::closing): the run stops at its next step.
    virtual bool closing() const = 0;
    virtual bool offline() const = 0;
    virtual void EnablePolling(bool on) = 0;
    virtual SyncLimits limits() const = 0;
    // The bank file of bank 1..5.
    virtual QString bankFilePath(int bank) const = 0;
};

// The progress window of a run.
class SyncProgress {
public:
    virtual ~SyncProgress() = default;
    virtual void begin(int bank) = 0;
    virtual void setPosition(int memory) = 0;
    // Cancel was pressed since the last look.
    virtual bool cancelPressed() = 0;
    // "Abort reading the memories?": true for Yes.
    virtual bool confirmAbort() = 0;
    virtual void end() = 0;
};

struct BankSyncResult {
    enum Outcome {
        Done,
        Cancelled,     // stopped by the user; what was done is kept and written
        Closing,       // the program closes; what was done is written
        FileRefused,   // the bank file is there but is no bank file: nothing read, sent or written
        ReadInPart,    // the bank file holds more than a bank reads: nothing sent or written
        SaveFailed,    // the bank file could not be written (`error`)
    };
    Outcome outcome = Done;
    QString error;
    int unanswered = 0;  // memories the radio did not answer within the bound, or whose write or
                         // clear it did not take
    int unsendable = 0;  // entries the radio cannot hold, left unchanged on both sides
    int writtenToRadio = 0;
    int copiedToDatabase = 0;
    int clearedOnRadio = 0;
    int clearedInDatabase = 0;
    // Of the options' unread memories, those still unknown after the run: the radio did not
    // answer for them and the database holds nothing for them.
    QList<int> unreadLeft;
};

// One bank (1..5): every memory 1..99 in turn, then the bank file rewritten whole. The bank file
// takes each memory the run copies into it or clears there as soon as it did (a file that cannot
// take it stops the run: SaveFailed), so an end that leaves no time finds it holding what was
// read. Polling is off during the run and on afterwards, unless the program ends. Each memory
// waits at most 50 x replyWaitMs for its answer in all. Once the program ends the run stops at
// its next step: nothing more is asked of the radio, and the bank file takes only what was read.
BankSyncResult syncBank(MemorySyncRadio& radio, SyncProgress& progress, int bank, const SyncOptions& options);

// The memory-clear sequence: 08 (memory mode), 08 A0 bank, 08 memory, each waited for, then 0B.
// Done once the radio took all of them; Unanswered when 0B went out and no answer came; NotTaken
// when 0B did not go out (nothing is sent after a selection the radio did not take) or the radio
// refused it.
RadioStep DeleteMemoryOnRadio(MemorySyncRadio& radio, int number, int bank);

}  // namespace vyx
