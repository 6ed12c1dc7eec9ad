// The scan presets and the scan log in a user's hands on a private X server with openbox: the
// dialogs are opened from the scanner page with a click, their buttons clicked and the dialogs
// ended with a real key or click (XTest). Esc ends the presets without writing anything; the close
// box (Alt+F4) writes the presets. The log viewer writes the log back with every entry in its
// place, and never writes over a log it could not read.
#include "controls/MyGridCtrl.h"
#include "controls/NumEdit.h"
#include "scanner/DlgLogSQL.h"
#include "scanner/ScanFiles.h"
#include "scanner/Scan.h"
#include "scanner/ScanPreset.h"
#include "tests/mainwindow/input/RealInput.h"
#include "tests/scanner/ScanPageFixture.h"
#include "tests/support/XServer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace vyxtest;

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// Save writes the preset at once; Esc and the close box then end the dialog, and the file keeps
// it.
TEST(ScanPresetsByHand, SaveWritesAtOnceAndEscOrTheCloseBoxKeepIt) {
    const QByteArray stored = "40 m ~ 7.000.000 ~ 7.200.000 ~ LSB ~ 2 ~ 1 KHz ~ \n";
    const QByteArray saved = stored + "70 cm ~ 432.000.000 ~ 434.000.000 ~ LSB ~ 2 ~ 1 KHz ~ \n";
    const struct {
        const char* key;
        QByteArray fileAfter;
    } cases[] = {
        {"Escape", saved},
        {"alt+F4", saved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        QTemporaryDir dir;
        SimMainWindow main(dir.path());
        MessageBoxRecorder boxes;
        QWidget holder;
        auto* layout = new QVBoxLayout(&holder);
        CScan page;
        page.mainDialog = &main;
        page.scanHost = &main;
        page.logFilePath = dir.filePath("ScanLog.dat");
        page.recordingFolder = dir.filePath("ScanLog/");
        ASSERT_TRUE(page.Create(CScan::kTemplateId, &holder));
        layout->addWidget(&page);
        page.show();
        holder.resize(640, 260);
        holder.show();
        CMyFontDialog::SetMainWindow(&holder);
        ASSERT_TRUE(settled(&holder));
        const QString file = dir.filePath("ScanPreset.Dat");
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(stored);
        }

        QString failure;
        QString stage = QStringLiteral("Preset not clicked yet");
        bool keySent = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<CScanPreset*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible())
                return;
            poll.stop();
            stage = QStringLiteral("the dialog is shown");
            if (!settled(dlg) || !hasXFocus(dlg)) {
                failure = QStringLiteral("the presets dialog did not come up with the focus");
                dlg->EndDialog(2);
                return;
            }
            dlg->DlgItem<QLineEdit>(CScanPreset::kDescriptionId)->setText(QStringLiteral("70 cm"));
            dlg->DlgItem<CNumEdit>(CScanPreset::kStartId)->SetValue(432000000);
            dlg->DlgItem<CNumEdit>(CScanPreset::kEndId)->SetValue(434000000);
            if (!clickOn(dlg->GetDlgItem(CScanPreset::kSaveId)) ||
                !pumpUntil([&] { return dlg->presets().size() == 2; }, 5000)) {
                failure = QStringLiteral("Save did not add the preset");
                dlg->EndDialog(2);
                return;
            }
            if (readFile(file) != saved) {
                failure = QStringLiteral("Save did not write the preset at once: ") + QString::fromLatin1(readFile(file));
                dlg->EndDialog(2);
                return;
            }
            // The key goes to the window that has the focus: the dialog, once more.
            if (!hasXFocus(dlg)) {
                failure = QStringLiteral("the presets dialog lost the focus after Save");
                dlg->EndDialog(2);
                return;
            }
            stage = QStringLiteral("the preset is saved; the key is pressed");
            keySent = pressKeys({QString::fromLatin1(c.key)});
        });
        poll.start();
        ASSERT_TRUE(clickOn(page.GetDlgItem(CScan::kPresetId)));
        stage = QStringLiteral("Preset clicked");
        const bool ended = pumpUntil([&] { return keySent && !QApplication::activeModalWidget(); }, 30000);
        poll.stop();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        ASSERT_TRUE(ended) << "the dialog did not end; last step: " << stage.toStdString();
        EXPECT_EQ(readFile(file).toStdString(), c.fileAfter.toStdString());
        // Neither way hands a preset to the page.
        EXPECT_EQ(page.DlgItem<CNumEdit>(CScan::kStartFreqId)->GetValue(), 0.0);
        EXPECT_TRUE(boxes.boxes.isEmpty());
        CMyFontDialog::SetMainWindow(nullptr);
    }
}

