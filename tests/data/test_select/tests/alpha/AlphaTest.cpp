// Sources whose test names scripts/TestTargets.cmake reads; never compiled.
// clang-format off
TEST(AlphaSuite, Works) {}

TEST_F(AlphaFixture,
       AlsoWorks) {}
