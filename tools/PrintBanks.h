#pragma once
// The memory banks' print job: each bank file printed through a separate, hidden bank editor, so
// the editors the user has open keep what they show, unsaved changes included.
#include <QString>

#include <functional>

namespace vyx {
class MemoryHost;

// Prints banks 1..5 (MemA.Dat .. MemE.Dat of `dataFolder`), each with the bank editor's own print
// dialog over the program's main window (each proposing a file of its own); `bankName` gives the
// caption of a bank (1..5).
void PrintBankFiles(MemoryHost* host, const QString& dataFolder, const std::function<QString(int bank)>& bankName);

}  // namespace vyx
