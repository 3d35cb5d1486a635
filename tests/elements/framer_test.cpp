// Key-frame animators on a fake clock: commands arrive through the engine's
// command entry, each step is one animation pass at a clock one interval
// later, and the pose shows on the camera or on an object.
#include "elements/framer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "core/engine.h"
#include "dispatch/registry.h"
#include "engine/command_entry.h"
#include "engine/frame.h"
#include "models/object.h"
#include "script/command.h"
#include "tests/support/handled_command.h"

namespace {

// A position and rotation as read back from the camera or object after a pass, so the engine's
// sign changes are already in it.
struct Pose {
    float position[3];
    float rotation[3];
};

// What one case does: commands to framer 0, then `steps` animation passes.
struct Step {
    const char* name;
    float a = 0, b = 0, c = 0, d = 0;
};

// The poses delivered to the target, in engine space, one per step that
// delivered one.
struct Played {
    // Can be shorter than steps, since a pass that delivers nothing adds no entry; the cases count
    // entries to find where a path ended.
    std::vector<Pose> poses;
    int steps = 0;
};

// Drives framers through script commands and a hand-set clock. Animation passes happen just where
// a test calls play, so a path's frame can be predicted from the number of passes.
class Framer : public ::testing::Test {
protected:
    void SetUp() override {
        e = std::make_unique<Engine>();
        e->clock = 1000;
    }
    void TearDown() override { removeAllElements(*e); }

