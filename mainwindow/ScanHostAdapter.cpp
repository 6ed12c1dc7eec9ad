/*
 * Adapts the main dialog to the scanner page's ScanPageHost interface. Each call is forwarded to
 * the dialog, its rig state, the memory page or the shared audio recorder. The EngineScanRig and
 * the recorder adapter are built once with the host and reused for every scan.
 */
#include "mainwindow/ScanHostAdapter.h"

#include "audio/AudioRecorder.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "memories/MemPage.h"
#include "scanner/ScanAudio.h"
#include "scanner/ScanGest.h"
#include "scanner/ScanHost.h"

namespace vyx {

namespace {

class MainScanHost : public ScanPageHost {
public:
    explicit MainScanHost(CIC7000VYXDlg& d) : d_(d), rig_(d.commandThread, d.state), audio_(g_pAudioRecorder) {}

    ScanRig& PrepareScanRig() override {
        // The link settings are refreshed on each call, so a link, address, model or reply-wait
        // change made after construction reaches the next scan. The link counts as up only while
        // the dialog has one and is not offline.
        rig_.setLink(d_.HasLink() && !d_.IsOffline(), d_.state.rigAddress, d_.state.effectiveRigModel(),
                     d_.state.replyWaitMs);
        return rig_;
    }
    ScanRecorder& ScanRecorderOnUi() override { return audio_; }
    ScanPlayer& ScanPlayerOnUi() override { return audio_; }
    bool AudioRecorderOn() override { return d_.audioRecorderMode != 0; }
    // Without a memory page the bank has an empty name.
    QString BankName(int bank) override { return g_pMem ? g_pMem->GetBankName(bank) : QString(); }
    void EnablePolling(bool on) override { d_.EnablePolling(on); }
    bool PollingEnabled() override { return d_.PollingEnabled(); }
    int ReplyWaitMs() override { return d_.state.replyWaitMs; }
    QString ToneFieldText(int field) override {
        // Fields 0..2 map to three dialog controls; any other index gives an empty text.
        static const int kFields[] = {1011, 1013, 1014};
        return field >= 0 && field < 3 ? d_.GetDlgItemText(kFields[field]) : QString();
    }
    // Any value other than VFO B, including the unknown value 249, is reported as 0.
    int VfoInUse() override { return d_.state.currentVfo == 1 ? 1 : 0; }
    QString MainCaption() override { return d_.windowTitle(); }

private:
    CIC7000VYXDlg& d_;
    EngineScanRig rig_;
    AudioRecorderForScan audio_;
};

}  // namespace

std::unique_ptr<ScanPageHost> MakeMainScanHost(CIC7000VYXDlg& dialog) { return std::make_unique<MainScanHost>(dialog); }

}  // namespace vyx
