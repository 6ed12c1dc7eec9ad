// The setup dialogs drawn on a real X server: a private Xvfb, the xcb platform, and each
// dialog's picture grabbed back from the server (not a widget's own rendering).
#include "setup/ComSet.h"
#include "setup/IC7000VYXSetup.h"
#include "setup/Limiti.h"
#include "setup/PTTSet.h"
#include "tests/setup/SetupFixture.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/XServer.h"

#include <gtest/gtest.h>


namespace {

QImage grabFromServer(QWidget* w) { return vyxtest::grabWindowFromServer(w); }
int inkIn(const QImage& image, const QRect& rect) { return vyxtest::inkCount(image, rect); }
void save(const QImage& image, const char* name) { vyxtest::saveScreenshot(image, QString::fromLatin1(name)); }

// Pixels of exactly this colour in `rect`.
int countColour(const QImage& image, const QRect& rect, QRgb colour) {
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

}  // namespace

TEST(SetupOnX, SetupDialogDrawsItsControlsAndColourSample) {
    vyxtest::SetupFolder f;
    f.ini().WriteInt("AudioRecorder", "Abilitato", 0);
    CIC7000VYXSetup dlg;
    dlg.mainDialog = &f.main;
    ASSERT_TRUE(dlg.Create(CIC7000VYXSetup::kTemplateId, nullptr));
    const QImage image = grabFromServer(&dlg);
    save(image, "setup-130");
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(inkIn(image, image.rect()), image.width() * image.height() / 50);
    // Each status line shows its text on its button.
    for (int id : {1184, 1185, 1186, 1}) {
        QWidget* w = dlg.GetDlgItem(id);
        EXPECT_GT(inkIn(image, QRect(w->mapTo(&dlg, QPoint(0, 0)), w->size())), 20) << id;
    }
    // The colour sample: the panel's black background and its green "14".
    QWidget* sample = dlg.GetDlgItem(1182);
    const QRect sampleRect(sample->mapTo(&dlg, QPoint(0, 0)), sample->size());
    EXPECT_GT(countColour(image, sampleRect.adjusted(3, 3, -3, -3), qRgb(0, 0, 0)), sampleRect.width() * 2);
    EXPECT_GT(countColour(image, sampleRect, qRgb(90, 230, 90)), 10);
    dlg.hide();
}

TEST(SetupOnX, SubDialogsDraw) {
    vyxtest::SetupFolder f;
    f.ini().WriteInt("AudioRecorder", "Abilitato", 0);
    CIC7000VYXSetup setup;
    setup.mainDialog = &f.main;
    ASSERT_TRUE(setup.Create(CIC7000VYXSetup::kTemplateId, nullptr));

    CComSet com;
    com.setupDialog = &setup;
    com.mainDialog = &f.main;
    ASSERT_TRUE(com.Create(CComSet::kTemplateId, nullptr));
    CLimiti limits;
    for (int r = 0; r < vyx::kBandRows; ++r) f.main.bands[std::size_t(r)] = vyx::bandDefaults()[std::size_t(r)].entry;
    limits.mainDialog = &f.main;
    ASSERT_TRUE(limits.Create(CLimiti::kTemplateId, nullptr));
    CPTTSet ptt(f.ini());
    ptt.setupDialog = &setup;
    ASSERT_TRUE(ptt.Create(CPTTSet::kTemplateId, nullptr));

    const struct { CMyFontDialog* dlg; const char* name; int control; } dialogs[] = {
        {&com, "comset-242", 1020}, {&limits, "limits-153", 1117}, {&ptt, "ptt-243", 1015}};
    for (const auto& d : dialogs) {
        const QImage image = grabFromServer(d.dlg);
        save(image, d.name);
        ASSERT_FALSE(image.isNull()) << d.name;
        EXPECT_GT(inkIn(image, image.rect()), image.width() * image.height() / 100) << d.name;
        QWidget* w = d.dlg->GetDlgItem(d.control);
        EXPECT_GT(inkIn(image, QRect(w->mapTo(d.dlg, QPoint(0, 0)), w->size())), 20) << d.name;
        d.dlg->hide();
    }
}

int main(int argc, char** argv) { return vyxtest::runTestsOnPrivateX(argc, argv); }