// The scanner page on a window of its own in `dir`, and the scan log viewer its View Log button
// opens, in a user's hands.
class ScanPageByHand {
public:
    explicit ScanPageByHand(const QString& dir) : main(dir), layout_(new QVBoxLayout(&holder)) {
        page.mainDialog = &main;
        page.scanHost = &main;
        page.logFilePath = QDir(dir).filePath("ScanLog.dat");
        page.recordingFolder = QDir(dir).filePath("ScanLog/");
        QDir().mkpath(page.recordingFolder);
        created = page.Create(CScan::kTemplateId, &holder);
        layout_->addWidget(&page);
        page.show();
        holder.resize(640, 260);
        holder.show();
        CMyFontDialog::SetMainWindow(&holder);
        created = created && settled(&holder);
    }
    ~ScanPageByHand() { CMyFontDialog::SetMainWindow(nullptr); }

    // One opening of the viewer by a click on View Log: `act` runs once it is up with the focus
    // (false ends it there), then `close` ends it as the user does (Alt+F4 when none is given).
    // Empty, or what went wrong.
    QString session(const std::function<bool(CDlgLogSQL*)>& act,
                    const std::function<bool(CDlgLogSQL*)>& close = {}) {
        QString failure;
        bool closeSent = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<CDlgLogSQL*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible()) return;
            poll.stop();
            if (!settled(dlg) || !hasXFocus(dlg)) failure = QStringLiteral("the log viewer did not come up with the focus");
            if (!failure.isEmpty() || !act(dlg)) {
                if (failure.isEmpty()) failure = QStringLiteral("the viewer was ended early");
                dlg->EndDialog(2);
                return;
            }
            closeSent = close ? close(dlg) : pressKeys({QStringLiteral("alt+F4")});
        });
        poll.start();
        if (!clickOn(page.GetDlgItem(CScan::kViewLogId))) return QStringLiteral("View Log not clicked");
        if (!pumpUntil([&] { return (closeSent || !failure.isEmpty()) && !QApplication::activeModalWidget(); }, 30000) &&
            failure.isEmpty())
            failure = QStringLiteral("the log viewer did not close");
        return failure;
    }

    SimMainWindow main;
    QWidget holder;
    CScan page;
    bool created = false;

private:
    QVBoxLayout* layout_;
};

