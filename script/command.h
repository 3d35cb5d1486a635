// The record that carries one scene or registry statement from the script
// thread to the render thread. Its layout is fixed: 44 bytes, category at 0,
// name at 1, index at 24, args at 28.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "core/command_args.h"

// Categories of commands; 0 to 16 are the element classes in script order of
// the dispatcher's tables, 50 to 53 the registry statements.
enum CommandCategory : uint8_t {
    CATEGORY_SCENE = 0,
    CATEGORY_OBJECT = 1,
    CATEGORY_TEXGFX = 2,
    CATEGORY_WATER = 3,
    CATEGORY_PARTICLE = 4,
    CATEGORY_FLARE = 5,
    CATEGORY_LIGHT = 6,
    CATEGORY_SKYBOX = 7,
    CATEGORY_FRAMER = 8,
    CATEGORY_DEFORM = 9,
    CATEGORY_RADIO = 10,
    CATEGORY_BLOOM = 11,
    CATEGORY_BLUR = 12,
    CATEGORY_SHADOW = 13,
    CATEGORY_CSG = 14,
    CATEGORY_FLUIDE = 15,
    CATEGORY_GLOW = 16,
    CATEGORY_LOAD = 50,
    CATEGORY_DELETE = 51,
    CATEGORY_NEW = 52,
    CATEGORY_STATUS = 53,
    CATEGORY_FREE = 99,  // marks a free ring slot
};

// Longest command name that fits; longer names are cut to this length.
constexpr size_t commandNameLength = 22;

struct Command {
    // Written last by the producer and by the consumer: the ring's hand-over flag.
    std::atomic<uint8_t> category{0};
    char name[commandNameLength + 1] = {};  // zero-terminated
    float index = 0;  // slot or first argument on the way in, the result on the way back
    float args[4] = {};

    Command() = default;
    Command(const Command& other) { *this = other; }
    // Copies every field; the category with a relaxed load, so only for
    // records that no other thread is writing.
    Command& operator=(const Command& other);
};

static_assert(std::atomic<uint8_t>::is_always_lock_free && sizeof(std::atomic<uint8_t>) == 1);
static_assert(std::is_standard_layout_v<Command>);
static_assert(sizeof(Command) == 44, "the command record is 44 bytes");
static_assert(offsetof(Command, category) == 0 && offsetof(Command, name) == 1 &&
              offsetof(Command, index) == 24 && offsetof(Command, args) == 28);

// Copies name into the command, cut to commandNameLength characters.
void setCommandName(Command& command, const char* name);
// Fills the command as a script statement does: category, name, index and
// the arguments given (at most four; the rest are 0).
void setCommand(Command& command, uint8_t category, const char* name, float index,
                std::initializer_list<float> args = {});

// The arguments of an element command: args[0..3] (its index is the slot).
inline CommandArgs elementArgs(const Command& c) {
    return {{c.args[0], c.args[1], c.args[2], c.args[3], 0.0f}};
}
// The arguments of a command without a slot (scene, sky box, baker): the
// first arrives in index, the next ones in args[0..3].
inline CommandArgs sceneArgs(const Command& c) {
    return {{c.index, c.args[0], c.args[1], c.args[2], c.args[3]}};
}
