#pragma once
// The main window started with audio support on, as its connection set-up leaves it: the recorder
// and the voice keyer ready on the private sound server's devices, phrase 1 a tone in the data
// folder, and the sound server's slow first stream of the process already played.
#include "AudioTestSupport.h"

#include "audio/AutoCQ.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

namespace vyxaudio {

// A failure is fatal to the caller (ASSERT_NO_FATAL_FAILURE). `output`: the output device.
inline void startWithAudio(CIC7000VYXDlg& dlg, int phraseMs, const QString& output = QStringLiteral("VYX_Null_Output"))
{
    usePrivateDevices(output);
    ASSERT_TRUE(dlg.StartWindow());
    // What the connection set-up does with audio support on.
    ASSERT_EQ(dlg.InitWaveEngine(), 0);
    dlg.LoadRecordingFormat();
    dlg.SetUpRecorder(1, false);
    ASSERT_TRUE(g_pAutoCQ && g_pAudioRecorder);
    writeTone(dlg.dataFolder + "Frase1.wav", phraseMs, 400.0);
    // The sound server starts a process's first stream late.
    ASSERT_EQ(g_pAudioRecorder->Play(true, "Frase1.wav", QString()), 0);
    ASSERT_TRUE(vyxtest::pumpUntil([] { return g_pAudioRecorder->engine.state() == CWaveEngine::Idle; }, 10000));
}

}  // namespace vyxaudio
