// The scan presets in a user's hands on a private X server with openbox: the dialog is opened
// from the scanner page, a preset is saved with a click, and the dialog is ended with a real key
// (XTest). Esc ends it without writing anything; the close box (Alt+F4) writes the presets.
#include "controls/NumEdit.h"
#include "scanner/Scan.h"
#include "scanner/ScanPreset.h"
#include "tests/mainwindow/input/RealInput.h"
#include "tests/scanner/ScanPageFixture.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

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

}  // namespace
