/*
 * Maps the error number of a failed Windows call and its try number, counted from 0, to the next
 * step. Every retry ends once tried + 1 reaches replace_tries.
 */
#include "replace_step.h"

namespace {

bool held_by_another_program(unsigned long error)
{
    return error == error_sharing_violation || error == error_lock_violation;
}

} // namespace

bool open_worth_another_try(unsigned long error, unsigned tried)
{
    // With replace_tries at 20, try 18 may be followed by another but try 19 may not. Denied
    // access never retries here.
    return held_by_another_program(error) && tried + 1 < replace_tries;
}

bool worth_another_try(unsigned long error, unsigned tried)
{
    return (error == error_access_denied || held_by_another_program(error)) &&
           tried + 1 < replace_tries;
}

replace_step step_after_replace_failed(unsigned long error, unsigned tried)
{
    switch (error) {
    case error_unable_to_remove_replaced:
        return tried + 1 < replace_tries ? replace_step::retry : replace_step::give_up;
    case error_unable_to_move_replacement:
        return replace_step::move_into_place;
    case error_unable_to_move_replacement_2:
        return replace_step::keep_both;
    case error_invalid_function:
    case error_not_supported:
    case error_invalid_parameter:
        return replace_step::move_instead;
    default:
        // Any other error, such as a full disk, retries only while held or denied, and otherwise
        // gives up.
        return worth_another_try(error, tried) ? replace_step::retry : replace_step::give_up;
    }
}
