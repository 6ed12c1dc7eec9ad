/*
 * Looks up memory-window texts and shows their message boxes, with the caption taken from the same
 * lookup.
 */
#include "memories/MemoryTexts.h"

#include "platform/MessageBoxService.h"
#include "resources/StringTable.h"
#include "shared/Language.h"

namespace vyx {

QString memoryText(int id, const char* english) {
    if (hasString(id)) return theLanguage().TranslateId(id);
    return theLanguage().Translate(QString::fromLatin1(english));
}

int memoryMessage(const QString& text, int captionId, const char* captionEnglish, unsigned style) {
    // A captionId of 0 gives an empty caption, with no lookup.
    const QString caption = captionId ? memoryText(captionId, captionEnglish) : QString();
    return messageBox(text, caption, style);
}

}  // namespace vyx
