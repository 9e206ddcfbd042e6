// Every fault at every step of a save on Windows, made through the system-call seam and run
// under wine: each call in turn fails (a full disk, access denied, a device error); Ctrl-C
// arrives just before it, the way the console's handler takes it; or the process is killed
// just before it. Whatever happens, the save's name holds the old file or the new one, whole;
// a save said to be made is the new one and a refused one says why and changed nothing.
// Ctrl-C while the game looks at the old file ends the game at once; from the temporary
// file's making on, the save lands first and the game ends after it, with Ctrl-C's status.
// Ctrl-C and the kill end the process, so each of those runs this program again as a child
// that makes one save.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_setup.h"
#include "platform/file_system.h"
#include "platform/windows/console_control.h"
#include "platform/windows/system_calls.h"
#include "support/load_whole.h"

namespace {

namespace fs = std::filesystem;
using system_calls::call;

const std::string old_save = "OLD\r\n1000\r\n15\r\n5\r\n50\r\n200\r\n0\r\n1\r\n1\r\n0\r\n";
const std::string new_save = "NEW\r\n2000\r\n15\r\n5\r\n50\r\n200\r\n0\r\n1\r\n2\r\n0\r\n";
constexpr DWORD control_c_exit = 0xC000013A;  // STATUS_CONTROL_C_EXIT
constexpr UINT killed = 9;

// What the hook does at the call numbered fault_at: fails it with fault_error, takes Ctrl-C
// as the console's handler would, or kills the process. Every call is noted.
enum class fault { fail, control_c, kill };
std::vector<call> calls;
std::vector<DWORD> dispositions;        // of each call, as the hook is told it
std::vector<DWORD> clean_dispositions;  // of the last clean save's calls
std::size_t fault_at = SIZE_MAX;
DWORD fault_error = 0;
fault what = fault::fail;

DWORD hook(call which, DWORD disposition) {
    calls.push_back(which);
    dispositions.push_back(disposition);
    if (calls.size() - 1 != fault_at) return 0;
    if (what == fault::control_c) take_console_control();
    if (what == fault::kill) TerminateProcess(GetCurrentProcess(), killed);
    return what == fault::fail ? fault_error : 0;
}

std::string read_whole(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct save_folder {
    fs::path path;
    explicit save_folder(bool with_old_save) {
        static int made = 0;
        path = fs::current_path() / ("faults-" + std::to_string(++made));
        fs::remove_all(path);
        fs::create_directory(path);
        if (with_old_save) std::ofstream(path / "game.sav", std::ios::binary) << old_save;
    }
    ~save_folder() { fs::remove_all(path); }
    std::string target() const { return (path / "game.sav").string(); }
    std::string held() const { return fs::exists(target()) ? read_whole(target()) : ""; }
    // Every other file in the folder.
    std::vector<std::string> left() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path)) {
            if (entry.path().filename() != "game.sav") names.push_back(entry.path().filename().string());
        }
        return names;
    }
};

bool save_with_fault(const std::string& target, std::size_t at, fault how, std::string& reason) {
    calls.clear();
    dispositions.clear();
    fault_at = at;
    what = how;
    system_calls::hook = hook;
    const bool saved = replace_file_whole(target, new_save, reason);
    system_calls::hook = nullptr;
    return saved;
}

std::vector<call> calls_of_a_clean_save(bool with_old_save) {
    save_folder folder(with_old_save);
    std::string reason;
    EXPECT_TRUE(save_with_fault(folder.target(), SIZE_MAX, fault::fail, reason)) << reason;
    clean_dispositions = dispositions;
    return calls;
}

// The game first looks at the file it replaces (opened and closed); the save proper begins
// with the temporary file, the file made new (CREATE_NEW), as the last clean save's calls say.
std::size_t temporary_made_at(const std::vector<call>& clean) {
    for (std::size_t at = 0; at < clean.size(); ++at) {
        if (clean[at] == call::create_file && clean_dispositions[at] == CREATE_NEW) return at;
    }
    ADD_FAILURE() << "the save made no new file";
    return clean.size();
}

// The system's own message for an error, as the game reports it.
std::string message_of(DWORD error) {
    char* message = nullptr;
    const DWORD size = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&message), 0, nullptr);
    std::string text(message != nullptr ? message : "", size);
    LocalFree(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text.empty() ? "error " + std::to_string(error) : text;
}

// One save in a child process (this program again), disturbed at one call; its exit status,
// or none when wine could not start the child (it now and then fails CreateProcess with
// "Internal error" while the machine is busy).
std::optional<DWORD> save_in_a_child(const save_folder& folder, std::size_t at, fault how) {
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(program) + L"\" --one-save " +
                           (how == fault::kill ? L"kill " : L"control-c ") + std::to_wstring(at) +
                           L" \"" + folder.path.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &child)) {
        return std::nullopt;
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    return status;
}

// The child: one save, disturbed at the call given. A save that the disturbance did not end
// says so by its status.
int one_save(const std::string& how, std::size_t at, const std::string& folder) {
    std::string reason;
    const bool saved = save_with_fault(folder + "\\game.sav", at,
                                       how == "kill" ? fault::kill : fault::control_c, reason);
    return saved ? 1 : 2;
}

