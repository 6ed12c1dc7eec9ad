// The voice keyer on the main window's Auto CQ page, clicked with a real mouse (XTest) on a private
// Xvfb with openbox, its phrase played into a null sink of the test's own on the private sound
// server. A key the window's full send queue refuses leaves the radio in receive: the keyer plays
// nothing to it, its run ends, and it says so in a message box of its own; so does a key taken
// that cannot reach the radio (the frames ahead of it go unanswered), which is taken back, and one
// that another program's release takes back before it went out; a key that is taken plays the
// phrase.
#include "AudioTestSupport.h"
#include "SinkOnset.h"
#include "WindowAudio.h"

#include "app/GestCommand.h"
#include "audio/AutoCQ.h"
#include "integration/RemoteControl.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "tests/mainwindow/input/RealInput.h"
#include "tests/mainwindow/remote/LateCaller.h"
#include "tests/support/MainLoop.h"
#include "tests/support/SimWindow.h"
#include "tests/support/XServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <chrono>

using vyxaudio::SinkOnset;
using vyxtest::pumpUntil;

namespace {

vyxtest::SimWindowOptions realBoxes() {
    vyxtest::SimWindowOptions o;
    o.answerBoxes = false;  // the keyer's message boxes open on the screen
    return o;
}

// The main window with audio support on, shown on the private X server.
class KeyerOnX : public ::testing::Test, public vyxtest::SimWindow {
protected:
    KeyerOnX() : SimWindow(realBoxes()) {}
    void SetUp() override {
        VYX_REQUIRE_SOUND();
        ASSERT_TRUE(ownSink.ready()) << "the test's own null sink";
        ASSERT_NO_FATAL_FAILURE(vyxaudio::startWithAudio(*dlg, 1500, ownSink.description()));
        dlg->EnablePolling(false);
        CMyFontDialog::SetMainWindow(dlg.get());
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get(), 5000));
        ASSERT_TRUE(vyxtest::settled(dlg.get()));
        settle();
        sim.clearReceived();
    }
    void TearDown() override {
        CMyFontDialog::SetMainWindow(nullptr);
        if (dlg && !dlg->state.shuttingDown) dlg->ShutDown();
    }
    // The radio leaves its ID reads unanswered, so the engine keeps sending the first one. With
    // `full`, the program's own reads fill the send queue (it holds 1000): a key is refused;
    // else a few wait behind it: a key is taken, and waits behind them.
    void holdTheQueue(bool full) {
        sim.setFault(vyxsim::Fault::Silence, -1, [](const QByteArray& f) {
            return f.size() == 7 && std::uint8_t(f[4]) == 0x19 && std::uint8_t(f[5]) == 0x00;
        });
        dlg->commandThread.SetMaxTransmissions(1000);
        std::array<std::uint8_t, 255> buffer{};
        if (!full) {
            for (int i = 0; i < 20; ++i) ASSERT_EQ(dlg->SendCommand(0x19, 0x00, buffer.data(), false), vyx::SendResult::Queued);
            ASSERT_TRUE(pumpUntil([&] { return dlg->commandThread.IsInFlight(); }, 5000));
            return;
        }
        fill();
        ASSERT_TRUE(pumpUntil([&] { return dlg->commandThread.IsInFlight(); }, 5000));
        fill();
        ASSERT_EQ(dlg->SendCommand(0x19, 0x00, buffer.data(), false), vyx::SendResult::Refused) << "the queue is not full";
    }
    void freeTheQueue() {
        sim.clearFault();
        dlg->commandThread.SetMaxTransmissions(vyx::CGestCommand::kDefaultMaxTransmissions);
        ASSERT_TRUE(pumpUntil([&] { return dlg->commandThread.GetCommandCount() == 0; }, 30000));
        settle();
    }
    void fill() {
        std::array<std::uint8_t, 255> buffer{};
        while (dlg->SendCommand(0x19, 0x00, buffer.data(), false) != vyx::SendResult::Refused) {
        }
    }
    // A real click on the tab of the Auto CQ page.
    void openTheKeyerPage() {
        QTabWidget* tabs = dlg->tabCtrl();
        ASSERT_NE(tabs, nullptr);
        QTabBar* bar = tabs->tabBar();
        int index = -1;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == QLatin1String("Auto CQ")) index = i;
        ASSERT_GE(index, 0);
        ASSERT_TRUE(vyxtest::clickAt(bar->mapToGlobal(bar->tabRect(index).center())));
        ASSERT_TRUE(pumpUntil([&] { return tabs->currentWidget() && tabs->currentWidget()->isAncestorOf(g_pAutoCQ); }, 5000))
            << "the page did not open";
        ASSERT_TRUE(pumpUntil([] { return g_pAutoCQ->isVisible(); }, 5000));
    }
    QStringList keying() const {
        QStringList out;
        for (const QString& f : frames())
            if (f.startsWith(QLatin1String("1C 00 0"))) out << f;
        return out;
    }
    vyxaudio::OwnSink ownSink;
};

}  // namespace

