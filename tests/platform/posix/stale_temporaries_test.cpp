// What a save killed between naming its new file and renaming it leaves behind (a whole
// .marutebo-save-* file) is removed by a later save in that folder once it is an hour old; a
// younger one may be another game's save in flight and stays, and so does anything that is
// not a plain file of the player's.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/file_system.h"

namespace {

namespace fs = std::filesystem;

const std::string save = "NEW\r\n2000\r\n15\r\n5\r\n50\r\n200\r\n0\r\n1\r\n2\r\n0\r\n";

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

void make_file(const fs::path& path, std::chrono::minutes age) {
    std::ofstream(path, std::ios::binary) << save;
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

TEST(a_save, removes_the_players_stale_temporary_files_and_keeps_fresh_ones) {
    char name[] = "/tmp/marutebo-stale-XXXXXX";
    const fs::path folder = mkdtemp(name);
    using std::chrono::minutes;
    make_file(folder / ".marutebo-save-stale123", minutes(61));
    make_file(folder / ".marutebo-save-fresh123", minutes(59));
    make_file(folder / "other.sav", minutes(600));
    fs::create_directory(folder / ".marutebo-save-folder");
    fs::create_symlink(folder / "other.sav", folder / ".marutebo-save-link");
    std::string reason;
    ASSERT_TRUE(replace_file_whole((folder / "game.sav").string(), save, reason)) << reason;
    EXPECT_EQ(names_in(folder),
              (std::set<std::string>{".marutebo-save-fresh123", ".marutebo-save-folder",
                                     ".marutebo-save-link", "game.sav", "other.sav"}));
    fs::remove_all(folder);
}

// Another user's file of that name, however old, is theirs to remove.
TEST(a_save, keeps_another_users_stale_temporary_file) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another user";
    char name[] = "/tmp/marutebo-stale-XXXXXX";
    const fs::path folder = mkdtemp(name);
    const fs::path theirs = folder / ".marutebo-save-theirs12";
    make_file(theirs, std::chrono::minutes(120));
    ASSERT_EQ(chown(theirs.c_str(), 1, 1), 0);
    std::string reason;
    ASSERT_TRUE(replace_file_whole((folder / "game.sav").string(), save, reason)) << reason;
    EXPECT_TRUE(fs::exists(theirs));
    fs::remove_all(folder);
}

}  // namespace
