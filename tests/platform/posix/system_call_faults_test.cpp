// Every fault at every step of a save, made through the system-call seam: each call in turn
// fails with EIO, ENOSPC or EINTR, or the process stops just before it. Whatever happens, the
// save's name holds the old file or the new one, whole; a save said to be made is the new one
// and a refused one says why and changed nothing; a failure to write or flush the new
// content, or to rename it into place, is never taken for a save. A failed save leaves
// nothing behind; a stopped one at most its temporary file, which is whole where the system
// has unnamed files (the file is named only once it is whole).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix/system_calls.h"
#include "support/load_whole.h"

namespace {

namespace fs = std::filesystem;
using system_calls::call;

const std::string old_save = "OLD\r\n1000\r\n15\r\n5\r\n50\r\n200\r\n0\r\n1\r\n1\r\n0\r\n";
const std::string new_save = "NEW\r\n2000\r\n15\r\n5\r\n50\r\n200\r\n0\r\n1\r\n2\r\n0\r\n";

// What the hook does: it notes every call, and the call numbered fault_at fails with
// fault_error or, with stop, the process ends just before it. Without unnamed files, the
// open of the save's unnamed file (O_TMPFILE) fails as on a file system that has none, and
// the save makes a named file instead: each of its steps fails in turn too.
std::vector<call> calls;
std::size_t fault_at = SIZE_MAX;
int fault_error = 0;
bool stop = false;
bool unnamed_files = true;

int hook(call which, int flags) {
    if (!unnamed_files && which == call::openat && (flags & O_TMPFILE) == O_TMPFILE) {
        return EOPNOTSUPP;
    }
    calls.push_back(which);
    if (calls.size() - 1 != fault_at) return 0;
    if (stop) _exit(0);
    return fault_error;
}

std::string read_whole(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct save_folder {
    fs::path path;
    explicit save_folder(bool with_old_save) {
        char name[] = "/tmp/marutebo-faults-XXXXXX";
        path = mkdtemp(name);
        if (with_old_save) std::ofstream(path / "game.sav", std::ios::binary) << old_save;
    }
    ~save_folder() { fs::remove_all(path); }
    std::string target() const { return (path / "game.sav").string(); }
    // Every other file in the folder.
    std::vector<std::string> left() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path)) {
            if (entry.path().filename() != "game.sav") names.push_back(entry.path().filename());
        }
        return names;
    }
};

void start_counting(std::size_t at) {
    calls.clear();
    fault_at = at;
}

// The calls of a save that nothing disturbs.
std::vector<call> calls_of_a_clean_save(bool with_old_save) {
    save_folder folder(with_old_save);
    start_counting(SIZE_MAX);
    system_calls::hook = hook;
    std::string reason;
    EXPECT_TRUE(replace_file_whole(folder.target(), new_save, reason)) << reason;
    system_calls::hook = nullptr;
    return calls;
}

// A fault that the save may not survive: writing or flushing the new content, and every
// call up to the rename that puts it in place, but for an interrupted write, which is made
// again, the unnamed file (a named one is made instead) and the link that names it.
bool must_refuse(const std::vector<call>& clean, std::size_t at, int error) {
    const auto rename = std::find(clean.begin(), clean.end(), call::renameat) - clean.begin();
    switch (clean[at]) {
        case call::write: return error != EINTR;
        case call::fchmod:
        case call::renameat:
        case call::open: return true;
        case call::fsync: return static_cast<std::ptrdiff_t>(at) < rename;
        default: return false;
    }
}

// Replacing a save or making a new one; with the unnamed file or with a named one.
class a_failing_call : public testing::TestWithParam<std::tuple<bool, bool>> {
  protected:
    void SetUp() override { unnamed_files = std::get<1>(GetParam()); }
    const bool with_old_save = std::get<0>(GetParam());
};

TEST_P(a_failing_call, leaves_the_old_file_or_the_new_one_whole_and_says_why) {
    const std::vector<call> clean = calls_of_a_clean_save(with_old_save);
    ASSERT_GT(clean.size(), 5u);
    for (std::size_t at = 0; at < clean.size(); ++at) {
        for (int error : {EIO, ENOSPC, EINTR}) {
            SCOPED_TRACE("call " + std::to_string(at) + " of " + std::to_string(clean.size()) +
                         " fails with " + std::strerror(error));
            save_folder folder(with_old_save);
            start_counting(at);
            fault_error = error;
            system_calls::hook = hook;
            std::string reason;
            const bool saved = replace_file_whole(folder.target(), new_save, reason);
            system_calls::hook = nullptr;
            const bool exists = fs::exists(folder.target());
            const std::string held = exists ? read_whole(folder.target()) : "";
            if (saved) {
                EXPECT_EQ(held, new_save);
                EXPECT_EQ(reason, "");
                EXPECT_FALSE(must_refuse(clean, at, error));
            } else {
                EXPECT_EQ(reason, std::strerror(error));
                EXPECT_EQ(held, with_old_save ? old_save : "");
                EXPECT_EQ(exists, with_old_save);
            }
            EXPECT_EQ(folder.left(), std::vector<std::string>{});
        }
    }
}

