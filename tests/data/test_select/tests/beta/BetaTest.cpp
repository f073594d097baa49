// Sources whose test names scripts/TestTargets.cmake reads; never compiled.
// clang-format off
TEST_P(Table, Holds) {}

INSTANTIATE_TEST_SUITE_P(
    Rows, Table, ::testing::Values(Case{"Empty"}, Case{"FullRow"}),
    [](const auto& info) { return std::string(info.param.name); });
