/*
 * Checks replace_step.h case by case. A parameterized suite feeds an error, a try number and the
 * expected step to step_after_replace_failed, with case_label as the generator that names each
 * case. Two plain tests cover both retry predicates at the first, next-to-last and last try.
 */
#include <gtest/gtest.h>

#include <string>

#include "replace_step.h"
#include "case_label_test_support.h"

namespace {

using ::PrintTo;

// One table row: label names the generated test, tried counts from 0 like the loops that call
// these functions, and step is what step_after_replace_failed must return.
struct StepCase {
    std::string label;
    unsigned long error;
    unsigned tried;
    replace_step step;
};

class StepAfterReplaceFailed : public testing::TestWithParam<StepCase> {};

TEST_P(StepAfterReplaceFailed, KeepsEveryContent)
{
    EXPECT_EQ(step_after_replace_failed(GetParam().error, GetParam().tried), GetParam().step);
}

// With replace_tries at 20 this is 19, the one try number where tried + 1 < replace_tries fails,
// so no retry may follow it.
constexpr unsigned last_try = replace_tries - 1;

// Held and denied errors retry up to last_try - 1 and give up at last_try. Both move errors lead
// to the same step whatever the try. The three unsupported-call errors move instead, and errors
// that no case names give up at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepAfterReplaceFailed,
    testing::Values(
        StepCase{"HeldByAScanner", error_sharing_violation, 0, replace_step::retry},
        StepCase{"DeniedForAMoment", error_access_denied, 0, replace_step::retry},
        StepCase{"StillHeldBeforeTheLastTry", error_sharing_violation, last_try - 1,
                 replace_step::retry},
        StepCase{"HeldToTheLastTry", error_sharing_violation, last_try, replace_step::give_up},
        StepCase{"DeniedToTheLastTry", error_access_denied, last_try, replace_step::give_up},
        // The old out-file may already be gone: the temporary file is all there is.
        StepCase{"ReplacementNotMoved", error_unable_to_move_replacement, 0,
                 replace_step::move_into_place},
        StepCase{"ReplacementNotMovedAfterRetries", error_unable_to_move_replacement, last_try,
                 replace_step::move_into_place},
        StepCase{"OldContentMovedAside", error_unable_to_move_replacement_2, 0,
                 replace_step::keep_both},
        StepCase{"NotSupported", error_not_supported, 0, replace_step::move_instead},
        StepCase{"InvalidFunction", error_invalid_function, 0, replace_step::move_instead},
        StepCase{"InvalidParameter", error_invalid_parameter, 0, replace_step::move_instead},
        StepCase{"LockedForAMoment", error_lock_violation, 0, replace_step::retry},
        // Both files keep their names after it: trying again is safe.
        StepCase{"ReplacedNotRemoved", error_unable_to_remove_replaced, 0, replace_step::retry},
        StepCase{"ReplacedNotRemovedToTheLastTry", error_unable_to_remove_replaced, last_try,
                 replace_step::give_up},
        StepCase{"DiskFull", 112, 0, replace_step::give_up},
        StepCase{"FileNotFound", 2, 0, replace_step::give_up}),
    case_label);

TEST(WorthAnotherTry, OnlyWhileAnotherProgramHoldsTheFileForAboutASecond)
{
    EXPECT_TRUE(worth_another_try(error_sharing_violation, 0));
    EXPECT_TRUE(worth_another_try(error_access_denied, last_try - 1));
    EXPECT_FALSE(worth_another_try(error_sharing_violation, last_try));
    // This error has its own step in step_after_replace_failed, so the plain retry rule refuses
    // it.
    EXPECT_FALSE(worth_another_try(error_unable_to_move_replacement, 0));
    EXPECT_TRUE(worth_another_try(error_lock_violation, 0));
    EXPECT_FALSE(worth_another_try(2, 0));
}

TEST(OpenWorthAnotherTry, OnlyWhileAnotherProgramHoldsTheOutFile)
{
    EXPECT_TRUE(open_worth_another_try(error_sharing_violation, 0));
    EXPECT_TRUE(open_worth_another_try(error_lock_violation, last_try - 1));
    EXPECT_FALSE(open_worth_another_try(error_lock_violation, last_try));
    // Denied access is the one case where the two predicates differ: the open refuses it even at
    // try 0.
    EXPECT_FALSE(open_worth_another_try(error_access_denied, 0)) << "a permission is not a moment";
    EXPECT_FALSE(open_worth_another_try(2, 0));
}

} // namespace
