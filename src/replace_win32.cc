// The out-file on Windows: written directly to a device, or into a temporary file beside it that
// is flushed to disk and then put in its place, each failure of the system's calls leading to the
// step that replace_step.h decides.
#include <algorithm>

#include "console_win32.h"
#include "platform.h"
#include "platform_win32.h"
#include "replace_step.h"
#include "report.h"
#include "temp_name.h"
#include "text_win32.h"
#include "unique_handle_win32.h"
#include "windows_path.h"
#include "shown_name.h"

namespace {

// Returns 0, or the system's error when not every byte was written.
DWORD write_all(HANDLE file, const unsigned char* data, std::size_t length)
{
    while (length > 0) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(length, MAXDWORD));
        DWORD written = 0;
        if (WriteFile(file, data, chunk, &written, nullptr) == 0)
            return GetLastError();
        if (written == 0)
            return ERROR_WRITE_FAULT;
        data += written;
        length -= written;
    }
    return 0;
}

// Writes the content to what cannot be replaced: a device such as NUL or CON, a pipe.
outcome<void> write_through(unique_handle file, const std::string& name, const unsigned char* data,
                            std::size_t length)
{
    DWORD error = write_all(file.get(), data, length);
    if (error == 0)
        error = file.close();
    if (error != 0)
        return failure{"cannot write out-file", name, system_text(error)};
    return {};
}

// Tries names beside the out-file for a file of the tool's own, ".binconv-" and six letters and
// digits, in full, until claim takes one: claim returns 0 for a name taken, ERROR_FILE_EXISTS for
// one that is not, or the error that stops the search.
template <typename Claim> full_path claim_name_beside(const std::wstring& folder, Claim claim)
{
    full_path claimed{.error = ERROR_FILE_EXISTS};
    offer_temp_names([&](const std::string& name) {
        claimed = full_path_of(folder + std::wstring(name.begin(), name.end()), true);
        if (claimed.error != 0)
            return false;
        const DWORD error = claim(claimed.path);
        if (error != 0)
            claimed = {.error = error};
        return error == ERROR_FILE_EXISTS;
    });
    return claimed;
}

// A name beside the out-file that no file has yet.
full_path unused_name(const std::wstring& folder)
{
    return claim_name_beside(folder, [](const std::wstring& path) -> DWORD {
        const bool absent = GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
                            GetLastError() == ERROR_FILE_NOT_FOUND;
        return absent ? 0 : ERROR_FILE_EXISTS;
    });
}

// Creates the temporary file beside the out-file, hidden, for Ctrl-C to remove until it is
// written; its handle goes to file.
full_path create_temp(const std::wstring& folder, unique_handle& file)
{
    return claim_name_beside(folder, [&file](const std::wstring& path) -> DWORD {
        HANDLE created = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (created == INVALID_HANDLE_VALUE)
            return GetLastError();
        file = unique_handle(created);
        remove_on_ctrl_c(path);
        return 0;
    });
}

// A file of the tool's own as a message names it: the out-file's folder as typed, then its name.
std::string shown_beside(const std::wstring& folder, const std::wstring& path)
{
    return shown_name(utf8_of(name_beside(folder, path)));
}

// Removes a file of the tool's own, trying again while another program holds it for a moment.
// Returns 0, or the error that kept it.
DWORD remove_own_file(const std::wstring& path)
{
    for (unsigned tried = 0;; ++tried) {
        if (DeleteFileW(path.c_str()) != 0)
            return 0;
        const DWORD error = GetLastError();
        if (!worth_another_try(error, tried))
            return error;
        Sleep(replace_pause_ms);
    }
}

// The attributes that an out-file takes over from the one it replaces; a new one gets what
// Windows gives a new file.
constexpr DWORD kept_attributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_SYSTEM;

DWORD out_file_attributes(const DWORD* existing)
{
    const DWORD kept = existing != nullptr ? *existing & kept_attributes : FILE_ATTRIBUTE_ARCHIVE;
    return kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
}

