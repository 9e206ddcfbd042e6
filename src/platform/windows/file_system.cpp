// Save files on Windows. A file name is the player's CP932 bytes: it becomes a wide path
// through code page 932, and a name that does not convert names no file at all. Replacing a
// file goes through a temporary file beside it, flushed to the disk and moved over the old
// one in one step, so a failure or an interruption leaves the old file or the new one whole.
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <cstdio>
#include <string>

#include "platform/file_system.h"
#include "platform/windows/console_control.h"
#include "platform/windows/system_calls.h"
#include "text/text_rules.h"

#ifdef MARUTEBO_SYSTEM_CALL_HOOK
system_calls::hook_type system_calls::hook = nullptr;
#endif

namespace {

// The system's message for its last error, in the system's language, on one line.
bool failed(std::string& reason) {
    char* message = nullptr;
    const DWORD size = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, GetLastError(), 0, reinterpret_cast<char*>(&message), 0, nullptr);
    reason.assign(message != nullptr ? message : "", size);
    LocalFree(message);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    if (reason.empty()) reason = "error " + std::to_string(GetLastError());
    return false;
}

bool refused(std::string& reason, const char* why) {
    reason = why;
    return false;
}

// Invalid sequences are refused rather than replaced, so a name never turns into another.
bool to_wide_path(const std::string& path, std::wstring& wide) {
    if (path.empty()) return false;
    const int size = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, path.data(),
                                         static_cast<int>(path.size()), nullptr, 0);
    if (size <= 0) return false;
    wide.resize(static_cast<std::size_t>(size));
    return MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, path.data(),
                               static_cast<int>(path.size()), wide.data(), size) == size;
}

// The folder part of a path, where the temporary file is made. A colon ends a folder only as
// a drive's (C:name): elsewhere it names a stream of a file on NTFS (a.sav:x), and the
// temporary file must lie in the file's folder, never in a stream of it.
std::wstring folder_of(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator != std::wstring::npos) return path.substr(0, separator + 1);
    const bool drive = path.size() >= 2 && path[1] == L':' &&
                       ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
    return drive ? path.substr(0, 2) : std::wstring();
}

// The attributes of a plain file on a disk, held open. False, with why in reason, for
// anything else (a console, a printer port, a pipe, a folder) or when a call fails.
bool plain_disk_file(HANDLE file, DWORD& attributes, std::string& reason) {
    BY_HANDLE_FILE_INFORMATION information{};
    SetLastError(NO_ERROR);
    const DWORD type = system_calls::GetFileType(file);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return failed(reason);
    if (type != FILE_TYPE_DISK) return refused(reason, not_a_plain_file);
    if (!system_calls::GetFileInformationByHandle(file, &information)) return failed(reason);
    attributes = information.dwFileAttributes;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || refused(reason, not_a_plain_file);
}

// True for a name that Windows takes as a device wherever it stands (CON, NUL, COM1, LPT1 and
// the rest, with any extension) or a path into the device or object namespaces (\\.\...,
// \\?\..., \??\..., with either slash, as Windows reads both): such a name is refused before
// anything is opened, since opening some devices does things.
bool names_a_device(const std::wstring& path) {
    std::wstring prefix = path.substr(0, 4);
    for (wchar_t& c : prefix) c = c == L'/' ? L'\\' : c;
    for (const wchar_t* device_namespace : {L"\\\\.\\", L"\\\\?\\", L"\\??\\"}) {
        if (prefix == device_namespace) return true;
    }
    const std::size_t separator = path.find_last_of(L"\\/");
    std::wstring base = path.substr(separator == std::wstring::npos ? 0 : separator + 1);
    if (base.size() >= 2 && base[1] == L':') base = base.substr(2);  // C:COM1
    base = base.substr(0, base.find_first_of(L".:"));  // COM1.sav, COM1:
    while (!base.empty() && base.back() == L' ') base.pop_back();
    for (wchar_t& c : base) c = static_cast<wchar_t>(towupper(c));
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
        if (base == device) return true;
    }
    const bool numbered = base.size() == 4 && base[3] >= L'0' && base[3] <= L'9' &&
                          (base.rfind(L"COM", 0) == 0 || base.rfind(L"LPT", 0) == 0);
    const bool superscript = base.size() == 4 && (base[3] == L'\u00B9' || base[3] == L'\u00B2' ||
                                                  base[3] == L'\u00B3') &&
                             (base.rfind(L"COM", 0) == 0 || base.rfind(L"LPT", 0) == 0);
    return numbered || superscript;
}