class a_save : public testing::TestWithParam<bool> {
  protected:
    const bool with_old_save = GetParam();
    const std::string before = with_old_save ? old_save : "";
};

TEST_P(a_save, with_a_failing_call_leaves_the_old_file_or_the_new_one_and_says_why) {
    const std::vector<call> clean = calls_of_a_clean_save(with_old_save);
    ASSERT_GE(clean.size(), 6u);
    for (std::size_t at = 0; at < clean.size(); ++at) {
        for (DWORD error : {ERROR_DISK_FULL, ERROR_ACCESS_DENIED, ERROR_WRITE_FAULT}) {
            SCOPED_TRACE("call " + std::to_string(at) + " of " + std::to_string(clean.size()) +
                         " fails: " + message_of(error));
            save_folder folder(with_old_save);
            fault_error = error;
            std::string reason;
            const bool saved = save_with_fault(folder.target(), at, fault::fail, reason);
            // Only closing the file looked at before the save may fail unnoticed.
            const bool may_pass = clean[at] == call::close_handle && at < temporary_made_at(clean);
            if (saved) {
                EXPECT_TRUE(may_pass);
                EXPECT_EQ(folder.held(), new_save);
                EXPECT_EQ(reason, "");
            } else {
                EXPECT_EQ(reason, message_of(error));
                EXPECT_EQ(folder.held(), before);
                EXPECT_EQ(fs::exists(folder.target()), with_old_save);
            }
            EXPECT_EQ(folder.left(), std::vector<std::string>{});
        }
    }
}

TEST_P(a_save, with_control_c_at_any_step_ends_the_game_after_the_save_lands) {
    const std::vector<call> clean = calls_of_a_clean_save(with_old_save);
    for (std::size_t at = 0; at < clean.size(); ++at) {
        SCOPED_TRACE("Ctrl-C before call " + std::to_string(at) + " of " +
                     std::to_string(clean.size()));
        save_folder folder(with_old_save);
        const std::optional<DWORD> status = save_in_a_child(folder, at, fault::control_c);
        if (!status) GTEST_SKIP() << "cannot start the child: " << message_of(GetLastError());
        EXPECT_EQ(*status, control_c_exit);
        EXPECT_EQ(folder.held(), at < temporary_made_at(clean) ? before : new_save);
        EXPECT_EQ(folder.left(), std::vector<std::string>{});
    }
}

TEST_P(a_save, killed_at_any_step_leaves_the_old_file_or_the_new_one) {
    const std::vector<call> clean = calls_of_a_clean_save(with_old_save);
    for (std::size_t at = 0; at < clean.size(); ++at) {
        SCOPED_TRACE("killed before call " + std::to_string(at) + " of " +
                     std::to_string(clean.size()));
        save_folder folder(with_old_save);
        const std::optional<DWORD> status = save_in_a_child(folder, at, fault::kill);
        if (!status) GTEST_SKIP() << "cannot start the child: " << message_of(GetLastError());
        EXPECT_EQ(*status, killed);
        const std::string held = folder.held();
        EXPECT_TRUE(held == before || held == new_save) << held;
        // At most the hidden temporary file is left.
        for (const std::string& name : folder.left()) {
            EXPECT_EQ(name.rfind(".marutebo-save-", 0), 0u) << name;
        }
    }
}

// Every call of a load, failed in turn: the load is refused with that call's error as its
// reason, and the file is as it was. Only the close, once the bytes are in hand, may fail
// unheeded.
bool load_with_fault(const std::string& name, std::size_t at, std::string& bytes,
                     std::string& reason) {
    calls.clear();
    dispositions.clear();
    fault_at = at;
    what = fault::fail;
    system_calls::hook = hook;
    const bool loaded = load_whole(name, bytes, reason);
    system_calls::hook = nullptr;
    return loaded;
}

TEST(a_load, with_a_failing_call_is_refused_and_says_why) {
    save_folder folder(true);
    std::string bytes, reason;
    ASSERT_TRUE(load_with_fault(folder.target(), SIZE_MAX, bytes, reason)) << reason;
    ASSERT_EQ(bytes, old_save);
    const std::vector<call> clean = calls;
    for (std::size_t at = 0; at < clean.size(); ++at) {
        for (DWORD error : {ERROR_ACCESS_DENIED, ERROR_READ_FAULT}) {
            SCOPED_TRACE("call " + std::to_string(at) + " of " + std::to_string(clean.size()) +
                         " fails: " + message_of(error));
            fault_error = error;
            bytes.clear();
            reason.clear();
            const bool loaded = load_with_fault(folder.target(), at, bytes, reason);
            if (clean[at] == call::close_handle) {
                EXPECT_TRUE(loaded) << reason;
            } else {
                EXPECT_FALSE(loaded);
                EXPECT_EQ(reason, message_of(error));
            }
            EXPECT_EQ(folder.held(), old_save);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(saves, a_save, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "replacing" : "new");
});

}  // namespace

int main(int argc, char** argv) {
    set_up_console();  // the save holds off Ctrl-C through the console's lock that this makes
    if (argc == 5 && std::string(argv[1]) == "--one-save") {
        return one_save(argv[2], std::stoul(argv[3]), argv[4]);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
