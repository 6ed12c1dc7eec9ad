#pragma once
// One entry of the string table, without the rest of the table's interface: the files of
// resources/strings/ hold nothing but arrays of these, and compile without the toolkit's headers.
#include <cstddef>

namespace vyx {

struct StringEntry {
    int id;
    const char* text;  // Latin-1 English text with C escapes already applied
};

}  // namespace vyx