// One replacement: the out-file, the temporary file and the name for the old content until the
// new is in place, all in full (some implementations of ReplaceFileW take the folders from the
// names), and the out-file's folder as typed, for messages.
struct replacement {
    std::string name{};
    std::wstring out_file{};
    std::wstring temp{};
    std::wstring backup{};
    std::wstring folder{};
    DWORD attributes = 0;
};

// One try at putting the temporary file in the out-file's place: over an existing out-file with
// ReplaceFileW, which keeps its attributes, security descriptor and creation time and leaves the
// old content under the backup name; otherwise with MoveFileExW. The temporary file shows the
// out-file's attributes only now, so that one left by a killed process stays hidden; ReplaceFileW
// would set them too, but some implementations of it only rename. Returns 0, or the error.
DWORD try_to_place(const replacement& r, bool replacing)
{
    if (SetFileAttributesW(r.temp.c_str(), r.attributes) == 0)
        return GetLastError();
    const bool placed = replacing
                            ? ReplaceFileW(r.out_file.c_str(), r.temp.c_str(), r.backup.c_str(), 0,
                                           nullptr, nullptr) != 0
                            : MoveFileExW(r.temp.c_str(), r.out_file.c_str(),
                                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    return placed ? 0 : GetLastError();
}

// A failure after the temporary file was written: it is removed, or named when it cannot be. The
// failure that led here is the one to report.
failure removing_temp(const replacement& r, std::string_view what, DWORD error)
{
    std::string reason = system_text(error);
    remove_on_ctrl_c({});
    const DWORD left = remove_own_file(r.temp);
    if (left != 0)
        reason += " (the temporary file '" + shown_beside(r.folder, r.temp) +
                  "' is left: " + system_text(left) + ")";
    return failure{std::string(what), r.name, reason};
}

// Removes the old content's backup once the new content is in place. Should it be held for
// longer, the out-file is replaced all the same, and a warning says where the old content is:
// the conversion succeeded, so it is no failure.
out_file_written remove_backup(const replacement& r)
{
    remove_on_ctrl_c(r.backup);
    const DWORD error = remove_own_file(r.backup);
    remove_on_ctrl_c({});
    if (error == 0)
        return {};
    return {failure{"cannot remove the old content of out-file", r.name,
                    system_text(error) + " (it is left in '" + shown_beside(r.folder, r.backup) +
                        "')"}};
}

// Puts the written temporary file in the out-file's place, each failure leading to the step that
// step_after_replace_failed gives, so that neither the old content nor the new is ever lost.
outcome<out_file_written> put_in_place(const replacement& r, bool exists)
{
    bool replacing = exists;
    bool only_copy = false; // the temporary file may hold the only content left: never removed
    for (unsigned tried = 0;; ++tried) {
        // While it is being moved, and once it may be all there is, Ctrl-C leaves it be.
        remove_on_ctrl_c({});
        const DWORD error = try_to_place(r, replacing);
        if (error == 0)
            break;
        const replace_step step = replacing ? step_after_replace_failed(error, tried)
                                  : worth_another_try(error, tried) ? replace_step::retry
                                                                    : replace_step::give_up;
        switch (step) {
        case replace_step::retry:
            // Hidden again while it waits; should that fail, it only shows for a moment.
            static_cast<void>(
                SetFileAttributesW(r.temp.c_str(), r.attributes | FILE_ATTRIBUTE_HIDDEN));
            if (!only_copy)
                remove_on_ctrl_c(r.temp);
            Sleep(replace_pause_ms);
            break;
        case replace_step::move_instead:
            replacing = false;
            break;
        case replace_step::move_into_place:
            replacing = false;
            only_copy = true;
            break;
        case replace_step::keep_both:
            return failure{"cannot replace out-file", r.name,
                           system_text(error) + " (its old content is in '" +
                               shown_beside(r.folder, r.backup) + "', the new in '" +
                               shown_beside(r.folder, r.temp) + "')"};
        case replace_step::give_up:
            if (only_copy)
                return failure{"cannot replace out-file", r.name,
                               system_text(error) + " (its new content is in '" +
                                   shown_beside(r.folder, r.temp) + "')"};
            return removing_temp(r, "cannot replace out-file", error);
        }
    }
    if (replacing)
        return remove_backup(r);
    return out_file_written{};
}

// Opening the out-file for writing asks whether it may be changed at all, and what it is: a device
// is written through this handle, a file is replaced. Another program that holds it for a moment
// is waited for. Returns the handle, or none with the error.
unique_handle open_out_file(const std::wstring& path, DWORD& error)
{
    for (unsigned tried = 0;; ++tried) {
        unique_handle file(CreateFileW(path.c_str(), GENERIC_WRITE, share_all, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        error = file ? 0 : GetLastError();
        if (file || !open_worth_another_try(error, tried))
            return file;
        Sleep(replace_pause_ms);
    }
}

// Writes the content into a temporary file beside the out-file, flushes it to disk and puts it in
// the out-file's place, so that an existing out-file, which may be the in-file, is never left
// half-written. existing holds the attributes of an existing out-file, or nothing.
outcome<out_file_written> replace_file(const std::string& name, const std::wstring& path,
                                       const DWORD* existing, const unsigned char* data,
                                       std::size_t length)
{
    catch_ctrl_c();
    replacement r{
        .name = name, .folder = folder_of(path), .attributes = out_file_attributes(existing)};
    unique_handle file;
    const full_path temp = create_temp(r.folder, file);
    if (temp.error != 0)
        return failure{"cannot create out-file", name, system_text(temp.error)};
    r.temp = temp.path;
    DWORD error = write_all(file.get(), data, length);
    if (error == 0 && FlushFileBuffers(file.get()) == 0)
        error = GetLastError();
    if (error == 0)
        error = file.close();
    if (error != 0) {
        file = unique_handle(); // closed before it is removed
        return removing_temp(r, "cannot write out-file", error);
    }
    const full_path out_file = full_path_of(path, true);
    const full_path backup = existing != nullptr ? unused_name(r.folder) : full_path{};
    if (out_file.error != 0 || backup.error != 0)
        return removing_temp(r, "cannot replace out-file",
                             out_file.error != 0 ? out_file.error : backup.error);
    r.out_file = out_file.path;
    r.backup = backup.path;
    return put_in_place(r, existing != nullptr);
}

} // namespace

// A new file gets what its folder gives it: Windows has no permission bits to take from the
// in-file.
outcome<out_file_written> write_out_file(const std::string& name, const unsigned char* data,
                                         std::size_t length, unsigned /*permissions*/)
{
    const outcome<std::wstring> wide = wide_name(name, "cannot open out-file");
    if (!wide)
        return wide.fault();
    const std::wstring& path = wide.value();
    if (names_a_stream(path))
        return failure{"cannot open out-file", name, "it names a stream of a file"};
    DWORD error = 0;
    unique_handle file = open_out_file(openable(path), error);
    if (!file) {
        if (error == ERROR_PATH_NOT_FOUND)
            return failure{"cannot create out-file", name, system_text(error)};
        if (error != ERROR_FILE_NOT_FOUND)
            return failure{"cannot open out-file", name, open_failure_text(openable(path), error)};
        return replace_file(name, path, nullptr, data, length);
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        if (outcome<void> written = write_through(std::move(file), name, data, length); !written)
            return written.fault();
        return out_file_written{};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    error = GetFileInformationByHandle(file.get(), &info) != 0 ? 0 : GetLastError();
    if (const DWORD closed = file.close(); error == 0)
        error = closed;
    if (error != 0)
        return failure{"cannot open out-file", name, system_text(error)};
    // Windows refuses to open a read-only file for writing, but some layers that emulate it let
    // the file be replaced all the same: the attribute decides.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
        return failure{"cannot open out-file", name, system_text(ERROR_ACCESS_DENIED)};
    return replace_file(name, path, &info.dwFileAttributes, data, length);
}
