// Script messages; see script_messages.h.
#include "engine/script_messages.h"

#include <cstdio>
#include <cstring>

#include "core/numbers.h"
#include "dispatch/element_classes.h"
#include "dispatch/registry.h"
#include "engine/scene_commands.h"
#include "script/command.h"

namespace {

// Statement words of categories 0 to 16, in category order.
constexpr const char* elementWords[] = {"scene", "object", "texgfx", "water",  "particle", "flare",
                                        "light", "skybox", "framer", "deform", "radio",    "bloom",
                                        "blur",  "shadow", "csg",    "fluide", "glow"};
// The array is indexed by category, so a category added up to CATEGORY_GLOW without its word stops
// the build here.
static_assert(sizeof elementWords / sizeof elementWords[0] == CATEGORY_GLOW + 1, "one word per category");

// Appends "a, b, ... or z" of the list to out (after `used` bytes).
void appendWords(KeywordList list, char* out, size_t capacity, size_t used) {
    // Once used reaches capacity the loop must end, since capacity - used is unsigned and would
    // wrap to a huge size.
    for (int i = 0; i < list.count && used < capacity; ++i) {
        // Three words come out as "a, b or c", and a single word has no separator.
        const char* separator = i == 0 ? "" : i + 1 == list.count ? " or " : ", ";
        int n = std::snprintf(out + used, capacity - used, "%s%s", separator, list.words[i]);
        if (n < 0) return;
        // n is the length wanted, not the length written, so a word that was cut short pushes used
        // to capacity or beyond and ends the loop.
        used += static_cast<size_t>(n);
    }
}

}  // namespace

const char* statementWord(int category) {
    // The bounds check guards the array index; the categories from "load" on lie outside the array
    // and are named in the switch.
    if (category >= CATEGORY_SCENE && category <= CATEGORY_GLOW) return elementWords[category];
    switch (category) {
        case CATEGORY_LOAD:
            return "load";
        case CATEGORY_DELETE:
            return "delete";
        case CATEGORY_NEW:
            return "new";
        case CATEGORY_STATUS:
            return "status";
        default:
            return nullptr;
    }
}

KeywordList commandKeywords(int category) {
    if (category == CATEGORY_SCENE) return sceneCommandKeywords();
    // A category without an element class falls through to the registry, which holds the class
    // names.
    if (const ElementClass* k = elementClass(category)) return k->keywords();
    return registryClassKeywords(category);
}

bool hasSlot(int category) {
    // The checker's valueCount relies on this to leave out the slot: an "object" statement with
    // four children gives three values.
    return category > CATEGORY_SCENE && category <= CATEGORY_GLOW && category != CATEGORY_SKYBOX &&
           category != CATEGORY_RADIO;
}

void describeRefusedCommand(const Command& c, int32_t line, const char* dataFolder, char* out,
                            size_t capacity, bool withSlot) {
    const int category = c.category.load(std::memory_order_relaxed);
    const char* word = statementWord(category);
    // Without a line number an empty string is written, so out is terminated before anything is
    // appended.
    int n =
        line > 0 ? std::snprintf(out, capacity, "line %d: ", line) : std::snprintf(out, capacity, "%s", "");
    size_t used = n > 0 ? static_cast<size_t>(n) : 0;
    // A prefix that already filled the buffer ends the message here, which keeps room below from
    // wrapping.
    if (used >= capacity) return;
    char* at = out + used;
    const size_t room = capacity - used;
    if (category == CATEGORY_LOAD) {
        char files[512];
        describeLoadFiles(c.name, files, sizeof files);
        std::snprintf(at, room, "load(\"%s\"): no %s in %s", c.name, files, dataFolder);
    } else if (category == CATEGORY_SKYBOX) {
        // A name that is no sky box command is the base name of six images.
        std::snprintf(at, room, "skybox(\"%s\"): no image %s_top in %s, and no command ", c.name, c.name,
                      dataFolder);
        // The words go where the text really ends. The return value of snprintf could lie past the
        // buffer when the message was cut short.
        appendWords(commandKeywords(category), out, capacity, std::strlen(out));
    } else if (category >= CATEGORY_LOAD) {
        // "load" was dealt with above, so this branch serves "delete", "new" and "status", whose
        // names are classes and not commands.
        n = std::snprintf(at, room, "%s %s: no such class; the classes are ", word ? word : "?", c.name);
        if (n > 0) appendWords(commandKeywords(category), out, capacity, std::strlen(out));
    } else {
        // The script checker passes false because it fills in only the category and name of its
        // Command, so c.index would not be the script's slot.
        if (withSlot && hasSlot(category))
            n = std::snprintf(at, room, "%s %d %s: the name holds none of the commands ", word ? word : "?",
                              truncToInt(c.index), c.name);
        else
            n = std::snprintf(at, room, "%s %s: the name holds none of the commands ", word ? word : "?",
                              c.name);
        if (n > 0) appendWords(commandKeywords(category), out, capacity, std::strlen(out));
    }
}
