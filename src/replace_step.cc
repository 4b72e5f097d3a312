#include "replace_step.h"

bool worth_another_try(unsigned long error, unsigned tried)
{
    return (error == error_access_denied || error == error_sharing_violation) &&
           tried + 1 < replace_tries;
}

replace_step step_after_replace_failed(unsigned long error, unsigned tried)
{
    switch (error) {
    case error_unable_to_move_replacement:
        return replace_step::move_into_place;
    case error_unable_to_move_replacement_2:
        return replace_step::keep_both;
    case error_invalid_function:
    case error_not_supported:
    case error_invalid_parameter:
        return replace_step::move_instead;
    default:
        return worth_another_try(error, tried) ? replace_step::retry : replace_step::give_up;
    }
}
