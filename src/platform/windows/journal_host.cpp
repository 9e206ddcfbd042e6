// On Windows the program is the game itself, double-clicked: it keeps each game's journal in
// %LOCALAPPDATA%\marutebo\journals\ without a word (its console shows exactly the game). From a
// console it reads the options the terminal front end takes (options/host_options.h):
// `marutebo.exe --resume [FILE]`, which a shortcut can run, continues the newest game that did
// not finish, or the one named; `--daily` plays today's game. A journal is held open, others let only read it, while its game runs: a second
// window never takes a game that is live in another. Each record is on the disk before the
// game goes on, and a Ctrl-C or a closed window never cuts one in half (console_control.h).
#include "platform/journal_host.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_format.h"
#include "options/host_options.h"
#include "platform/windows/console_control.h"
#include "platform/windows/journal_files.h"

namespace {

HANDLE journal_file = INVALID_HANDLE_VALUE;
std::size_t journal_bytes = 0;  // in the journal so far, a resumed game's record included

// The folder, made where missing; empty when the system names no place for it.
std::wstring journal_folder() {
    wchar_t local[MAX_PATH];
    const DWORD size = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
    if (size == 0 || size >= MAX_PATH) return {};
    std::wstring folder = std::wstring(local) + L"\\marutebo";
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\journals";
    CreateDirectoryW(folder.c_str(), nullptr);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return {};
    return folder;
}

// The journals' names, newest first: a name begins with the UTC time its game began.
std::vector<std::wstring> journal_names(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*.journal").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.rbegin(), names.rend());
    return names;
}

// Opened to be read and written, unless another game holds it; its bytes read whole.
HANDLE open_held(const std::wstring& path, std::string& text) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(file, &size) || static_cast<unsigned long long>(size.QuadPart) > longest_journal_bytes) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    text.assign(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    if (!text.empty() && (!ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr) ||
                          got != text.size())) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// A name given in CP932 (as a save's is), for the system's wide calls; false for bytes that
// are no CP932, which are refused rather than replaced.
bool wide_name(const std::string& cp932, std::wstring& wide) {
    const int size = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, cp932.data(), static_cast<int>(cp932.size()),
                                         nullptr, 0);
    wide.assign(static_cast<std::size_t>(std::max(size, 0)), L'\0');
    return size > 0 && MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, cp932.data(), static_cast<int>(cp932.size()),
                                           wide.data(), size) == size;
}

// The journal's name within the folder that a --resume FILE names: its last part, a journal's
// name. Empty when it names none.
std::wstring journal_named(const std::string& file) {
    const std::string name = file.substr(file.find_last_of("\\/:") + 1);
    std::wstring wide;
    if (name.size() <= 8 || name.substr(name.size() - 8) != ".journal" || !wide_name(name, wide)) return {};
    return wide;
}

// The newest unfinished game no other game holds, or the one file names, its record cut off
// after its last whole line (a power cut may have left half of one), ready to be written on.
HANDLE unfinished_journal(const std::wstring& folder, const std::string& file, std::string& text) {
    std::vector<std::wstring> names = journal_names(folder);
    if (!file.empty()) names = {journal_named(file)};
    for (const std::wstring& name : names) {
        if (name.empty()) continue;
        const HANDLE held = open_held(folder + L"\\" + name, text);
        if (held == INVALID_HANDLE_VALUE) continue;
        const std::size_t whole = text.find_last_of('\n');
        text.resize(whole == std::string::npos ? 0 : whole + 1);
        LARGE_INTEGER end {};
        end.QuadPart = static_cast<LONGLONG>(text.size());
        if (!text.empty() && !journal_is_finished(text) && SetFilePointerEx(held, end, nullptr, FILE_BEGIN) &&
            SetEndOfFile(held)) {
            return held;
        }
        CloseHandle(held);
    }
    return INVALID_HANDLE_VALUE;
}

// Whether the journal's game is finished, by its last line alone: a journal of any size is
// looked at, and none is read whole. False for one that cannot be read.
bool finished_on_disk(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size {}, from {};
    std::string last;
    DWORD got = 0;
    if (GetFileSizeEx(file, &size)) {
        from.QuadPart = std::max<LONGLONG>(size.QuadPart - 512, 0);
        last.assign(static_cast<std::size_t>(size.QuadPart - from.QuadPart), '\0');
    }
    const bool read = !last.empty() && SetFilePointerEx(file, from, nullptr, FILE_BEGIN) &&
                      ReadFile(file, last.data(), static_cast<DWORD>(last.size()), &got, nullptr) && got == last.size();
    CloseHandle(file);
    return read && journal_is_finished(last);
}

