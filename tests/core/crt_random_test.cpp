#include "core/crt_random.h"

#include <gtest/gtest.h>

using namespace tsuzuri;

TEST(CrtRandom, MatchesTheRunTimeSequence) {
    // From state 1 the generator yields 346, 130, 10982, 1090 (worked out by
    // hand from the recurrence); seeding drops one draw, so seed 1 starts at 130.
    SeedCrtRandom(1);
    EXPECT_EQ(CrtRandom(), 130);
    EXPECT_EQ(CrtRandom(), 10982);
    EXPECT_EQ(CrtRandom(), 1090);
    SetCrtRandomState(1);
    EXPECT_EQ(CrtRandom(), 346);
}

TEST(CrtRandom, SameSeedSameSequence) {
    SeedCrtRandom(123456);
    int a = CrtRandom(), b = CrtRandom();
    SeedCrtRandom(123456);
    EXPECT_EQ(CrtRandom(), a);
    EXPECT_EQ(CrtRandom(), b);
    for (int i = 0; i < 1000; ++i) {
        int v = CrtRandom();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kCrtRandMax);
    }
}
