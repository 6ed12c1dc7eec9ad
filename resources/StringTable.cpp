/*
 * Merges the per-area string arrays into one id-to-text hash and answers lookups from it. table()
 * walks kBlocks in order, once, on first use. loadString and hasString both read that hash, and
 * stringBlocks returns the raw blocks. The hash keeps the first text met for an id and never
 * stores id 0. Texts stay pointers into the arrays until loadString converts one.
 */
#include "resources/StringTable.h"

#include <QHash>

namespace vyx {
// Each array and count is defined in its area's file. A namespace-scope const has internal linkage
// unless it is declared extern, so these declarations link only if the defining files give the
// objects external linkage.
extern const StringEntry kStringsApp[];
extern const std::size_t kStringsAppCount;
extern const StringEntry kStringsMainwindow[];
extern const std::size_t kStringsMainwindowCount;
extern const StringEntry kStringsControls[];
extern const std::size_t kStringsControlsCount;
extern const StringEntry kStringsMemories[];
extern const std::size_t kStringsMemoriesCount;
extern const StringEntry kStringsMemcompanions[];
extern const std::size_t kStringsMemcompanionsCount;
extern const StringEntry kStringsScanner[];
extern const std::size_t kStringsScannerCount;
extern const StringEntry kStringsSkeds[];
extern const std::size_t kStringsSkedsCount;
extern const StringEntry kStringsAudio[];
extern const std::size_t kStringsAudioCount;
extern const StringEntry kStringsSetup[];
extern const std::size_t kStringsSetupCount;
extern const StringEntry kStringsTools[];
extern const std::size_t kStringsToolsCount;
extern const StringEntry kStringsIntegration[];
extern const std::size_t kStringsIntegrationCount;
extern const StringEntry kStringsNetdriver[];
extern const std::size_t kStringsNetdriverCount;
extern const StringEntry kStringsLink[];
extern const std::size_t kStringsLinkCount;
extern const StringEntry kStringsCiv[];
extern const std::size_t kStringsCivCount;
extern const StringEntry kStringsAppdialogs[];
extern const std::size_t kStringsAppdialogsCount;
extern const StringEntry kStringsShared[];
extern const std::size_t kStringsSharedCount;

namespace {
const StringBlock kBlocks[] = {
    {kStringsApp, kStringsAppCount, "app"},
    {kStringsMainwindow, kStringsMainwindowCount, "mainwindow"},
    {kStringsControls, kStringsControlsCount, "controls"},
    {kStringsMemories, kStringsMemoriesCount, "memories"},
    {kStringsMemcompanions, kStringsMemcompanionsCount, "memcompanions"},
    {kStringsScanner, kStringsScannerCount, "scanner"},
    {kStringsSkeds, kStringsSkedsCount, "skeds"},
    {kStringsAudio, kStringsAudioCount, "audio"},
    {kStringsSetup, kStringsSetupCount, "setup"},
    {kStringsTools, kStringsToolsCount, "tools"},
    {kStringsIntegration, kStringsIntegrationCount, "integration"},
    {kStringsNetdriver, kStringsNetdriverCount, "netdriver"},
    {kStringsLink, kStringsLinkCount, "link"},
    {kStringsCiv, kStringsCivCount, "civ"},
    {kStringsAppdialogs, kStringsAppdialogsCount, "appdialogs"},
    {kStringsShared, kStringsSharedCount, "shared"}
};

// The lambda builds the function-local static on the first call only, and C++11 makes that start
// thread-safe. Example: if "app" and "shared" both held id 500, the "app" text wins, because its
// block comes first and the contains() test skips the later entry.
const QHash<int, const char*>& table() {
    static const QHash<int, const char*> t = [] {
        QHash<int, const char*> h;
        for (const StringBlock& b : kBlocks)
            for (std::size_t i = 0; i < b.count; ++i)
                if (b.entries[i].id != 0 && !h.contains(b.entries[i].id)) h.insert(b.entries[i].id, b.entries[i].text);
        return h;
    }();
    return t;
}
}  // namespace

QString loadString(int id) {
    // An unknown id gives nullptr and so an empty QString. Latin-1 decoding matches how
    // StringEntry texts are stored.
    const char* t = table().value(id, nullptr);
    return t ? QString::fromLatin1(t) : QString();
}

bool hasString(int id) { return table().contains(id); }

// count must point to writable storage and receives 16. The returned array lives for the whole
// program.
const StringBlock* stringBlocks(std::size_t* count) {
    *count = sizeof(kBlocks) / sizeof(kBlocks[0]);
    return kBlocks;
}

}  // namespace vyx
