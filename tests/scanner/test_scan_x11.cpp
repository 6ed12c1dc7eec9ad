// The scanner page and its three dialogs as an X server shows them: each window's pixels, read
// back from the server, are drawn (not black, more than a couple of colours).
#include "scanner/DlgLogSQL.h"
#include "scanner/Scan.h"
#include "scanner/ScanFrEScluse.h"
#include "scanner/ScanPreset.h"
#include "tests/scanner/ScanPageFixture.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vyxtest;

namespace {

// Results of one grab: nonBlack is the share of sampled pixels whose red, green and blue sum above
// 30, and colours is the number of distinct sampled colours, capped at 64.
struct Drawn {
    double nonBlack = 0;
    int colours = 0;
};

// Returns zeros when the grab comes back null, so expectDrawn then fails for that window.
Drawn drawnPixels(QWidget* w) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    QTest::qWait(200);
    const QRect r = w->frameGeometry();
    // Grabs from the screen the rectangle of the frame geometry, so the pixels are those the
    // server holds for the window, decorations included.
    const QImage image = w->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    Drawn d;
    if (image.isNull())
        return d;
    // The saved file is named after the object name that expectDrawn sets.
    if (const QByteArray dir = qgetenv("VYX_SCREENSHOT_DIR"); !dir.isEmpty())
        image.save(QString::fromLocal8Bit(dir) + '/' + w->objectName() + ".png");
    qint64 nonBlack = 0;
    QSet<QRgb> colours;
    // Every second pixel on each axis is sampled.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            // For example, a grey of (10, 10, 10) sums to 30 and counts as black.
            if (qRed(p) + qGreen(p) + qBlue(p) > 30)
                ++nonBlack;
            // Stops collecting at 64 colours; the check only needs more than 2.
            if (colours.size() < 64)
                colours.insert(p);
        }
    // For a 640×260 grab, 320×130 points are sampled but divided by 321×131, so the share comes
    // out slightly under the true one.
    d.nonBlack = double(nonBlack) / ((image.width() / 2 + 1) * (image.height() / 2 + 1));
    d.colours = int(colours.size());
    return d;
}

void expectDrawn(QWidget* w, const char* what) {
    w->setObjectName(QString::fromLatin1(what));
    const Drawn d = drawnPixels(w);
    // Over 80 % drawn and at least three colours.
    EXPECT_GT(d.nonBlack, 0.8) << what;
    EXPECT_GT(d.colours, 2) << what;
}

TEST(ScannerWindowsOnX, EveryWindowDraws) {
    QTemporaryDir dir;
    SimMainWindow main(dir.path());

    // The page sits in a layout inside a 640×260 holder, which gives it a size to draw in; the
    // holder is what gets grabbed.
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
    expectDrawn(&holder, "scanner page");

    CScanFrEScluse exc;
    exc.mainDialog = &main;
    ASSERT_TRUE(exc.Create(CScanFrEScluse::kTemplateId, nullptr));
    exc.show();
    expectDrawn(&exc, "frequencies to ignore");
    exc.close();

    // One preset is written before the dialog is created, so its grid has a row to draw.
    QFile presets(dir.filePath("ScanPreset.Dat"));
    ASSERT_TRUE(presets.open(QIODevice::WriteOnly));
    presets.write("2 m band ~ 144.000.000 ~ 146.000.000 ~ FM ~ 2 ~ 12.5 KHz ~ \n");
    presets.close();
    CScanPreset preset;
    preset.mainDialog = &main;
    ASSERT_TRUE(preset.Create(CScanPreset::kTemplateId, nullptr));
    preset.show();
    expectDrawn(&preset, "scan presets");
    preset.hide();

    // One log line is written before the viewer is created, so its grid has a row to draw.
    QFile log(dir.filePath("ScanLog.dat"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("03 ~ 02 ~ 2024 ~ 14:05:09 ~ 145500000 ~ S 9+20 ~ 20240203_140509_145500000_S 9+20.wav ~ \n");
    log.close();
    CDlgLogSQL viewer;
    viewer.mainDialog = &main;
    viewer.scanHost = &main;
    viewer.logPath = dir.filePath("ScanLog.dat");
    viewer.recordingFolder = dir.filePath("ScanLog/");
    ASSERT_TRUE(viewer.Create(CDlgLogSQL::kTemplateId, nullptr));
    viewer.show();
    expectDrawn(&viewer, "scan log");
    viewer.hide();
}

}  // namespace
