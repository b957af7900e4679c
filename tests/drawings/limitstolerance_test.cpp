// Whether a drawing's extents leave its limits by more than a plot can
// show: 1 mm on paper at the drawing's "at A3" scale.

#include "drawings/limitscheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ToleranceCase
{
    std::string name;
    double lim[4]; // LIMMIN x, y, LIMMAX x, y
    double ext[4]; // EXTMIN x, y, EXTMAX x, y
    LimitsFit fit;
};

class LimitsTolerance : public ::testing::TestWithParam<ToleranceCase>
{
};

TEST_P(LimitsTolerance, ExtentsCountAsOutsideOnlyPastAMillimetreOnPaper)
{
    const ToleranceCase& c = GetParam();
    EXPECT_EQ(compareWithLimits(&c.ext[0], &c.ext[2], &c.lim[0], &c.lim[2]), c.fit);
}

// Sheets at 1:1 (A3, 420 wide), 1:10, 1:0.1 and one whose limits do not
// start at the origin (LIMMAX x 840: 1:2); each just inside the tolerance
// and just past it, on each side.
INSTANTIATE_TEST_SUITE_P(
    Table, LimitsTolerance,
    ::testing::Values(
        ToleranceCase{"title_text_descends_0_8_at_1_to_1", {0, 0, 420, 297}, {0, -0.8, 380, 40}, LimitsFit::Inside},
        ToleranceCase{"one_unit_below_at_1_to_1", {0, 0, 420, 297}, {0, -1.0, 380, 40}, LimitsFit::Inside},
        ToleranceCase{"just_past_below_at_1_to_1", {0, 0, 420, 297}, {0, -1.01, 380, 40}, LimitsFit::Outside},
        ToleranceCase{"just_inside_right_at_1_to_1", {0, 0, 420, 297}, {0, 0, 420.99, 297}, LimitsFit::Inside},
        ToleranceCase{"just_past_top_at_1_to_1", {0, 0, 420, 297}, {0, 0, 420, 298.01}, LimitsFit::Outside},
        ToleranceCase{"well_past_at_1_to_1", {0, 0, 420, 297}, {-50, 0, 420, 297}, LimitsFit::Outside},
        ToleranceCase{"just_inside_at_1_to_10", {0, 0, 4200, 2970}, {-9.9, -9.9, 4209.9, 2979.9}, LimitsFit::Inside},
        ToleranceCase{"just_past_at_1_to_10", {0, 0, 4200, 2970}, {-10.1, 0, 4200, 2970}, LimitsFit::Outside},
        ToleranceCase{"0_8_below_is_a_miss_at_1_to_0_1", {0, 0, 42, 29.7}, {0, -0.8, 42, 29.7}, LimitsFit::Outside},
        ToleranceCase{"just_inside_at_1_to_0_1", {0, 0, 42, 29.7}, {0, -0.099, 42.099, 29.7}, LimitsFit::Inside},
        ToleranceCase{"just_past_at_1_to_0_1", {0, 0, 42, 29.7}, {0, 0, 42.11, 29.7}, LimitsFit::Outside},
        ToleranceCase{"offset_limits_at_1_to_2_just_inside", {420, 0, 840, 297}, {418.1, 0, 841.9, 298.9},
                      LimitsFit::Inside},
        ToleranceCase{"offset_limits_at_1_to_2_just_past", {420, 0, 840, 297}, {417.9, 0, 840, 297},
                      LimitsFit::Outside},
        ToleranceCase{"corners_given_backwards", {420, 297, 0, 0}, {0, -0.8, 380, 40}, LimitsFit::Inside}),
    [](const ::testing::TestParamInfo<ToleranceCase>& info) { return info.param.name; });

TEST(LimitsToleranceOf, IsAMillimetreAtTheAtA3ScaleAndNeverBelowRounding)
{
    const double a3[4] = {0, 0, 420, 297};
    EXPECT_DOUBLE_EQ(limitsTolerance(&a3[0], &a3[2]), 1.0);
    const double x10[4] = {0, 0, 4200, 2970};
    EXPECT_DOUBLE_EQ(limitsTolerance(&x10[0], &x10[2]), 10.0);
    // LIMMAX x at or below 0: the width gives the scale.
    const double negative[4] = {-840, -594, 0, 0};
    EXPECT_DOUBLE_EQ(limitsTolerance(&negative[0], &negative[2]), 2.0);
    const double point[4] = {0, 0, 0, 0};
    EXPECT_GT(limitsTolerance(&point[0], &point[2]), 0.0);
    EXPECT_LT(limitsTolerance(&point[0], &point[2]), 1e-5);
}

} // namespace
