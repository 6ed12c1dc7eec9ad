#include "tools/PrintBanks.h"

#include "memories/DlgMem.h"
#include "platform/ProgramFolder.h"

#include <QDir>

namespace vyx {

void PrintBankFiles(MemoryHost* host, const QString& dataFolder, const std::function<QString(int)>& bankName) {
    for (int bank = 1; bank <= 5; ++bank) {
        const QString letter(QChar(QLatin1Char(char('A' + bank - 1))));
        CDlgMem editor(host);
        editor.bankLetter = letter;
        editor.bankFilePath =
            resolveFile(QDir::cleanPath(dataFolder), QStringLiteral("Mem") + letter + QStringLiteral(".Dat"));
        // Never shown: a hidden editor neither saves its bank nor its position.
        if (!editor.CreateEditor(nullptr)) continue;
        editor.LoadBank();
        editor.SetBankCaption(bankName ? bankName(bank) : QString());
        // The editor is never shown: the dialog opens over the program's window, where the user
        // asked for the print.
        editor.PrintBank(CMyFontDialog::MainWindow());
    }
}

}  // namespace vyx