// An existing target must be a plain disk file that may be written; a missing one is made.
// Gives the attributes the saved file is to have: the replaced file's (hidden stays hidden),
// or those of any new file.
bool may_replace(const std::wstring& target, DWORD& attributes, std::string& reason) {
    attributes = FILE_ATTRIBUTE_ARCHIVE;
    if (names_a_device(target)) return refused(reason, not_a_plain_file);
    const HANDLE existing = system_calls::CreateFileW(
        target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS);
    if (existing == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_NOT_FOUND || failed(reason);
    }
    const bool plain = plain_disk_file(existing, attributes, reason);
    system_calls::CloseHandle(existing);
    if (!plain) return false;
    return (attributes & FILE_ATTRIBUTE_READONLY) == 0 || refused(reason, "a read-only file");
}

// A new hidden file beside the target, named after the process and a counter.
HANDLE create_temporary(const std::wstring& folder, std::wstring& temporary) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + L".marutebo-save-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(++counter);
        const HANDLE file = system_calls::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0,
                                                      CREATE_NEW, FILE_ATTRIBUTE_HIDDEN);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

bool write_all(HANDLE file, std::string_view contents) {
    while (!contents.empty()) {
        DWORD written = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(contents.size(), 1 << 20));
        if (!system_calls::WriteFile(file, contents.data(), wanted, &written) || written == 0) {
            return false;
        }
        contents.remove_prefix(written);
    }
    return true;
}

// The temporary file is hidden while it exists; the saved file has the attributes given.
bool write_and_move(const std::wstring& target, std::string_view contents, DWORD attributes,
                    std::string& reason) {
    std::wstring temporary;
    const HANDLE file = create_temporary(folder_of(target), temporary);
    if (file == INVALID_HANDLE_VALUE) return failed(reason);
    const bool written =
        (write_all(file, contents) && system_calls::FlushFileBuffers(file)) || failed(reason);
    const bool closed = system_calls::CloseHandle(file) || failed(reason);
    if (!written || !closed || !system_calls::SetFileAttributesW(temporary.c_str(), attributes) ||
        !system_calls::MoveFileExW(temporary.c_str(), target.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        if (written && closed) failed(reason);
        system_calls::DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool replace_file_whole(const std::string& name, std::string_view contents, std::string& reason) {
    reason.clear();
    std::wstring target;
    if (!to_wide_path(name, target)) return refused(reason, not_cp932_text);
    DWORD attributes = 0;
    if (!may_replace(target, attributes, reason)) return false;
    // Ctrl-C and the console's close wait while the temporary file exists; one that came
    // meanwhile ends the program once the save is done, before the game says so.
    begin_uninterrupted();
    const bool replaced = write_and_move(target, contents, attributes, reason);
    end_uninterrupted();
    return replaced;
}

bool open_file_to_read(const std::string& name, file_to_read& file, std::string& reason) {
    reason.clear();
    std::wstring wide;
    if (!to_wide_path(name, wide)) return refused(reason, not_cp932_text);
    if (names_a_device(wide)) return refused(reason, not_a_plain_file);
    // Read only, and never waiting: a folder, a device or a pipe is refused at once.
    const HANDLE opened =
        system_calls::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (opened == INVALID_HANDLE_VALUE) return failed(reason);
    LARGE_INTEGER size{};
    DWORD attributes = 0;
    if (!plain_disk_file(opened, attributes, reason) || !system_calls::GetFileSizeEx(opened, &size)) {
        if (reason.empty()) failed(reason);
        system_calls::CloseHandle(opened);
        return false;
    }
    file.handle = reinterpret_cast<std::intptr_t>(opened);
    file.size = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

std::ptrdiff_t read_file_part(file_to_read& file, char* bytes, std::size_t size,
                              std::string& reason) {
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20));
    if (!system_calls::ReadFile(reinterpret_cast<HANDLE>(file.handle), bytes, wanted, &got)) {
        failed(reason);
        return -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

void close_file_to_read(file_to_read& file) {
    if (file.handle != -1) system_calls::CloseHandle(reinterpret_cast<HANDLE>(file.handle));
    file.handle = -1;
}

void report_file_problem(const std::string& name, std::string_view reason) {
    // The name stays CP932, the console's code page while the game runs; control bytes would
    // act on the console rather than show, so they show as '?'.
    std::string line = "marutebo: " + name + ": ";
    for (std::size_t at = 10; at < line.size(); ++at) {
        if (is_control_code(static_cast<unsigned char>(line[at]))) line[at] = '?';
    }
    line.append(reason);
    line += '\n';  // standard error is in text mode: the C library adds the CR
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