    // The index is a float, as script parameters are, which lets tests pass slots such as NaN or
    // 1e10.
    int32_t run(uint8_t category, const char* name, float index, float a = 0, float b = 0, float c = 0,
                float d = 0) {
        return runHandled(*e, category, name, index, {a, b, c, d});
    }
    // An active object in `slot`, without a mesh.
    cObject& addObject(int slot) {
        auto* o = new cObject;
        o->engine = e.get();
        o->active = true;
        // The engine's table holds the object from here on; the fixture keeps no pointer of its
        // own.
        e->objects[slot] = o;
        // The count must reach past the highest used slot.
        if (slot >= e->objectCount) e->objectCount = slot + 1;
        return *o;
    }
    // Plays `steps` passes, one interval (10 ms) apart, reading the pose of
    // the camera (target < 0) or of object 0.
    Played play(int steps, int32_t target) {
        Played p;
        for (int s = 0; s < steps; ++s) {
            e->clock += 10;
            // Both flags are cleared before the pass, so a flag found set afterwards was raised by
            // this pass and marks a delivered pose.
            e->viewChanged = false;
            // The slot may be empty, as when a test deletes the target mid-path.
            if (cObject* o = e->objects[0]) o->update = false;
            runAnimationPass(*e);
            ++p.steps;
            Pose pose{};
            // The camera has no slot, so viewChanged stands in for an object's update flag.
            if (target < 0 && e->viewChanged) {
                for (int a = 0; a < 3; ++a) pose.position[a] = e->cameraPos[a];
                for (int a = 0; a < 3; ++a) pose.rotation[a] = e->cameraRot[a];
                p.poses.push_back(pose);
            } else if (target >= 0 && e->objects[0] && e->objects[0]->update) {
                for (int a = 0; a < 3; ++a) pose.position[a] = e->objects[0]->position[a];
                for (int a = 0; a < 3; ++a) pose.rotation[a] = e->objects[0]->rotation[a];
                p.poses.push_back(pose);
            }
        }
        return p;
    }
    std::unique_ptr<Engine> e;
};

// The float comparison takes 0 and -0 as equal, so a zero whose sign was flipped for the engine
// still matches.
void expectVec(const float* got, float x, float y, float z, const char* what) {
    EXPECT_FLOAT_EQ(got[0], x) << what;
    EXPECT_FLOAT_EQ(got[1], y) << what;
    EXPECT_FLOAT_EQ(got[2], z) << what;
}

// Catches the NaN or infinity that dividing by a segment length of zero would leave in a pose.
bool finite(const Pose& p) {
    for (int a = 0; a < 3; ++a)
        if (!std::isfinite(p.position[a]) || !std::isfinite(p.rotation[a])) return false;
    return true;
}

// Each row runs its commands on framer 0, plays its passes, then checks the framer and the poses.
// With the last key on frame N, the closing key goes on N + 1 and a path played once delivers N +
// 1 poses, for frames 0 to N.
TEST_F(Framer, KeysPreparationAndPlaying) {
    using Check = std::function<void(const cFramer&, const Played&, const Engine&)>;
    struct Case {
        const char* what;
        int32_t target;  // framer's target: object 0, or negative for the camera
        std::vector<Step> commands;
        int steps;
        Check check;
    } cases[] = {
        {"the first key lands on frame 0 whatever its step",
         0,
         {{"addkey", 50}, {"addkey", 50}},
         0,
         [](const cFramer& f, const Played&, const Engine&) {
             // A key's step counts from the key before it, so the second 50 lands on 0 + 50.
             ASSERT_EQ(f.keyCount, 2);
             EXPECT_EQ(f.keys[0].frame, 0);
             EXPECT_EQ(f.keys[1].frame, 50);
             EXPECT_EQ(f.totalFrames, 50);
         }},
        {"totalkeys 4 x 25, then start appends the closing key one frame later",
         0,
         {{"totalkeys", 4, 25}, {"position", 3, 1, 2, 3}, {"rotation", 3, 4, 5, 6}, {"start"}},
         0,
         [](const cFramer& f, const Played&, const Engine&) {
             // Four keys 25 apart stand on 0, 25, 50 and 75, and the closing key on 76.
             ASSERT_EQ(f.keyCount, 5);
             const int expected[] = {0, 25, 50, 75, 76};
             for (int k = 0; k < 5; ++k) EXPECT_EQ(f.keys[k].frame, expected[k]) << k;
             EXPECT_EQ(f.totalFrames, 76);
             expectVec(f.keys[4].position, 1, 2, 3, "closing key copies the last position");
             expectVec(f.keys[4].rotation, 4, 5, 6, "and rotation");
             EXPECT_TRUE(f.active && f.prepared);
         }},
        {"two keys play 101 frames and stop on the last key, object signs",
         0,
         {{"addkey", 0},
          {"addkey", 100},
          {"position", 1, 10, 20, 30},
          {"rotation", 1, 40, 50, 60},
          {"start"}},
         105,
         [](const cFramer& f, const Played& p, const Engine& e) {
             // The passes after frame 100 deliver nothing, so 105 passes leave 101 poses.
             ASSERT_EQ(p.poses.size(), 101u);
             EXPECT_FALSE(f.active) << "stopped at the closing key";
             expectVec(p.poses[0].position, 0, 0, 0, "first frame at key 0");
             const Pose& last = p.poses.back();
             expectVec(last.position, 10, 20, -30, "object position (x, y, -z)");
             expectVec(last.rotation, 40, 50, -60, "object rotation (rx, ry, -rz)");
             // Element 14 is the z translation of the matrix, so it carries the negated z as well.
             EXPECT_FLOAT_EQ(e.objects[0]->modelMatrix[14], -30) << "matrix recomputed";
         }},
        {"s = 1 gives a key's values exactly, mid-path",
         0,
         {{"totalkeys", 3, 10}, {"position", 1, 0.3f, -7.1f, 1e-3f}, {"position", 2, 5, 5, 5}, {"start"}},
         11,
         [](const cFramer&, const Played& p, const Engine&) {
             // Eleven passes play frames 0 to 10, and frame 10 falls on key 1, where blending must
             // leave no rounding error behind.
             ASSERT_EQ(p.poses.size(), 11u);
             expectVec(p.poses[10].position, 0.3f, -7.1f, -1e-3f, "frame 10 is key 1");
         }},
        {"camera signs",
         -1,
         {{"addkey", 0}, {"addkey", 2}, {"position", 1, 1, 2, 3}, {"rotation", 1, 10, 20, 30}, {"start"}},
         3,
         [](const cFramer&, const Played& p, const Engine&) {
             ASSERT_EQ(p.poses.size(), 3u);
             expectVec(p.poses[2].position, -1, -2, 3, "camera position (-x, -y, z)");
             expectVec(p.poses[2].rotation, -10, 20, 30, "camera rotation (-rx, ry, rz)");
         }},
        {"freeangle leaves the camera's rotation alone",
         -1,
         {{"addkey", 0},
          {"addkey", 2},
          {"position", 1, 1, 2, 3},
          {"rotation", 1, 10, 20, 30},
          {"freeangle", 1},
          {"start"}},
         3,
         [](const cFramer&, const Played& p, const Engine&) {
             // The rotation still has the values the loop below sets before the framer is made.
             ASSERT_EQ(p.poses.size(), 3u);
             expectVec(p.poses[2].position, -1, -2, 3, "moved");
             expectVec(p.poses[2].rotation, -7, 8, 9, "not turned");
         }},
        {"one key and start stay idle",
         0,
         {{"addkey", 0}, {"start"}},
         3,
         [](const cFramer& f, const Played& p, const Engine&) {
             // A path needs two keys; with one, start neither switches it on nor appends a closing
             // key.
             EXPECT_FALSE(f.active);
             EXPECT_FALSE(f.prepared);
             EXPECT_EQ(f.keyCount, 1);
             EXPECT_TRUE(p.poses.empty());
         }},
        {"one key, switched on with loop: no pose, nothing appended",
         0,
         {{"addkey", 0}, {"loop", 1}, {"active", 1}},
         3,
         [](const cFramer& f, const Played& p, const Engine&) {
             // Here active switches the framer on without start, so the step itself has to cope
             // with the single key.
             EXPECT_TRUE(p.poses.empty());
             EXPECT_EQ(f.keyCount, 1);
         }},
        {"active 1 on a path never started prepares it at its first step",
         0,
         {{"addkey", 0}, {"addkey", 4}, {"position", 1, 8, 0, 0}, {"active", 1}},
         6,
         [](const cFramer& f, const Played& p, const Engine&) {
             // No start was given, so the first pass has to append the closing key on frame 5;
             // frames 0 to 4 then give five poses in six passes.
             EXPECT_TRUE(f.prepared);
             ASSERT_EQ(p.poses.size(), 5u);
             EXPECT_FLOAT_EQ(p.poses[4].position[0], 8);
         }},
        {"loop restarts at key 0 in the step after the closing key",
         0,
         {{"addkey", 0},
          {"addkey", 2},
          {"position", 0, 1, 0, 0},
          {"position", 1, 5, 0, 0},
          {"loop", 1},
          {"start"}},
         4,
         [](const cFramer& f, const Played& p, const Engine&) {
             // Keys on 0 and 2 put the closing key on 3. The fourth pass meets it and delivers
             // frame 0 at once, so looping costs no empty pass.
             ASSERT_EQ(p.poses.size(), 4u) << "frames 0, 1, 2, then 0 again";
             EXPECT_FLOAT_EQ(p.poses[2].position[0], 5);
             EXPECT_FLOAT_EQ(p.poses[3].position[0], 1);
             EXPECT_TRUE(f.active);
             // The frame field names the next frame to play: frame 0 has just been delivered
             // again.
             EXPECT_EQ(f.frame, 1);
             EXPECT_EQ(f.keyCount, 3) << "the closing key is appended once";
         }},
        {"a zero-length segment counts as reached",
         0,
         {{"totalkeys", 3, 10}, {"position", 1, 4, 0, 0}, {"frames", 1, 0}, {"start"}},
         30,
         [](const cFramer& f, const Played& p, const Engine&) {
             // Moving key 1 onto frame 0 leaves the path's length alone: the last key is still on
             // 20, giving frames 0 to 20.
             ASSERT_EQ(p.poses.size(), 21u);
             for (const Pose& q : p.poses) EXPECT_TRUE(finite(q));
             EXPECT_FLOAT_EQ(p.poses[0].position[0], 4) << "frame 0 lies at key 1";
             EXPECT_FALSE(f.active);
         }},
        {"a backward segment counts as reached; the search ends at the last key",
         0,
         {{"totalkeys", 4, 10},
          {"position", 1, 6, 6, 6},
          {"position", 3, 0, 2, 0},
          {"frames", 0, 20},
          {"frames", 3, -40},
          {"start"},
          {"frames", 4, 2}},
         40,
         [](const cFramer& f, const Played& p, const Engine&) {
             // The keys end up on 20, 10, 20, -40 and 2, yet the length stays as start set it, so
             // frames 0 to 30 are delivered. The last frames command must follow start, because
             // key 4 is the closing key and does not exist earlier.
             ASSERT_EQ(p.poses.size(), 31u);
             for (const Pose& q : p.poses) EXPECT_TRUE(finite(q));
             expectVec(p.poses[0].position, 6, 6, -6, "key 0 lies after key 1: key 1 is reached");
             expectVec(p.poses.back().position, 0, 2, 0, "past every key: the last key");
             EXPECT_FALSE(f.active);
         }},
        {"a key moved beyond the path's end is never reached",
         0,
         {{"addkey", 0}, {"addkey", 10}, {"position", 1, 9, 0, 0}, {"frames", 1, 500}, {"start"}},
         20,
         [](const cFramer& f, const Played& p, const Engine&) {
             // Key 1 now stands on 500 while the path still ends after frame 10, so the object
             // covers part of the way and stops short of 9.
             ASSERT_EQ(p.poses.size(), 11u);
             EXPECT_LT(p.poses.back().position[0], 9.0f);
             EXPECT_FALSE(f.active);
         }},
        {"totalkeys beyond int16 keeps room for the closing key",
         0,
         {{"totalkeys", 40000, 1}, {"start"}, {"addkey", 1}},
         0,
         [](const cFramer& f, const Played&, const Engine&) {
             // The 40000 keys are cut to 32766, on frames 0 to 32765, which leaves one place for
             // the closing key. The addkey after start finds the list full and changes nothing.
             EXPECT_EQ(f.keyCount, 32767);
             EXPECT_EQ(f.keys[32765].frame, 32765);
             EXPECT_EQ(f.keys[32766].frame, 32766) << "the closing key";
             EXPECT_EQ(f.totalFrames, 32766);
         }},
        {"totalkeys appends only the keys whose frame fits",
         0,
         {{"totalkeys", 1000, 100}, {"addkey", 1000}, {"addkey", 66}, {"addkey", -70000}},
         0,
         [](const cFramer& f, const Played&, const Engine&) {
             // Frames 0 to 32700 in steps of 100 make 328 keys. A further 1000 does not fit, 66
             // lands on 32766 as key 329, and -70000 is refused.
             EXPECT_EQ(f.keyCount, 329);
             EXPECT_EQ(f.totalFrames, 32766);
         }},
        {"an empty object slot as target is skipped, the path goes on",
         0,
         {{"addkey", 0}, {"addkey", 3}, {"start"}, {"object", 7}},
         4,
         [](const cFramer& f, const Played& p, const Engine&) {
             // The object command changes the target after start, and the frame count still
             // advances once per pass.
             EXPECT_EQ(f.target, 7);
             EXPECT_TRUE(p.poses.empty());
             EXPECT_EQ(f.frame, 4);
         }},
        {"a target beyond the object table is skipped",
         5000,
         {{"addkey", 0}, {"addkey", 3}, {"start"}},
         4,
         [](const cFramer& f, const Played& p, const Engine&) {
             // Creation accepts the number 5000; it has to be held against the table when a pose
             // is delivered.
             EXPECT_TRUE(p.poses.empty());
             EXPECT_EQ(f.frame, 4);
         }},
    };
    // The rows share one engine, so each must end with removeAllElements for the next framer to be
    // slot 0 again. A failed ASSERT inside a check leaves just that lambda, and the cleanup still
    // runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        addObject(0);
        // Set again for each row, as a camera path overwrites it. The values differ from those the
        // camera paths deliver, so an unwanted turn shows.
        e->cameraRot[0] = -7;  // a camera turned before the path starts
        e->cameraRot[1] = 8;
        e->cameraRot[2] = 9;
        ASSERT_EQ(run(CATEGORY_NEW, "cFramer", static_cast<float>(c.target)), 0);
        for (const Step& s : c.commands) run(CATEGORY_FRAMER, s.name, 0, s.a, s.b, s.c, s.d);
        const Played p = play(c.steps, c.target);
        c.check(*e->framers[0], p, *e);
        removeAllElements(*e);
    }
}

