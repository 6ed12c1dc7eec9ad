#pragma once
// What the utility page needs of the main window besides the companions' MainDialogHost: saving
// and shutting down, the setup dialog, the helper program, the floating windows, the memory
// bank editors and the lists it prints. The main window implements it; tests give their own.
// Everything is called on the UI thread.
#include <QString>
#include <QStringList>

namespace vyx {

enum class FloatingWindow { QuickSet, AudioRecorder, Ptt };

class UtilityHost {
public:
    virtual ~UtilityHost() = default;

    // Writes every data file and setting the running program holds.
    virtual void SaveSettings() = 0;
    // Ends the program the way Exit does.
    virtual void ShutDown() = 0;
    // Runs the setup dialog (the main window takes itself off line for it).
    virtual void RunSetup() = 0;
    // Starts the helper program without waiting; `update`: the update check.
    virtual void RunHelperProgram(bool update) = 0;
    // Shows the window beside the main window, or hides it, after its Setup flag changed.
    virtual void PlaceFloatingWindow(FloatingWindow window, bool show) = 0;
    // Hides the memory bank editors of banks 1..5.
    virtual void HideMemoryBanks() = 0;
    // The split page's preset lines and the skeds page's lines, in list order.
    virtual QStringList splitPresetLines() const = 0;
    virtual QStringList skedLines() const = 0;
    // Prints the five memory banks, each through its own print dialog.
    virtual void PrintMemoryBanks() = 0;
    // The main window's caption (title of the print-outs and of the folder chooser).
    virtual QString mainCaption() const = 0;
};

}  // namespace vyx
