// vyx-bench-memsync [baud]: the memory synchronisation of all five banks (495 memories) of the
// main window against the simulated transceiver with byte timing (default 19200 baud, echo on),
// in a temporary program folder.
//
// Every memory is stored in the radio and equal in the bank files. Prints, for the choice
// "Nothing" (every memory read and compared) and for "Overwrite RTX" (every memory read and
// written back): the time from Start to the end of bank E, the wire time of every byte on the
// one-wire bus during the run (the simulator's byte counter times the byte time), their ratio,
// and peak memory.
#include "app/IC7000VYXApp.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "memories/BankFile.h"
#include "memories/MemorySync.h"
#include "memories/SyncDialog.h"
#include "platform/MessageBoxService.h"
#include "platform/ProgramFolder.h"
#include "platform/WinTypes.h"
#include "shared/Ini.h"
#include "simulator/SimulatedRig.h"
#include "tests/support/SimLink.h"
#include "bench/BenchLoad.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

int usage() {
    std::fprintf(stderr, "usage: vyx-bench-memsync [baud]\n"
                         "  baud  the simulated link's speed, 1200 to 115200 (default 19200)\n");
    return 2;
}

vyx::MemoryContent7000 memoryBlock(int bank, int n) {
    vyx::MemoryFields f;
    f.bank = bank;
    f.number = n;
    f.description = QStringLiteral("M%1%2").arg(QChar('A' + bank - 1)).arg(n, 2, 10, QChar('0'));
    f.rx.frequencyHz = 144000000 + (bank * 100 + n) * 5000;
    f.rx.mode = n % 2 ? QStringLiteral("FM") : QStringLiteral("USB");
    f.rx.toneFunction = n % 3 ? vyx::ToneFunction::None : vyx::ToneFunction::Tone;
    f.tx = f.rx;
    f.duplex = n % 4 == 0 ? vyx::Duplex::Minus : vyx::Duplex::None;
    if (f.duplex == vyx::Duplex::Minus) f.tx.frequencyHz -= 600000;
    vyx::MemoryContent7000 block{};
    vyx::buildMemoryContent7000(f, 30000, 470000000, block);
    return block;
}

struct Run {
    double ms = 0;
    std::int64_t wireBytes = 0;
    int frames = 0;
};

// One run of all five banks with `choice`, driven through dialog 309 as a user starts it.
Run runSync(CIC7000VYXDlg& dlg, vyxsim::SimulatedRig& sim, int choice) {
    Run out;
    dlg.EnablePolling(false);
    dlg.waitFor(5000, [&dlg] { return dlg.engineIdle(); });
    sim.waitUntilQuiet(5000);
    sim.resetCounters();
    CSincronizzaMem dialog(dlg.memorySyncRadio(), &dlg.ini(), &dlg);
    dialog.SetBank(0, true);
    QElapsedTimer clock;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.DlgItem<QComboBox>(CSincronizzaMem::IdChoice)->setCurrentIndex(choice);
        clock.start();
        dialog.DlgItem<QAbstractButton>(CSincronizzaMem::IdStart)->click();
    });
    dialog.DoModal();
    out.ms = clock.nsecsElapsed() / 1e6;
    sim.waitUntilQuiet(5000);
    out.wireBytes = sim.counters().bytesOut;
    out.frames = sim.counters().framesForRig;
    return out;
}

void print(const char* what, const Run& r, int byteTimeUs) {
    const double wireMs = r.wireBytes * double(byteTimeUs) / 1000.0;
    std::printf("%s: %d frames, %lld bytes on the wire; Start to end of bank E %.1f ms, wire time %.1f ms, "
                "ratio %.3f (goal <= 1.1)\n",
                what, r.frames, static_cast<long long>(r.wireBytes), r.ms, wireMs, wireMs > 0 ? r.ms / wireMs : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    int baud = 19200;
    if (argc > 2) return usage();
    if (argc == 2) {
        char* end = nullptr;
        const long v = std::strtol(argv[1], &end, 10);
        if (!end || *end || v < 1200 || v > 115200) return usage();
        baud = int(v);
    }
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir folder;
    vyx::setProgramFolder(folder.path());
    vyx::setMessageBoxHook([](const QString& text, const QString&, unsigned) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return int(vyx::IDOK);
    });
    theApp.SetUpPaths();
    theApp.ini.SetPathName(folder.path() + QStringLiteral("/IC7000VYX.ini"));

    vyxsim::SimulatedRig sim;
    vyxsim::RigState s = sim.state();
    s.setModeItems[0x0057] = QByteArray::fromHex("006000");  // 600 kHz on 2 m
    sim.setState(s);
    // The radio and the five bank files hold the same 495 memories.
    vyx::SyncLimits limits;
    limits.dupOffsetHz[2] = 600000;
    for (int bank = 1; bank <= vyx::kBankCount; ++bank) {
        QList<vyx::MemoryEntry> rows;
        for (int n = 1; n <= vyx::kMemoriesPerBank; ++n) {
            const vyx::MemoryContent7000 block = memoryBlock(bank, n);
            sim.setMemory(bank, n, QByteArray(reinterpret_cast<const char*>(block.data()), 47));
            rows << vyx::ParseMemoryReply(block, vyx::emptyMemory(n), limits);
        }
        vyx::writeBankFile(folder.path() + QStringLiteral("/Mem%1.Dat").arg(QChar('A' + bank - 1)), rows);
    }
    sim.setEcho(true);
    sim.setBaudRate(baud);

    CIC7000VYXDlg::SetLinkFactory([&sim](CIC7000VYXDlg& d) { return std::make_unique<vyxtest::SimLink>(d, sim); });
    auto dlg = std::make_unique<CIC7000VYXDlg>();
    CIC7000VYXDlg::SetLinkFactory({});
    dlg->shutdownPauseMs = 0;
    dlg->setupDialogHook = [] {};
    dlg->noPortHook = [](int, bool) { return int(vyx::NOPORT_EXIT); };
    dlg->processStarter = [](const QString&, const QStringList&, const QString&) { return true; };
    if (!dlg->StartWindow()) {
        std::fprintf(stderr, "start-up failed\n");
        return 1;
    }
    std::printf("baud %d, echo on, 495 memories in the radio and in the bank files\n", baud);
    const Run nothing = runSync(*dlg, sim, int(vyx::SyncChoice::Nothing));
    print("Nothing", nothing, sim.byteTimeUs());
    const Run overwrite = runSync(*dlg, sim, int(vyx::SyncChoice::OverwriteRtx));
    print("Overwrite RTX", overwrite, sim.byteTimeUs());
    dlg->ShutDown();
    dlg.reset();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %ld KiB\n", usage.ru_maxrss);
    vyxbench::printMachineLoad(" while it ran");
    return 0;
}
