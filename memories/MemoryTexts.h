#pragma once
// Texts of the memory windows: a string-table id translated through the language table, with
// the English text as the fallback where the id belongs to a table of another area.
#include <QString>

namespace vyx {

QString memoryText(int id, const char* english);

// Message boxes of the memory windows (through the program's message-box service).
int memoryMessage(const QString& text, int captionId, const char* captionEnglish, unsigned style);

}  // namespace vyx