// The finished journals beyond the newest hundred are removed, whatever their size; an
// unfinished one never is.
void remove_old_journals(const std::wstring& folder) {
    std::size_t finished = 0;
    for (const std::wstring& name : journal_names(folder)) {
        if (finished_on_disk(folder + L"\\" + name) && ++finished > finished_journals_kept) {
            DeleteFileW((folder + L"\\" + name).c_str());
        }
    }
}

// Named by the time its game began and the process; a name taken already (a process number
// used again within the second) gets a number after it.
HANDLE new_journal(const std::wstring& folder) {
    SYSTEMTIME now;
    GetSystemTime(&now);
    wchar_t name[80];
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const int length = swprintf(name, 80, L"\\%04u%02u%02uT%02u%02u%02uZ-%lu", now.wYear, now.wMonth, now.wDay,
                                    now.wHour, now.wMinute, now.wSecond, GetCurrentProcessId());
        if (attempt > 1) swprintf(name + length, 80 - length, L"-%d", attempt);
        const HANDLE file = CreateFileW((folder + name + L".journal").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

journal_setup journal_from_host(int argc, char** argv) {
    journal_setup setup;
    host_options options;
    options_refusal refusal;
    const bool read = read_host_options(std::vector<std::string_view>(argv + std::min(argc, 1), argv + argc),
                                        options, refusal);
    const bool resume = options.action == host_action::resume;
    if (!read || (options.action != host_action::play && options.action != host_action::daily && !resume)) {
        return setup;  // what the program answers itself (game/host_answers.h)
    }
    const std::wstring folder = journal_folder();
    if (resume) {
        if (!folder.empty()) journal_file = unfinished_journal(folder, options.file, setup.recorded);
        if (journal_file == INVALID_HANDLE_VALUE) {
            std::fputs(options.file.empty() ? "marutebo: there is no unfinished game to continue\n"
                                            : "marutebo: not an unfinished game to continue\n",
                       stderr);
            std::exit(1);
        }
        setup.request = journal_request::resume;
        journal_bytes = setup.recorded.size();
    } else {
        if (folder.empty()) return setup;
        remove_old_journals(folder);
        journal_file = new_journal(folder);
        if (journal_file == INVALID_HANDLE_VALUE) return setup;
        setup.request = journal_request::record;
        if (options.action == host_action::daily) {
            setup.daily_first_second = first_second_of_day(static_cast<std::int64_t>(std::time(nullptr)));
        }
    }
    // The console's end of input is the player's (Ctrl-Z): it finishes the game.
    setup.input_end_finishes = true;
    setup.each_answer = true;
    return setup;
}

void write_to_host_journal(std::string_view records) {
    if (journal_file == INVALID_HANDLE_VALUE) return;
    if (passes_journal_bound(journal_bytes, records.size())) std::fputs(journal_bound_passed, stderr);
    begin_uninterrupted();
    bool written = true;
    while (written && !records.empty()) {
        DWORD wrote = 0;
        written = WriteFile(journal_file, records.data(), static_cast<DWORD>(records.size()), &wrote, nullptr) &&
                  wrote > 0;
        records.remove_prefix(written ? wrote : 0);
    }
    written = written && FlushFileBuffers(journal_file);
    end_uninterrupted();
    if (!written) {
        std::fputs("marutebo: the journal could not be written; the game goes on without it\n", stderr);
        CloseHandle(journal_file);
        journal_file = INVALID_HANDLE_VALUE;
    }
}

// The Windows game shows no history of its own.
void show_replayed_reports(std::string_view) {}

// The Windows game plays no watched journal on.
void offer_play_on_journal(std::string_view) {}

bool read_journal_to_watch(const std::string& file, std::string& text, std::string& problem) {
    std::wstring path;
    if (file.empty()) {
        const std::wstring folder = journal_folder();
        const std::vector<std::wstring> names = folder.empty() ? std::vector<std::wstring>{} : journal_names(folder);
        if (names.empty()) {
            problem = "there is no recorded game";
            return false;
        }
        path = folder + L"\\" + names.front();
    } else if (!wide_name(file, path)) {
        problem = "not a name in CP932";
        return false;
    }
    const HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size {};
    if (opened == INVALID_HANDLE_VALUE || !GetFileSizeEx(opened, &size) || GetFileType(opened) != FILE_TYPE_DISK) {
        problem = opened == INVALID_HANDLE_VALUE ? "cannot be opened" : "not a plain file";
        if (opened != INVALID_HANDLE_VALUE) CloseHandle(opened);
        return false;
    }
    if (static_cast<unsigned long long>(size.QuadPart) > longest_journal_bytes) {
        CloseHandle(opened);
        problem = "larger than " + std::to_string(longest_journal_bytes) + " bytes";
        return false;
    }
    text.assign(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    const bool whole = text.empty() || (ReadFile(opened, text.data(), static_cast<DWORD>(text.size()), &got, nullptr) &&
                                        got == text.size());
    CloseHandle(opened);
    if (!whole) problem = "cannot be read";
    return whole;
}
