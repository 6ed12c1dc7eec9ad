#pragma once
// Plug-in files: "<name>.vyx" in the PlugIn folder of the program folder, two text lines, the
// description (the button's tooltip) and the full path of the program the button starts.
// Window-free, so the reader can be driven with arbitrary bytes.
#include "shared/TextCodec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vyx {

struct PlugInFile {
    QString description;
    QString program;
    int lines = 0;  // how many of the two lines the file holds (0, 1 or 2)
    ReadLineBytes read = {};  // the bytes the lines were read with
};

// The two lines of a file's bytes (without their line ends; a missing line reads as empty).
PlugInFile parsePlugInFile(const QByteArray& bytes);
// nullopt when the file cannot be opened.
std::optional<PlugInFile> readPlugInFile(const QString& path);

// A name the manager may use as a file name: not empty, no '/', '\', "..", ':' or control
// character, not starting with '.'.
bool isValidPlugInName(const QString& name);

// The plug-in folder of a program folder ("<folder>/PlugIn/", existing folder in any case).
QString plugInFolder(const QString& dataFolder);
// The plug-in files of the folder ("*.vyx" in any case), by name.
QStringList listPlugInFiles(const QString& folder);
// The name of a plug-in file: its file name without folder and extension.
QString plugInName(const QString& fileName);

// Writes "<folder>/<name>.vyx" (temporary file and rename), each field on one line (encodeLine),
// a line that `file.read` holds as read in the bytes it was read with; false with the reason.
bool writePlugInFile(const QString& folder, const QString& name, const PlugInFile& file, QString* error);

}  // namespace vyx