TEST_F(KeyerOnX, ARefusedKeyPlaysNothingEndsTheRunAndSaysSo) {
    openTheKeyerPage();
    if (HasFatalFailure()) return;
    SinkOnset sink(ownSink.monitor());
    ASSERT_TRUE(pumpUntil([&] { return sink.heard() >= 1600; }, 5000)) << "parec hears the null sink";
    enum class Line { Full, Held, Free };
    const struct {
        const char* name;
        int button;  // Transmit or Loop of phrase 1
        Line line;   // the send queue refuses the key; takes it behind frames the radio leaves unanswered; is free
        // While the key waits, another program releases the transmitter, then the line is free.
        bool releasedElsewhere;
    } rows[] = {
        {"Transmit, the key refused", CAutoCQ::kTransmitIds[0], Line::Full, false},
        {"Loop, the key refused", CAutoCQ::kLoopIds[0], Line::Full, false},
        {"Transmit, the key taken but held up", CAutoCQ::kTransmitIds[0], Line::Held, false},
        {"Loop, the key taken but held up", CAutoCQ::kLoopIds[0], Line::Held, false},
        {"Transmit, the key taken back by another program's release", CAutoCQ::kTransmitIds[0], Line::Held, true},
        {"Transmit, the key taken", CAutoCQ::kTransmitIds[0], Line::Free, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const bool notKeyed = row.line != Line::Free;
        if (notKeyed) holdTheQueue(row.line == Line::Full);
        if (HasFatalFailure()) return;
        sim.clearReceived();
        QString told;
        if (notKeyed)
            vyxtest::whenModalOpens(
                [&told](QWidget* modal) {
                    auto* box = qobject_cast<QMessageBox*>(modal);
                    ASSERT_NE(box, nullptr);
                    ASSERT_TRUE(QTest::qWaitForWindowExposed(box, 5000));
                    told = box->text();
                    ASSERT_FALSE(box->buttons().isEmpty());
                    ASSERT_TRUE(vyxtest::clickOn(box->buttons().first()));
                },
                5000 + CAutoCQ::kKeyWaitMs);
        auto* button = g_pAutoCQ->DlgItem<QAbstractButton>(row.button);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        sink.arm();
        const auto clicked = std::chrono::steady_clock::now();
        ASSERT_TRUE(vyxtest::clickOn(button));
        if (row.releasedElsewhere) {
            ASSERT_TRUE(pumpUntil([] { return g_pAutoCQ->keyed(); }, 5000)) << "the key was not taken";
            ASSERT_TRUE(dlg->remoteControl() && dlg->remoteControl()->started);
            vyxtest::LateCaller release(
                [](const QDBusConnection& bus, int timeoutMs) {
                    QDBusMessage m = QDBusMessage::createMethodCall(
                        QString::fromLatin1(CRemoteControl::kServiceName), QString::fromLatin1(CRemoteControl::kObjectPath),
                        QString::fromLatin1(CRemoteControl::kInterface), QStringLiteral("Request"));
                    m << 15 << 0;
                    return bus.call(m, QDBus::Block, timeoutMs);
                },
                0);
            release.go = true;
            ASSERT_TRUE(pumpUntil([&] { return release.done.load(); }, 10000));
            EXPECT_EQ(release.heard(), QStringLiteral("0"));
            // The frames ahead of the key are answered now: the line would carry a key still queued.
            sim.clearFault();
            dlg->commandThread.SetMaxTransmissions(vyx::CGestCommand::kDefaultMaxTransmissions);
        }
        if (notKeyed) {
            EXPECT_TRUE(pumpUntil([&] { return !told.isEmpty(); }, 3000 + CAutoCQ::kKeyWaitMs)) << "the keyer said nothing";
            EXPECT_EQ(told, QStringLiteral("Phrase 1 not transmitted: the RTX could not be keyed, the line to the RTX is "
                                           "full. Try again in a moment."));
            // As long as the phrase would have played: not a sound of it.
            pumpUntil([] { return false; }, 2000);
            EXPECT_FALSE(sink.onset().has_value()) << "the phrase played to the unkeyed radio";
            EXPECT_FALSE(g_pAutoCQ->transmitting || g_pAutoCQ->looping) << "the run goes on";
            EXPECT_FALSE(g_pAutoCQ->keyed());
            EXPECT_NE(g_pAudioRecorder->engine.state(), CWaveEngine::Playing);
            // The page is back to idle: its buttons as they were, all of them usable.
            EXPECT_EQ(g_pAutoCQ->GetDlgItemText(CAutoCQ::kTransmitIds[0]), QStringLiteral("Transmit"));
            EXPECT_EQ(g_pAutoCQ->GetDlgItemText(CAutoCQ::kLoopIds[0]), QStringLiteral("Loop"));
            EXPECT_FALSE(g_pAutoCQ->DlgItem<QAbstractButton>(CAutoCQ::kLoopIds[0])->isChecked());
            for (int n = 0; n < 4; ++n)
                for (int id : {CAutoCQ::kRecordIds[n], CAutoCQ::kTransmitIds[n], CAutoCQ::kLoopIds[n], CAutoCQ::kPauseIds[n]})
                    EXPECT_TRUE(g_pAutoCQ->GetDlgItem(id)->isEnabled()) << id;
            freeTheQueue();
            if (HasFatalFailure()) return;
            EXPECT_FALSE(keying().contains(QStringLiteral("1C 00 01 FD"))) << keying().join(", ").toStdString();
            EXPECT_FALSE(sim.state().transmitting);
        } else {
            // The control: a taken key plays the phrase, to its end.
            ASSERT_TRUE(pumpUntil([&] { return sink.onset().has_value(); }, 5000)) << "the phrase did not play";
            EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(*sink.onset() - clicked).count(), 1500);
            EXPECT_TRUE(pumpUntil([] { return !g_pAutoCQ->transmitting; }, 8000));
            settle();
            EXPECT_EQ(keying(), (QStringList{"1C 00 01 FD", "1C 00 00 FD"}));
            EXPECT_FALSE(sim.state().transmitting);
        }
    }
}
