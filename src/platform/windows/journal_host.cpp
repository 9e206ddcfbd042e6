// On Windows the program is the game itself, double-clicked: it keeps each game's journal in
// %LOCALAPPDATA%\marutebo\journals\ without a word (its console shows exactly the game), and
// `marutebo.exe --resume`, which a shortcut can run, continues the newest game that did not
// finish. A journal is held open, others let only read it, while its game runs: a second
// window never takes a game that is live in another. Each record is on the disk before the
// game goes on, and a Ctrl-C or a closed window never cuts one in half (console_control.h).
#include "platform/journal_host.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "journal/journal_format.h"
#include "platform/windows/console_control.h"

namespace {

constexpr std::size_t finished_journals_kept = 100;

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

// The newest unfinished game no other game holds, its record cut off after its last whole
// line (a power cut may have left half of one), ready to be written on.
HANDLE newest_unfinished(const std::wstring& folder, std::string& text) {
    for (const std::wstring& name : journal_names(folder)) {
        const HANDLE file = open_held(folder + L"\\" + name, text);
        if (file == INVALID_HANDLE_VALUE) continue;
        const std::size_t whole = text.find_last_of('\n');
        text.resize(whole == std::string::npos ? 0 : whole + 1);
        LARGE_INTEGER end {};
        end.QuadPart = static_cast<LONGLONG>(text.size());
        if (!text.empty() && !journal_is_finished(text) && SetFilePointerEx(file, end, nullptr, FILE_BEGIN) &&
            SetEndOfFile(file)) {
            return file;
        }
        CloseHandle(file);
    }
    return INVALID_HANDLE_VALUE;
}

// The finished journals beyond the newest hundred are removed; an unfinished one never is.
void remove_old_journals(const std::wstring& folder) {
    std::size_t finished = 0;
    for (const std::wstring& name : journal_names(folder)) {
        std::string text;
        const HANDLE file = open_held(folder + L"\\" + name, text);
        if (file == INVALID_HANDLE_VALUE) continue;
        CloseHandle(file);
        if (journal_is_finished(text) && ++finished > finished_journals_kept) {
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
    const bool resume = argc == 2 && std::string(argv[1]) == "--resume";
    if (argc != 1 && !resume) return setup;  // the game reads no other arguments
    const std::wstring folder = journal_folder();
    if (resume) {
        if (!folder.empty()) journal_file = newest_unfinished(folder, setup.recorded);
        if (journal_file == INVALID_HANDLE_VALUE) {
            std::fputs("marutebo: there is no unfinished game to continue\n", stderr);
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
