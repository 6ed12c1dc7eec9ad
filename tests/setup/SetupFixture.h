#pragma once
// What the setup tests share: a temporary program folder (a copy of the built one, with
// Drivers/VyxDummy.dll) with an empty settings file and a clean profile, a main window that
// records what the dialogs ask of it, and message boxes answered and recorded.
#include "tests/integration/FakeMainDialog.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <functional>
#include <ostream>

// Texts print as texts in failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace vyxtest {

struct SetupFolder {
    TempProgramFolder folder;
    FakeMainDialog main{folder.path()};
    MessageBoxRecorder boxes{6 /* IDYES */};

    SetupFolder() {
        QFile::remove(folder.file("IC7000VYX.ini"));
        QSettings("OSTREL", "IC7000VYX").clear();
    }
    CIni& ini() { return main.ini(); }
    QByteArray iniBytes() const { return folder.read("IC7000VYX.ini"); }
    // The keys of a section in file order.
    QStringList keysOf(const QString& section) {
        QStringList keys;
        ini().GetKeyList(section, keys);
        return keys;
    }
    QStringList boxTexts() const {
        QStringList t;
        for (const auto& b : boxes.boxes) t << b.text;
        return t;
    }
};

// Runs `act` on the modal dialog of type T once it is up (bounded wait); false when none came.
template <class T>
void onModal(std::function<void(T*)> act, bool* seen) {
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act, seen] {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            if (seen) *seen = true;
            act(d);
        } else if (clock->elapsed() > 10000) {
            timer->stop();
            if (auto* w = QApplication::activeModalWidget()) w->close();
        }
        if (!timer->isActive()) {
            timer->deleteLater();
            delete clock;
        }
    });
    timer->start(10);
}

}  // namespace vyxtest
