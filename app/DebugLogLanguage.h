#pragma once
// Connects the debug log to the language table, so its translatable lines use the loaded
// language file's formats. Header-only: a target that includes it links vyx_shared.
#include "app/DebugLog.h"
#include "shared/Language.h"

#include <vector>

namespace vyx {

inline DebugLog::Formatter LanguageLogFormatter() {
    return [](const QString& format, const QVariantList& args) {
        std::vector<FormatArg> converted;
        converted.reserve(std::size_t(args.size()));
        for (const QVariant& arg : args) {
            if (arg.typeId() == QMetaType::QString)
                converted.emplace_back(arg.toString());
            else
                converted.emplace_back(arg.toLongLong());
        }
        return theLanguage().formatTextV(format, converted);
    };
}

}  // namespace vyx