TEST_P(a_failing_call, stopping_the_process_before_it_leaves_the_old_file_or_the_new_one) {
    const std::vector<call> clean = calls_of_a_clean_save(with_old_save);
    for (std::size_t at = 0; at <= clean.size(); ++at) {
        SCOPED_TRACE("stopped before call " + std::to_string(at) + " of " +
                     std::to_string(clean.size()));
        save_folder folder(with_old_save);
        const pid_t saver = fork();
        ASSERT_GE(saver, 0);
        if (saver == 0) {
            start_counting(at);
            stop = true;
            system_calls::hook = hook;
            std::string reason;
            _exit(replace_file_whole(folder.target(), new_save, reason) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(saver, &status, 0), saver);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const std::string held = fs::exists(folder.target()) ? read_whole(folder.target()) : "";
        EXPECT_TRUE(held == (with_old_save ? old_save : "") || held == new_save) << held;
        EXPECT_TRUE(at < clean.size() || held == new_save) << "not stopped, yet not saved";
        for (const std::string& name : folder.left()) {
            EXPECT_EQ(name.rfind(".marutebo-save-", 0), 0u) << name;
            if (unnamed_files) {
                EXPECT_EQ(read_whole(folder.path / name), new_save) << name;
            }
        }
    }
}

// A file system that keeps no modes (FUSE FAT, some CIFS and NTFS mounts) refuses every
// fchmod, each in its own words: the save is made all the same, with the mode that file
// system gives. Any other error of fchmod is a fault, and the old save stays.
int refuse_modes(call which, int) { return which == call::fchmod ? fault_error : 0; }

TEST(a_refused_mode, is_saved_past_on_a_file_system_without_modes_and_fails_otherwise) {
    const struct {
        int error;
        bool saved;
    } cases[] = {{EPERM, true}, {ENOTSUP, true}, {EOPNOTSUPP, true}, {ENOSYS, true},
                 {EINVAL, true}, {EIO, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        save_folder folder(true);
        fault_error = c.error;
        system_calls::hook = refuse_modes;
        std::string reason;
        EXPECT_EQ(replace_file_whole(folder.target(), new_save, reason), c.saved) << reason;
        system_calls::hook = nullptr;
        EXPECT_EQ(read_whole(folder.target()), c.saved ? new_save : old_save);
        EXPECT_EQ(reason, c.saved ? "" : std::strerror(c.error));
        EXPECT_EQ(folder.left(), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(
    saves, a_failing_call, testing::Combine(testing::Bool(), testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) ? "replacing" : "new") +
               (std::get<1>(info.param) ? "_unnamed_file" : "_named_file");
    });

}  // namespace

// Where the held file cannot be opened again through /proc (none in a chroot; some FUSE file
// systems once the file has been replaced), it is opened by its name, and another game's save
// renamed over that name just then is the file found: the look-up is made again and finds it,
// so a save is not refused for another save's whole file, and a load reads that file whole.
std::string replaced_meanwhile;
bool replaced_once = false;

int replace_before_opening_by_name(call which, int flags) {
    if (which == call::open) return ENOENT;  // as if there were no /proc
    // The file opened by its name to write or read it, not a name held on the way there.
    const bool by_name = which == call::openat && (flags & O_NOFOLLOW) != 0 && (flags & O_PATH) == 0;
    if (by_name && !replaced_once) {
        replaced_once = true;
        const std::string other = replaced_meanwhile + ".other";
        std::ofstream(other, std::ios::binary) << new_save;
        std::rename(other.c_str(), replaced_meanwhile.c_str());
    }
    return 0;
}

TEST(a_name_replaced_by_another_save, is_looked_up_again_to_save_and_to_load) {
    for (const bool saving : {true, false}) {
        SCOPED_TRACE(saving ? "saving" : "loading");
        save_folder folder(true);
        replaced_meanwhile = folder.target();
        replaced_once = false;
        system_calls::hook = replace_before_opening_by_name;
        std::string reason, read;
        bool done = false;
        if (saving) {
            done = replace_file_whole(folder.target(), "THIRD", reason);
        } else {
            file_to_read file;
            done = open_file_to_read(folder.target(), file, reason);
            char bytes[100];
            for (std::ptrdiff_t got; done && (got = read_file_part(file, bytes, sizeof bytes, reason)) > 0;) {
                read.append(bytes, static_cast<std::size_t>(got));
            }
            close_file_to_read(file);
        }
        system_calls::hook = nullptr;
        EXPECT_TRUE(replaced_once);
        EXPECT_TRUE(done) << reason;
        EXPECT_EQ(read_whole(folder.target()), saving ? "THIRD" : new_save);
        EXPECT_EQ(read, saving ? "" : new_save);
    }
}

// Every call of a load, failed in turn, for a name in the current folder and a path: the load
// is refused with that call's error as its reason, and the file stays as it was. A close may
// fail unheeded: it lets go of a folder or a name held on the way, or of the file once its
// bytes are in hand.
int count_calls(call which, int) {
    calls.push_back(which);
    return calls.size() - 1 == fault_at ? fault_error : 0;
}

TEST(a_failing_call_of_a_load, refuses_the_load_with_its_reason) {
    save_folder folder(true);
    const fs::path before = fs::current_path();
    fs::current_path(folder.path);
    for (const std::string& name : {std::string("game.sav"), folder.target()}) {
        start_counting(SIZE_MAX);
        system_calls::hook = count_calls;
        std::string bytes, reason;
        EXPECT_TRUE(load_whole(name, bytes, reason)) << reason;
        system_calls::hook = nullptr;
        EXPECT_EQ(bytes, old_save);
        const std::vector<call> clean = calls;
        for (std::size_t at = 0; at < clean.size(); ++at) {
            SCOPED_TRACE(name + ": call " + std::to_string(at) + " of " + std::to_string(clean.size()));
            start_counting(at);
            fault_error = EIO;
            system_calls::hook = count_calls;
            bytes.clear();
            reason.clear();
            const bool loaded = load_whole(name, bytes, reason);
            system_calls::hook = nullptr;
            if (clean[at] == call::close) {
                EXPECT_TRUE(loaded) << reason;
            } else {
                EXPECT_FALSE(loaded);
                EXPECT_EQ(reason, std::strerror(EIO));
            }
            EXPECT_EQ(read_whole(folder.target()), old_save);
        }
    }
    fs::current_path(before);
}