// The scan log viewer opens where the user left it, at the size the user gave it: moved by its
// title bar and sized by its frame's corner through the window manager, closed with its close box
// and opened again, as the X server holds it.
TEST(ScanLogByHand, OpensWhereItWasLeftAtItsSize) {
    QTemporaryDir dir;
    ScanPageByHand user(dir.path());
    MessageBoxRecorder boxes;
    ASSERT_TRUE(user.created);

    // Waits until the viewer's frame on the X server is no longer `was`.
    auto changed = [](CDlgLogSQL* dlg, const QRect& was, QRect* now, QRect* client) {
        return pumpUntil([&] { return (*now = serverFrame(dlg->winId(), client)) != was && !now->isEmpty(); }, 5000);
    };

    QRect left;
    QString failure;
    QString ended = user.session([&](CDlgLogSQL* dlg) {
        QRect client;
        const QRect opened = serverFrame(dlg->winId(), &client);
        const QPoint title(opened.center().x(), (opened.top() + client.top()) / 2);
        QRect moved;
        if (!dragSlowly(title, title + QPoint(90, 60)) || !changed(dlg, opened, &moved, &client)) {
            failure = QStringLiteral("the viewer did not move by its title bar");
            return false;
        }
        // The lower right corner of the frame.
        const QPoint corner = moved.bottomRight() - QPoint(2, 2);
        if (!dragSlowly(corner, corner + QPoint(60, 40)) || !changed(dlg, moved, &left, &client) ||
            left.size() == moved.size()) {
            failure = QStringLiteral("the viewer did not take a new size by its frame's corner");
            return false;
        }
        return true;
    });
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    ASSERT_TRUE(ended.isEmpty()) << ended.toStdString();

    QRect again;
    ended = user.session([&](CDlgLogSQL* dlg) {
        again = serverFrame(dlg->winId());
        return true;
    });
    ASSERT_TRUE(ended.isEmpty()) << ended.toStdString();
    EXPECT_LE((again.topLeft() - left.topLeft()).manhattanLength(), 2)
        << "left at " << left.x() << "," << left.y() << ", opens at " << again.x() << "," << again.y();
    EXPECT_EQ(again.size(), left.size()) << "left " << left.width() << "x" << left.height() << ", opens "
                                         << again.width() << "x" << again.height();
}

// One stop of the scanner as ScanLog.dat holds it, and as the viewer writes it back.
QByteArray logLine(int second, const QByteArray& audio = QByteArray()) {
    return "03 ~ 02 ~ 2024 ~ 14:05:0" + QByteArray::number(second) + " ~ 145500000 ~ S 5 ~ " + audio + " ~ \n";
}
QByteArray asWritten(const QByteArray& line) {
    return vyx::ScanLogLine(vyx::ReadScanLog(line).value(0)) + '\n';
}

