// The scan presets in a user's hands on a private X server with openbox: the dialog is opened
// from the scanner page, a preset is saved with a click, and the dialog is ended with a real key
// (XTest). Esc ends it without writing anything; the close box (Alt+F4) writes the presets.
#include "controls/NumEdit.h"
#include "scanner/DlgLogSQL.h"
#include "scanner/Scan.h"
#include "scanner/ScanPreset.h"
#include "tests/mainwindow/input/RealInput.h"
#include "tests/scanner/ScanPageFixture.h"
#include "tests/support/XServer.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

using namespace vyxtest;

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(ScanPresetsByHand, EscWritesNothingAndTheCloseBoxWritesThePresets) {
    const QByteArray stored = "40 m ~ 7.000.000 ~ 7.200.000 ~ LSB ~ 2 ~ 1 KHz ~ \n";
    const struct {
        const char* key;
        QByteArray fileAfter;
    } cases[] = {
        {"Escape", stored},
        {"alt+F4", stored + "70 cm ~ 432.000.000 ~ 434.000.000 ~ LSB ~ 2 ~ 1 KHz ~ \n"},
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

// The scan log viewer opens where the user left it, at the size the user gave it: moved by its
// title bar and sized by its frame's corner through the window manager, closed with its close box
// and opened again, as the X server holds it.
TEST(ScanLogByHand, OpensWhereItWasLeftAtItsSize) {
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

    // One opening of the viewer: `act` runs once it is up with the focus (false ends it there),
    // then Alt+F4 closes it. `failure` tells what went wrong.
    QString failure;
    auto session = [&](const std::function<bool(CDlgLogSQL*)>& act) {
        bool keySent = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<CDlgLogSQL*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible()) return;
            poll.stop();
            if (!settled(dlg) || !hasXFocus(dlg)) failure = QStringLiteral("the log viewer did not come up with the focus");
            if (!failure.isEmpty() || !act(dlg)) {
                dlg->EndDialog(2);
                return;
            }
            keySent = pressKeys({QStringLiteral("alt+F4")});
        });
        poll.start();
        if (!clickOn(page.GetDlgItem(CScan::kViewLogId))) failure = QStringLiteral("View Log not clicked");
        if (!pumpUntil([&] { return (keySent || !failure.isEmpty()) && !QApplication::activeModalWidget(); }, 30000) &&
            failure.isEmpty())
            failure = QStringLiteral("the log viewer did not close");
    };
    // Waits until the viewer's frame on the X server is no longer `was`.
    auto changed = [](CDlgLogSQL* dlg, const QRect& was, QRect* now, QRect* client) {
        return pumpUntil([&] { return (*now = serverFrame(dlg->winId(), client)) != was && !now->isEmpty(); }, 5000);
    };

    QRect left;
    session([&](CDlgLogSQL* dlg) {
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

    QRect again;
    session([&](CDlgLogSQL* dlg) {
        again = serverFrame(dlg->winId());
        return true;
    });
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_LE((again.topLeft() - left.topLeft()).manhattanLength(), 2)
        << "left at " << left.x() << "," << left.y() << ", opens at " << again.x() << "," << again.y();
    EXPECT_EQ(again.size(), left.size()) << "left " << left.width() << "x" << left.height() << ", opens "
                                         << again.width() << "x" << again.height();
    CMyFontDialog::SetMainWindow(nullptr);
}

}  // namespace
