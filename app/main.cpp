#include <QApplication>
#include <QDialog>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dlg;
    dlg.setWindowTitle(QStringLiteral("IC7000VYX"));
    return dlg.exec() == QDialog::Accepted ? 0 : 0;
}