// When the viewer writes the log back, every entry keeps its place: an entry too long to show
// stays between the entries it stood between, after a Delete and after Synchronize Wav (before
// the rows of the recordings found). Close (a click on its button) leaves a log nobody changed as
// it is.
TEST(ScanLogByHand, EntriesKeepTheirOrderWhenTheViewerWritesTheLog) {
    // A stop whose audio cell is longer than a line the viewer shows.
    const QByteArray tooLong = "04 ~ 02 ~ 2024 ~ 00:00:00 ~ 7050000 ~ S 1 ~ " + QByteArray(1100, 'x') + " ~ \n";
    const QString wav = QStringLiteral("20240203_140509_145500000_S 9+20.wav");
    enum class Act { None, Delete, Synchronize };
    const struct {
        const char* what;
        Act act;
        QByteArray before, after;
    } cases[] = {
        {"closed as shown", Act::None, logLine(1) + tooLong + logLine(2) + logLine(3) + tooLong,
         logLine(1) + tooLong + logLine(2) + logLine(3) + tooLong},
        {"an entry deleted", Act::Delete, logLine(1) + tooLong + logLine(2) + logLine(3) + tooLong + logLine(4),
         asWritten(logLine(1)) + tooLong + asWritten(logLine(3)) + tooLong + asWritten(logLine(4))},
        // The entry of a recording that is gone leaves; the long line stays after the entry before it.
        {"synchronized with the recordings", Act::Synchronize, logLine(1) + tooLong + logLine(2, "gone.wav") + logLine(3),
         asWritten(logLine(1)) + tooLong + asWritten(logLine(3)) +
             vyx::ScanLogLine(vyx::ScanLogRowFromRecording(wav)) + '\n'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ScanPageByHand user(dir.path());
        MessageBoxRecorder boxes(6 /* Yes */);
        ASSERT_TRUE(user.created);
        const QString log = dir.filePath("ScanLog.dat");
        writeBytes(log, c.before);
        writeBytes(QDir(user.page.recordingFolder).filePath(wav), "RIFF");
        int shown = -1;
        const QString ended = user.session(
            [&](CDlgLogSQL* dlg) {
                shown = dlg->grid()->GetRowCount() - 1;
                switch (c.act) {
                case Act::None:
                    return true;
                case Act::Delete:
                    // The second entry chosen, then Delete clicked (its question answered Yes).
                    emit dlg->grid()->clicked(2, 0);
                    return clickOn(dlg->GetDlgItem(CDlgLogSQL::kDeleteId)) &&
                           pumpUntil([&] { return dlg->grid()->GetRowCount() == 1 + 3; }, 5000);
                case Act::Synchronize:
                    return clickOn(dlg->GetDlgItem(CDlgLogSQL::kSyncId)) &&
                           pumpUntil([&] { return dlg->grid()->GetItemText(3, 6) == wav; }, 5000);
                }
                return false;
            },
            [](CDlgLogSQL* dlg) { return clickOn(dlg->GetDlgItem(CDlgLogSQL::kCloseId)); });
        ASSERT_TRUE(ended.isEmpty()) << ended.toStdString();
        EXPECT_EQ(shown, c.act == Act::Delete ? 4 : 3);
        EXPECT_EQ(readFile(log).toStdString(), c.after.toStdString());
        EXPECT_TRUE(!boxes.boxes.isEmpty() && boxes.boxes[0].text.contains("longer than the viewer shows"))
            << boxes.boxes.size();
        EXPECT_EQ(boxes.boxes.size(), c.act == Act::Delete ? 2 : 1);
    }
}

// While it lives, this thread opens files by their permissions, as a user who is not root does:
// root's override of them leaves its effective capabilities.
class AsAUser {
public:
    AsAUser() {
        if (::geteuid() != 0) return;
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~AsAUser() {
        if (lowered_) ::syscall(SYS_capset, &header_, saved_);
    }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};

// A log that is there but cannot be read (its permissions let the user write it, not read it):
// Synchronize Wav says so and leaves it as it is, as Close does, instead of writing the rows of
// the recordings over every entry it holds.
TEST(ScanLogByHand, SynchronizeWavLeavesALogItCannotReadAsItIs) {
    QTemporaryDir dir;
    ScanPageByHand user(dir.path());
    MessageBoxRecorder boxes;
    ASSERT_TRUE(user.created);
    const QString log = dir.filePath("ScanLog.dat");
    const QByteArray entries = logLine(1) + logLine(2, "20240203_140502_145500000_S 5.wav");
    writeBytes(log, entries);
    writeBytes(QDir(user.page.recordingFolder).filePath("20240203_140509_145500000_S 9+20.wav"), "RIFF");
    ASSERT_TRUE(QFile::setPermissions(log, QFile::WriteOwner));
    QString ended;
    {
        AsAUser notRoot;
        QFile probe(log);
        ASSERT_FALSE(probe.open(QIODevice::ReadOnly)) << "the log can be read";
        ended = user.session(
            [&](CDlgLogSQL* dlg) {
                return clickOn(dlg->GetDlgItem(CDlgLogSQL::kSyncId)) &&
                       pumpUntil([&] { return !boxes.boxes.isEmpty(); }, 5000);
            },
            [](CDlgLogSQL* dlg) { return clickOn(dlg->GetDlgItem(CDlgLogSQL::kCloseId)); });
    }
    ASSERT_TRUE(ended.isEmpty()) << ended.toStdString();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains("cannot be read") && boxes.boxes[0].text.contains("ScanLog.dat"))
        << boxes.boxes[0].text.toStdString();
    ASSERT_TRUE(QFile::setPermissions(log, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(readFile(log).toStdString(), entries.toStdString());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ScanLog.dat"});
}

}  // namespace
