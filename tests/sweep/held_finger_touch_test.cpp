// The simulated finger a sweep holds on the matrix: only while touched, with the finger script
// off meanwhile and as it was afterwards.
#include <gtest/gtest.h>

#include <memory>

#include "sim/sweep_touch/held_finger_touch.h"

namespace {

TEST(HeldFingerTouch, HoldsTheFingerOnlyWhileTouchedAndPutsTheScriptBackAfterwards) {
    for (const bool scriptOn : {true, false}) {
        SCOPED_TRACE(scriptOn);
        auto model = std::make_shared<TouchMatrixModel>();
        model->SetScriptEnabled(scriptOn);
        FingerSet before;
        before.Add({1.0, 1.0, 1.0});
        model->SetManualFingers(before);
        {
            HeldFingerTouch touch(model, Finger{2.0, 7.0, 0.5});
            EXPECT_FALSE(model->ScriptEnabled());
            EXPECT_EQ(model->CurrentFingers().count, 0);
            ASSERT_TRUE(touch.Touch({.down = true}));
            const FingerSet held = model->CurrentFingers();
            ASSERT_EQ(held.count, 1);
            EXPECT_EQ(held.fingers[0], (Finger{2.0, 7.0, 0.5}));
            ASSERT_TRUE(touch.Touch({.down = false}));
            EXPECT_EQ(model->CurrentFingers().count, 0);
            ASSERT_TRUE(touch.Touch({.down = true}));
        }
        // Gone with the finger still down: no finger stays behind.
        EXPECT_EQ(model->ScriptEnabled(), scriptOn);
        model->SetScriptEnabled(false);
        EXPECT_EQ(model->CurrentFingers().count, 0);
    }
}

}  // namespace
