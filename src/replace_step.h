// binconv: what to do when Windows cannot put the written temporary file in the out-file's place.
// Plain functions of the system's error number, so that every case is tested on any system.
#pragma once

// How often a call that another program holds a file against is made, and the pause before each
// new try: about a second in all, as long as a virus scanner or an indexer keeps a file that was
// just closed.
inline constexpr unsigned replace_tries = 20;
inline constexpr unsigned replace_pause_ms = 50;

// The Windows error numbers that decide the next step.
inline constexpr unsigned long error_invalid_function = 1;
inline constexpr unsigned long error_access_denied = 5;
inline constexpr unsigned long error_sharing_violation = 32;
inline constexpr unsigned long error_lock_violation = 33;
inline constexpr unsigned long error_not_supported = 50;
inline constexpr unsigned long error_invalid_parameter = 87;
// ReplaceFileW could not move the out-file aside since another program holds it: both files keep
// their names, as before the call.
inline constexpr unsigned long error_unable_to_remove_replaced = 1175;
inline constexpr unsigned long error_unable_to_move_replacement = 1176;
inline constexpr unsigned long error_unable_to_move_replacement_2 = 1177;

enum class replace_step {
    retry,        // another program holds a file for a moment: the same call again, after a pause
    move_instead, // the file system cannot replace a file keeping its details: move over it
    move_into_place, // the out-file may be gone and the temporary file holds the only new content:
                     // move it into place, and never remove it
    keep_both,       // the old content is under the backup name, the new in the temporary file:
                     // neither is touched, and the message says where they are
    give_up,         // nothing has changed: the temporary file is removed and the failure reported
};

// The next step after ReplaceFileW failed with the error on its try number `tried` (from 0).
replace_step step_after_replace_failed(unsigned long error, unsigned tried);

// Whether opening the out-file, which failed with the error on its try number `tried`, is tried
// again after a pause: only while another program holds it, never on a denied permission.
bool open_worth_another_try(unsigned long error, unsigned tried);

// Whether another call (MoveFileExW, DeleteFileW) that failed with the error on its try number
// `tried` is made again, after a pause.
bool worth_another_try(unsigned long error, unsigned tried);
