#pragma once
// The string table: string id -> English text. Every user message and most control texts are
// looked up here by id and then translated through the language table.
//
// The entries live in resources/strings/<area>.cpp, one file per source folder, each defining
// one `const StringEntry kStrings<Area>[]` array that StringTable.cpp lists. An id must be unique
// over all files (a test checks that).
#include "resources/StringEntry.h"

#include <QString>
#include <cstddef>

namespace vyx {

struct StringBlock {
    const StringEntry* entries;
    std::size_t count;
    const char* area;
};

// The English text of a string id; empty when the id is unknown.
QString loadString(int id);
bool hasString(int id);

// Every block, for the uniqueness check and for writing a language file template.
const StringBlock* stringBlocks(std::size_t* count);

}  // namespace vyx