// Slots and key indices from the script are checked before use, and a
// target object deleted mid-path is looked up afresh (ASan builds catch a
// pointer kept into it).
TEST_F(Framer, BadIndicesAndDeletedTargetsAreIgnored) {
    const float nan = std::nanf("");
    // NaN and 1e10 have no int32 value, and converting them is undefined in C++, so a range test
    // has to come before the conversion.
    for (float slot : {-1.0f, 999.0f, 5000.0f, nan, 1e10f}) {
        SCOPED_TRACE(slot);
        run(CATEGORY_FRAMER, "totalkeys", slot, 3, 10);
        EXPECT_EQ(run(CATEGORY_STATUS, "cFramer", slot), 0);
        EXPECT_EQ(run(CATEGORY_DELETE, "cFramer", slot), 1);
    }
    // None of the refused commands may have created a framer or changed the count.
    EXPECT_EQ(e->framerCount, 0);

    cObject& o = addObject(0);
    ASSERT_EQ(run(CATEGORY_NEW, "cFramer", 0), 0);
    run(CATEGORY_FRAMER, "totalkeys", 0, 2, 10);
    // With two keys, index 2 is the first one past the end; 40000 would turn negative if cut to 16
    // bits.
    for (float k : {-1.0f, 2.0f, 40000.0f, nan}) {
        run(CATEGORY_FRAMER, "frames", 0, k, 99);
        run(CATEGORY_FRAMER, "position", 0, k, 1, 1, 1);
        run(CATEGORY_FRAMER, "rotation", 0, k, 1, 1, 1);
    }
    const cFramer& f = *e->framers[0];
    // Still the frame given by totalkeys, not the 99 sent with each bad index.
    EXPECT_EQ(f.keys[1].frame, 10);
    expectVec(f.keys[1].position, 0, 0, 0, "key 1 untouched");
    run(CATEGORY_FRAMER, "start", 0);
    // The keys all lie at 0, so the object is moved away first; otherwise an idle path would look
    // the same as a working one.
    o.position[0] = 3;
    play(2, 0);
    EXPECT_FLOAT_EQ(o.position[0], 0) << "the path drives object 0";
    // The reference o is dead after this command and must not be used below; the slot is read
    // through e->objects instead.
    run(CATEGORY_DELETE, "cObject", 0);
    play(3, 0);
    // Two passes with the object and three without it: the path keeps counting while its target is
    // gone.
    EXPECT_EQ(f.frame, 5);
    addObject(0);  // a new object in the reused slot is driven
    play(1, 0);
    // play clears the flag before its pass, so finding it set means that the path reached the new
    // object in that very pass.
    EXPECT_TRUE(e->objects[0]->update);
    // Status answers 1 for a living framer, against 0 for the bad slots above.
    EXPECT_EQ(run(CATEGORY_STATUS, "cFramer", 0), 1);
}

}  // namespace
