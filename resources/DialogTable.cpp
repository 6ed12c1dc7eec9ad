/*
 * Gathers the dialog templates of every area into one list, built once on first use, and lets
 * callers find one by id or walk them all. Each area's pointer array and its count come from that
 * area's own file; all() copies the pointers into a function-local static vector, and both lookups
 * read only that vector, which is never changed after it is built.
 */
#include "resources/DialogTable.h"

#include <vector>

namespace vyx {
// Each area gives an array of template pointers and, in the matching count, how many entries that
// array holds.
extern const DialogTemplate* const kDialogsApp[];
extern const std::size_t kDialogsAppCount;
extern const DialogTemplate* const kDialogsMainwindow[];
extern const std::size_t kDialogsMainwindowCount;
extern const DialogTemplate* const kDialogsControls[];
extern const std::size_t kDialogsControlsCount;
extern const DialogTemplate* const kDialogsMemories[];
extern const std::size_t kDialogsMemoriesCount;
extern const DialogTemplate* const kDialogsMemcompanions[];
extern const std::size_t kDialogsMemcompanionsCount;
extern const DialogTemplate* const kDialogsScanner[];
extern const std::size_t kDialogsScannerCount;
extern const DialogTemplate* const kDialogsSkeds[];
extern const std::size_t kDialogsSkedsCount;
extern const DialogTemplate* const kDialogsAudio[];
extern const std::size_t kDialogsAudioCount;
extern const DialogTemplate* const kDialogsSetup[];
extern const std::size_t kDialogsSetupCount;
extern const DialogTemplate* const kDialogsTools[];
extern const std::size_t kDialogsToolsCount;
extern const DialogTemplate* const kDialogsIntegration[];
extern const std::size_t kDialogsIntegrationCount;
extern const DialogTemplate* const kDialogsLink[];
extern const std::size_t kDialogsLinkCount;
extern const DialogTemplate* const kDialogsCiv[];
extern const std::size_t kDialogsCivCount;
extern const DialogTemplate* const kDialogsAppdialogs[];
extern const std::size_t kDialogsAppdialogsCount;
extern const DialogTemplate* const kDialogsNetdriver[];
extern const std::size_t kDialogsNetdriverCount;

namespace {
const std::vector<const DialogTemplate*>& all() {
    // The lambda runs on the first call only; C++ initializes a static local once, even when
    // threads make the first call together.
    static const std::vector<const DialogTemplate*> v = [] {
        std::vector<const DialogTemplate*> r;
        auto add = [&r](const DialogTemplate* t) {
            // Null entries are dropped here, so the lookups below can dereference every stored
            // pointer without a check.
            if (t) r.push_back(t);
        };
        // The order matters: lookups scan from the front, so if two areas share an id, the area
        // added earlier wins.
        for (std::size_t i = 0; i < kDialogsAppCount; ++i) add(kDialogsApp[i]);
        for (std::size_t i = 0; i < kDialogsMainwindowCount; ++i) add(kDialogsMainwindow[i]);
        for (std::size_t i = 0; i < kDialogsControlsCount; ++i) add(kDialogsControls[i]);
        for (std::size_t i = 0; i < kDialogsMemoriesCount; ++i) add(kDialogsMemories[i]);
        for (std::size_t i = 0; i < kDialogsMemcompanionsCount; ++i) add(kDialogsMemcompanions[i]);
        for (std::size_t i = 0; i < kDialogsScannerCount; ++i) add(kDialogsScanner[i]);
        for (std::size_t i = 0; i < kDialogsSkedsCount; ++i) add(kDialogsSkeds[i]);
        for (std::size_t i = 0; i < kDialogsAudioCount; ++i) add(kDialogsAudio[i]);
        for (std::size_t i = 0; i < kDialogsSetupCount; ++i) add(kDialogsSetup[i]);
        for (std::size_t i = 0; i < kDialogsToolsCount; ++i) add(kDialogsTools[i]);
        for (std::size_t i = 0; i < kDialogsIntegrationCount; ++i) add(kDialogsIntegration[i]);
        for (std::size_t i = 0; i < kDialogsLinkCount; ++i) add(kDialogsLink[i]);
        for (std::size_t i = 0; i < kDialogsCivCount; ++i) add(kDialogsCiv[i]);
        for (std::size_t i = 0; i < kDialogsAppdialogsCount; ++i) add(kDialogsAppdialogs[i]);
        for (std::size_t i = 0; i < kDialogsNetdriverCount; ++i) add(kDialogsNetdriver[i]);
        return r;
    }();
    return v;
}
}  // namespace

const DialogTemplate* findDialogTemplate(int id) {
    // A linear scan over all templates on each call; an id that matches none gives nullptr.
    for (const DialogTemplate* t : all())
        if (t->id == id) return t;
    return nullptr;
}

// `count` must not be null; it gets the number of non-null templates, and the returned storage
// lives as long as the program.
const DialogTemplate* const* dialogTemplates(std::size_t* count) {
    *count = all().size();
    return all().data();
}

}  // namespace vyx
