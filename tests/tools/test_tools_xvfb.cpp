// The utility page, the plug-in page, the About page, the start-up programs editor and the
// plug-in manager drawn on a real X server: a private Xvfb, the xcb platform, and each window's
// picture grabbed back from the server.
#include "integration/PlugIn.h"
#include "integration/PlugInGest.h"
#include "tests/integration/FakeMainDialog.h"
#include "tools/AboutBox.h"
#include "tools/Startup.h"
#include "tools/Utility.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/XServer.h"

#include <gtest/gtest.h>


namespace {

// Short wrappers around the support helpers keep the test bodies brief.
QImage grabFromServer(QWidget* w) { return vyxtest::grabWindowFromServer(w); }
int inkIn(const QImage& image, const QRect& rect) { return vyxtest::inkCount(image, rect); }
void save(const QImage& image, const char* name) { vyxtest::saveScreenshot(image, QString::fromLatin1(name)); }

}  // namespace

namespace {

// Gives w's area in top's coordinates, so ink can be counted inside a single control within the
// picture grabbed from top.
QRect rectOf(QWidget* top, QWidget* w) { return QRect(w->mapTo(top, QPoint(0, 0)), w->size()); }

// Creates any missing folders first; if the file cannot be opened, nothing is written and no error
// is reported.
void writeText(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

}  // namespace

TEST(ToolsOnX, PagesDrawTheirControls) {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main(dir.path());
    writeText(dir.filePath("bin/logger"), "#!/bin/sh\n");
    // A .vyx file holding a description line and the script's path gives the plug-in page an entry
    // to list.
    writeText(dir.filePath("PlugIn/Logger.vyx"), "Writes the log\r\n" + dir.filePath("bin/logger").toLatin1() + "\r\n");
    // A stored running time gives the About page's running-time label some text to draw.
    main.ini().WriteInt("CurrentSet", "Vita", 1505);

    QWidget utilityHost, pluginHost, aboutHost;
    CUtility utility;
    utility.mainDialog = &main;
    ASSERT_TRUE(utility.Create(CUtility::kTemplateId, &utilityHost));
    CPlugIn plugins;
    plugins.mainDialog = &main;
    ASSERT_TRUE(plugins.Create(CPlugIn::kTemplateId, &pluginHost));
    CAboutBox about;
    about.mainDialog = &main;
    about.versionText = "1.25.0";
    about.mailAddress = "op@example.org";
    about.webAddress = "https://example.org/vyx";
    about.forumAddress = "https://example.org/forum";
    ASSERT_TRUE(about.Create(CAboutBox::kTemplateId, &aboutHost));

    // Each page is listed with its host widget, its picture's name and the ids of the controls
    // that must show ink.
    const struct { QWidget* host; CMyFontDialog* page; const char* name; QList<int> controls; } pages[] = {
        {&utilityHost, &utility, "utility-152", {1113, 1027, 1114, 1050, 1124, 1210, 1115}},
        {&pluginHost, &plugins, "plugins-274", {1113, 1104}},
        {&aboutHost, &about, "about-150", {1096, 1098, 1099, 1101}},
    };
    for (const auto& p : pages) {
        p.page->show();
        // The host is grown to at least the page's preferred size, so no listed control falls
        // outside the grabbed picture.
        p.host->resize(p.page->sizeHint().expandedTo(p.page->size()));
        const QImage image = grabFromServer(p.host);
        save(image, p.name);
        ASSERT_FALSE(image.isNull()) << p.name;
        // More than 1% of the pixels must carry ink; for a 400 by 300 picture that means more than
        // 1200.
        EXPECT_GT(inkIn(image, image.rect()), image.width() * image.height() / 100) << p.name;
        for (int id : p.controls) {
            QWidget* w = p.page->GetDlgItem(id);
            ASSERT_NE(w, nullptr) << p.name << " " << id;
            // Each listed control needs more than 20 inked pixels inside its own area.
            EXPECT_GT(inkIn(image, rectOf(p.host, w)), 20) << p.name << " " << id;
        }
        // The host is hidden before the next page is shown.
        p.host->hide();
    }
}

TEST(ToolsOnX, DialogsDraw) {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main(dir.path());
    // One quoted name, program and arguments line gives the editor a single row.
    writeText(dir.filePath("Startup.dat"), "\"Logger\"=\"/opt/log/logger\"=\"-v\"\r\n");
    writeText(dir.filePath("PlugIn/Logger.vyx"), "Writes the log\r\n/opt/log/logger\r\n");
    CStartup startup;
    startup.mainDialog = &main;
    // With no parent, each dialog is its own top window and is grabbed directly.
    ASSERT_TRUE(startup.Create(CStartup::kTemplateId, nullptr));
    CPlugInGest manager;
    manager.mainDialog = &main;
    ASSERT_TRUE(manager.Create(CPlugInGest::kTemplateId, nullptr));
    const struct { CMyFontDialog* dlg; const char* name; QList<int> controls; } dialogs[] = {
        {&startup, "startup-272", {1218, 1219, 1223, 1114, 1}},
        {&manager, "plugin-manager-278", {1232, 1111, 1234, 1233, 1}},
    };
    for (const auto& d : dialogs) {
        const QImage image = grabFromServer(d.dlg);
        save(image, d.name);
        ASSERT_FALSE(image.isNull()) << d.name;
        EXPECT_GT(inkIn(image, image.rect()), image.width() * image.height() / 100) << d.name;
        // Areas are measured against the dialog itself, because it is the window that was grabbed.
        for (int id : d.controls) EXPECT_GT(inkIn(image, rectOf(d.dlg, d.dlg->GetDlgItem(id))), 20) << d.name << " " << id;
        d.dlg->hide();
    }
}

int main(int argc, char** argv) { return vyxtest::runTestsOnPrivateX(argc, argv); }
