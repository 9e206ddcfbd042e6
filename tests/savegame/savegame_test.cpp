// Saving and loading, through whole games and through the two calls directly. Every test
// works in a scratch folder of its own.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "savegame/save_file.h"
#include "savegame/savegame.h"
#include "text/text_rules.h"
#include "support/transcript.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder under /tmp and removes it afterwards. No two tests share files,
// so a test can check the folder's complete list of entries to prove that nothing else was
// created.
class savegame : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so the template has to be a writable array and
        // not a string literal pointer. The fatal assertion keeps the test body from running
        // without a folder.
        char folder_template[] = "/tmp/marutebo-savegame-XXXXXX";
        ASSERT_NE(mkdtemp(folder_template), nullptr);
        folder = folder_template;
    }
    // remove_all deletes a symbolic link itself and does not follow it, so the tests with links
    // and loops are cleared away like the others.
    void TearDown() override { fs::remove_all(folder); }

    // Joins by plain concatenation, so the bytes after the slash stay exactly as given. Tests rely
    // on this for CP932 names, bytes that are no text, NUL bytes and a trailing slash.
    std::string path(const std::string& name) const { return folder + "/" + name; }

    std::string folder;
};

// Binary mode keeps CR LF as two bytes, which the byte-for-byte comparisons need. A file that
// cannot be opened reads as an empty string.
std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Replaces the whole content. The temporary stream is flushed and closed at the end of the
// statement, so a chmod or a game started on the next line sees the finished file.
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Lists one level only, without descending. The names are sorted because directory_iterator
// promises no order, and the expected lists are written in sorted order.
std::vector<std::string> folder_entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// What the game prints from its start up to the first menu when the script begins with 1 and ABC.
// The opening share price of 58 belongs to the fixed seed that play runs under, so a change in the
// order of draws would break nearly every expectation here.
const std::string first_menu =
    opening() + game_start("ABC") + status_report(new_game("ABC", 58)) + menu();
// The prompt and the progress line come before any result, so they appear for a refused save as
// well. Constants in one file are initialised from top to bottom: this one must stay above saved
// and not_saved, which are built from it.
const std::string save_prompt = lines({"保存するファイル名を入れてください。(例 save.sav)"_cp932, "セーブ中"_cp932});
const std::string saved = save_prompt + lines({"セーブ完了"_cp932});
const std::string not_saved = save_prompt + lines({"セーブできませんでした!!"_cp932});
// Shared by successful and refused loads. A refusal goes straight back to the menu, while a
// success prints its own line and then a status report, which is why there is no matching constant
// for it.
const std::string load_prompt = lines({"開くファイル名を入れてください。(例 save.sav)"_cp932, "ロード中"_cp932});
const std::string not_loaded = load_prompt + lines({"ロードできませんでした!!"_cp932});
// Name, funds, total staff, usable staff, goods, warehouse capacity, debt, shops, month, shares
// held. The warehouse comes before the debt here, although save_game and load_game take the debt
// first. The size is 5+6+4+3+4+5+3+3+3+3 = 39 bytes.
const std::string new_abc_save = "ABC\r\n1000\r\n15\r\n5\r\n50\r\n200\r\n0\r\n1\r\n1\r\n0\r\n";

TEST_F(savegame, a_new_game_saved_at_once_is_the_39_byte_file_and_the_month_goes_on) {
    // The file name may follow the 8 on the same line or stand on the next one, and the final 0
    // shares a line with a name. Input is therefore taken word by word, and what follows a name is
    // left for the menu.
    EXPECT_EQ(play("1\nABC\n8 " + path("save.sav") + "\n8\n" + path("again.sav") + " 0\n"),
              first_menu + saved + menu() + saved + menu());
    EXPECT_EQ(read_file(path("save.sav")), new_abc_save);
    EXPECT_EQ(new_abc_save.size(), 39u);
    EXPECT_EQ(read_file(path("again.sav")), new_abc_save);
    EXPECT_EQ(folder_entries(folder), (std::vector<std::string>{"again.sav", "save.sav"}));
}

TEST_F(savegame, saving_over_a_longer_file_leaves_exactly_the_new_lines) {
    // The old file is more than 5000 bytes long, so a save that overwrote only its first 39 bytes
    // would leave a tail of x's behind.
    write_file(path("save.sav"), std::string(5000, 'x') + "\r\n1\r\n2\r\n");
    play("1\nABC\n8 " + path("save.sav") + "\n0\n");
    EXPECT_EQ(read_file(path("save.sav")), new_abc_save);
}

TEST_F(savegame, a_save_that_cannot_be_made_says_so_and_changes_nothing) {
    fs::create_directory(path("folder.sav"));
    write_file(path("folder.sav/inside"), "kept");
    // Three ways to fail: the target is a folder, its parent folder does not exist, or the name
    // ends in a slash. The game must return to the menu each time, and the listings below show
    // that no partial file stays behind.
    for (const std::string& target : {path("folder.sav"), path("missing/save.sav"),
                                      path("folder.sav") + "/"}) {
        EXPECT_EQ(play("1\nABC\n8 " + target + "\n0\n"), first_menu + not_saved + menu()) << target;
    }
    EXPECT_EQ(read_file(path("folder.sav/inside")), "kept");
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"folder.sav"});
    EXPECT_EQ(folder_entries(path("folder.sav")), std::vector<std::string>{"inside"});
}

TEST_F(savegame, a_write_that_fails_part_way_leaves_the_old_save_whole) {
    write_file(path("save.sav"), "OLD\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n");
    // A file-size limit would end the game with SIGXFSZ: the save holds that signal off, so
    // the write fails and the save is refused instead.
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process can raise the
    // soft one again without privileges.
    rlimit small_limit = old_limit;
    // Ten bytes is less than the 39 of the save, so the write starts and then fails part way. The
    // old file is 32 bytes long and was written before the limit took effect.
    small_limit.rlim_cur = 10;
    setrlimit(RLIMIT_FSIZE, &small_limit);
    const std::string output = play("1\nABC\n8 " + path("save.sav") + "\n0\n");
    // Restored before any assertion, since the limit holds for the whole process and would also
    // hit later tests and the test program's own output files.
    setrlimit(RLIMIT_FSIZE, &old_limit);

    EXPECT_EQ(output, first_menu + not_saved + menu());
    EXPECT_EQ(read_file(path("save.sav")), "OLD\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n");
    // The old save must be the only entry: whatever the failed attempt wrote elsewhere in the
    // folder has to be gone.
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"save.sav"});
}

TEST_F(savegame, a_save_keeps_the_files_permissions_and_writes_through_a_link) {
    write_file(path("real.sav"), "old");
    chmod(path("real.sav").c_str(), 0640);
    // The save has to reach the file behind the link. Putting a new file in place of the link's
    // own name would turn link.sav into a plain file and leave real.sav with its old text.
    fs::create_symlink(path("real.sav"), path("link.sav"));
    EXPECT_EQ(play("1\nABC\n8 " + path("link.sav") + "\n0\n"), first_menu + saved + menu());
    EXPECT_TRUE(fs::is_symlink(path("link.sav")));
    EXPECT_EQ(read_file(path("real.sav")), new_abc_save);
    // 0640 is read and write for the owner and read for the group. The comparison is exact, so an
    // added or a lost bit fails.
    EXPECT_EQ(fs::status(path("real.sav")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A link's target is looked up from the link's own folder, however many links lead there;
// a link to nothing is not followed to make a file.
TEST_F(savegame, relative_links_are_followed_from_their_own_folders_but_not_to_nothing) {
    fs::create_directories(path("saves/old"));
    write_file(path("saves/old/real.sav"), "old");
    // Two relative hops: outer.sav leads to saves/inner.sav, and that one's target old/real.sav
    // counts from saves, giving saves/old/real.sav. Looked up from the scratch folder or the
    // working folder, it would not be found.
    fs::create_symlink("old/real.sav", path("saves/inner.sav"));
    fs::create_symlink("saves/inner.sav", path("outer.sav"));
    fs::create_symlink("nowhere.sav", path("dangling.sav"));
    testing::internal::CaptureStderr();
    const std::string output = play("1\nABC\n8 " + path("outer.sav") + "\n9 " + path("outer.sav") +
                                    "\n8 " + path("dangling.sav") + "\n0\n");
    // The whole of standard error is compared, so the save and the load through outer.sav must
    // have written nothing there. Only the dangling link gives a message.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "marutebo: " + path("dangling.sav") + ": a link to a file that does not exist\n");
    EXPECT_NE(output.find(saved + menu() + load_prompt + lines({"ロード完了!!"_cp932})), std::string::npos);
    EXPECT_NE(output.find(not_saved + menu()), std::string::npos);
    EXPECT_EQ(read_file(path("saves/old/real.sav")), new_abc_save);
    EXPECT_TRUE(fs::is_symlink(path("outer.sav")) && fs::is_symlink(path("saves/inner.sav")));
    EXPECT_EQ(folder_entries(path("saves/old")), std::vector<std::string>{"real.sav"});
    EXPECT_FALSE(fs::exists(path("nowhere.sav")));
}

TEST_F(savegame, a_saved_game_loads_back_with_the_same_name_and_numbers) {
    // Names that a careless reader would change: blanks at both ends, a full-width space, a tab, a
    // CR inside the line, the longest name allowed, an empty name, and bytes that are not valid
    // CP932. All must come back byte for byte.
    for (const std::string& name : {std::string(" 丸 亀　屋\t\r "_cp932), std::string(65536, 'N'),
                                    std::string(), std::string("\xff\x81\x40")}) {
        const std::string file = path("save.sav");
        scripted_console io_save(file + "\n");
        // The numbers are stored without range checks: goods and funds are negative and usable
        // staff exceeds the total. The smallest int is written as -2147483647 - 1 because
        // 2147483648 does not fit an int literal.
        save_game(io_save.io, -250, 7, 9, -3, 12345, 2147483647, -2147483647 - 1, 42, 6, name);
        ASSERT_EQ(io_save.out.bytes, saved);

        game_state loaded;
        scripted_console io_load(file + "\n");
        // The function stands in for the clock and returns second 1. Loading reseeds from it,
        // which makes the price drawn below predictable.
        random_source random{1, [] { return std::int64_t{1}; }};
        load_game(io_load.io, random, loaded.funds, loaded.staff_total, loaded.staff_usable,
                  loaded.goods, loaded.debt, loaded.warehouse_capacity, loaded.shop_count,
                  loaded.month, loaded.shares_held, loaded.share_price, loaded.share_price_low,
                  loaded.share_price_high, loaded.store_name);
        EXPECT_EQ(loaded.store_name, name);
        EXPECT_EQ(loaded.funds, -250);
        EXPECT_EQ(loaded.staff_total, 7);
        EXPECT_EQ(loaded.staff_usable, 9);
        EXPECT_EQ(loaded.goods, -3);
        EXPECT_EQ(loaded.debt, 12345);
        EXPECT_EQ(loaded.warehouse_capacity, 2147483647);
        EXPECT_EQ(loaded.shop_count, -2147483647 - 1);
        EXPECT_EQ(loaded.month, 42);
        EXPECT_EQ(loaded.shares_held, 6);
        // The share price is not among the ten lines of the file. The load draws a new one, and at
        // second 1 that is 58, the same as in a new game.
        EXPECT_EQ(loaded.share_price, 58);
        EXPECT_EQ(io_load.out.bytes,
                  load_prompt + lines({"ロード完了!!"_cp932}) + status_report(loaded, "月のステータス"_cp932));
    }
}

TEST_F(savegame, a_load_mid_month_is_followed_by_the_settlement_of_the_loaded_month) {
    write_file(path("long-file-name-of-more-than-thirty-one-bytes.sav"),
               "丸亀屋\n5000\n20\n10\n50\n300\n0\n2\n7\n3"_cp932);  // LF alone, no last line end
    // Goods and debt are not set below, because the file's 50 and 0 equal the values of a new
    // game.
    game_state loaded = new_game("丸亀屋"_cp932, 58);
    loaded.funds = 5000;
    loaded.staff_total = 20;
    loaded.staff_usable = 10;
    loaded.warehouse_capacity = 300;
    loaded.shop_count = 2;
    loaded.month = 7;
    loaded.shares_held = 3;
    game_state next = loaded;
    next.month = 8;
    // Salaries are 20 staff at 10, so 200; 9 goods sold at 4 bring 36; the chance expense takes
    // 196. That leaves 4640, and goods fall from 50 to 41.
    next.funds = 5000 - 200 + 36 - 196;  // the load reseeds: the draws of second 1 again
    next.goods = 41;
    EXPECT_EQ(play("1\nABC\n9\n" + path("long-file-name-of-more-than-thirty-one-bytes.sav") +
                   "\n10\nx\n0\n"),
              first_menu + load_prompt + lines({"ロード完了!!"_cp932}) +
                  status_report(loaded, "月のステータス"_cp932) + menu() +
                  lines({"", "決算"_cp932, "社員の給料・・・ 20 人で、一人あたり10万円で200になります。"_cp932,
                         "商品が 9 個売れましたので、売り上げ金額は 36万円になります。"_cp932,
                         "借金はありません。"_cp932, "臨時支出が 196 万円ありました!!"_cp932}) +
                  pause_prompt + status_report(next) + menu());
}

TEST_F(savegame, a_save_mid_month_takes_no_draw_and_changes_nothing) {
    const std::string plain = play("1\nABC\n10\nx\n0\n");
    const std::string with_save = play("1\nABC\n8 " + path("s.sav") + "\n10\nx\n0\n");
    // Cuts the plain run just before its first menu, so the rest starts with that menu. After a
    // save the menu is printed again and the month must then run exactly as without the save; one
    // extra draw would change the sale or the chance event.
    EXPECT_EQ(with_save, first_menu + saved + plain.substr(first_menu.size() - menu().size()));
}

TEST_F(savegame, a_file_that_cannot_be_read_whole_is_refused_and_the_game_goes_on_unchanged) {
    write_file(path("five.sav"), "XYZ\r\n1\r\n2\r\n3\r\n4\r\n");
    write_file(path("nine.sav"), "XYZ\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n");
    write_file(path("empty.sav"), "");
    fs::create_directory(path("folder.sav"));
    // Opening a FIFO for reading normally blocks until a writer appears, so a load that opened it
    // that way would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(path("fifo.sav").c_str(), 0600), 0);  // no writer: an open would wait
    const std::string plain = play("1\nABC\n10\nx\n0\n");
    // The expected output after a refusal: the menu again, then the unchanged game's month.
    // Because a successful load reseeds and replaces the state, a refused one must do neither
    // before it is sure of the file.
    const std::string month_after_first_menu = plain.substr(first_menu.size() - menu().size());
    // The devices never end, so a load that read to the end of the file first would not return.
    // /proc/self/status has more than ten lines of text and is refused all the same.
    for (const std::string& name :
         {path("missing.sav"), path("five.sav"), path("nine.sav"), path("empty.sav"),
          path("folder.sav"), path("fifo.sav"), std::string("/dev/zero"),
          std::string("/dev/urandom"), std::string("/proc/self/status")}) {
        EXPECT_EQ(play("1\nABC\n9 " + name + "\n10\nx\n0\n"),
                  first_menu + not_loaded + month_after_first_menu)
            << name;
    }
}

TEST_F(savegame, no_line_among_the_first_ten_may_be_longer_than_a_store_name) {
    const std::string longest(65536, 'L');
    const std::string numbers = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n";
    // The limit is 65536 bytes per line without its line end, which is one LF or one CR LF. In the
    // fourth case the first CR belongs to the line and makes it 65537 bytes long.
    const std::pair<std::string, bool> cases[] = {
        {longest + "\r\n" + numbers + "9\r\n", true},          // its CR LF is not counted
        {longest + "\n" + numbers + "9", true},
        {longest + "L\r\n" + numbers + "9\r\n", false},
        {longest + "\r\r\n" + numbers + "9\r\n", false},       // a CR of its own counts
        {"A\r\n" + numbers + longest, true},                    // the last without a line end
        {"A\r\n" + numbers + longest + "L", false},
        {"A\r\n" + numbers + "9\r\n" + longest + longest, true},  // the 11th is never read
        {std::string(1 << 20, 'L'), false},
    };
    for (const auto& [text, accepted] : cases) {
        write_file(path("long.sav"), text);
        save_lines lines;
        std::string reason;
        EXPECT_EQ(read_save_lines(path("long.sav"), lines, reason), accepted) << text.size();
        EXPECT_EQ(reason, accepted ? "" : "a line is longer than 65536 bytes") << text.size();
    }
}

TEST_F(savegame, a_file_name_with_a_nul_byte_or_over_4095_bytes_is_refused_whole) {
    write_file(path("keep"), "kept");
    // Comes to 4096 bytes, one over the limit: the folder, one slash and 4095 minus the folder's
    // length in n's.
    const std::string too_long = folder + "/" + std::string(4095 - folder.size(), 'n');
    // C file calls stop at a NUL, so the first name would act on the existing file keep if it were
    // passed on unchecked. The checks after the loop show that keep is untouched and that no other
    // file was made.
    for (const std::string& name : {path("keep") + std::string(1, '\0') + "new.sav", too_long}) {
        EXPECT_EQ(play("1\nABC\n8 " + name + "\n9 " + name + "\n0\n"),
                  first_menu + not_saved + menu() + not_loaded + menu())
            << name.size();
    }
    EXPECT_EQ(read_file(path("keep")), "kept");
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"keep"});
}

TEST_F(savegame, saving_over_another_users_file_keeps_its_owner_where_root_may_set_it) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    write_file(path("theirs.sav"), "old");
    // The file is given to an unprivileged user and group. A file newly created by root would
    // belong to root, so the ids must be carried over for the checks below to hold.
    ASSERT_EQ(chown(path("theirs.sav").c_str(), 65534, 65534), 0);
    EXPECT_EQ(play("1\nABC\n8 " + path("theirs.sav") + "\n0\n"), first_menu + saved + menu());
    struct stat status {};
    ASSERT_EQ(stat(path("theirs.sav").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    EXPECT_EQ(read_file(path("theirs.sav")), new_abc_save);
}

TEST_F(savegame, a_read_only_save_loads) {
    write_file(path("read-only.sav"), "RO\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n");
    chmod(path("read-only.sav").c_str(), 0444);
    // mkdtemp makes the folder with mode 0700, which would keep the unprivileged child from
    // reaching the file at all.
    chmod(folder.c_str(), 0755);
    auto load_it = [this] {
        return play("1\nABC\n9 " + path("read-only.sav") + "\n0\n").find("RO店舗のステータス"_cp932) !=
               std::string::npos;
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(load_it());
        return;
    }
    // Root may write anything, so the load is made by an unprivileged child process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // setuid cannot be undone, so it happens in the child only. The access check proves that the
    // child really may not write the file before the load counts. _exit skips the exit handlers
    // and the fixture's TearDown, which would otherwise run a second time in the child.
    if (child == 0) _exit(setuid(65534) == 0 && access(path("read-only.sav").c_str(), W_OK) != 0 &&
                                  load_it()
                              ? 0
                              : 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The tests run under LC_ALL=C.UTF-8: names reach the disk in UTF-8.
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST_F(savegame, a_japanese_name_is_the_same_characters_on_disk_both_ways) {
    fs::create_directory(path(utf8(u8"セーブ")));
    write_file(path(utf8(u8"ゲーム.sav")), "GAME\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n");
    // The console side types CP932 bytes, while the fixture made the folder and ゲーム.sav under
    // UTF-8 names. Saving tests the conversion on the way to the disk, and loading ゲーム.sav tests
    // it on a file the game did not write.
    const std::string output = play("1\nABC\n8 " + path("セーブ/日本.sav"_cp932) + "\n9 " +
                                    path("セーブ/日本.sav"_cp932) + "\n9 " + path("ゲーム.sav"_cp932) + "\n0\n");
    EXPECT_EQ(read_file(path(utf8(u8"セーブ/日本.sav"))), new_abc_save);
    EXPECT_NE(output.find(saved + menu() + load_prompt + lines({"ロード完了!!"_cp932})), std::string::npos);
    EXPECT_NE(output.find("GAME店舗のステータス"_cp932), std::string::npos);
    EXPECT_EQ(folder_entries(path(utf8(u8"セーブ"))), std::vector<std::string>{utf8(u8"日本.sav")});
}

TEST_F(savegame, a_refused_save_or_load_says_why_on_standard_error_alone) {
    fs::create_directory(path("folder.sav"));
    write_file(path("five.sav"), "XYZ\r\n1\r\n2\r\n3\r\n4\r\n");
    write_file(path("empty.sav"), "");
    fs::create_symlink(path("loop.sav"), path("loop.sav"));
    // The system's own wording is asked for at run time, so the test does not depend on how the C
    // library phrases it.
    const std::string looping = std::strerror(ELOOP);
    const std::string no_form = not_cp932_text;
    const std::string missing = std::strerror(ENOENT);
    // shown is the name as it appears in the message: each byte that forms no character, and the
    // escape byte, becomes a question mark. An empty save_reason means that a save there would
    // succeed and overwrite the file, so that case only loads.
    const struct {
        std::string typed, shown;
        std::string save_reason, load_reason;
    } cases[] = {
        {path("missing/x.sav"), path("missing/x.sav"), missing, missing},
        {path("folder.sav"), path("folder.sav"), "not a plain file", "not a plain file"},
        {path("\xa0.sav"), path("?.sav"), no_form, no_form},
        {path("\x81"), path("?"), no_form, no_form},
        {path("\x85\x40"), path("?@"), no_form, no_form},  // a pair with no character
        // Bytes that lead no pair stand alone: the byte after them shows as it is.
        {path("\xfd\x41.sav"), path("?A.sav"), no_form, no_form},
        {path("\xfe\x41.sav"), path("?A.sav"), no_form, no_form},
        {path("\xff\x41.sav"), path("?A.sav"), no_form, no_form},
        {path("\xa0\x41.sav"), path("?A.sav"), no_form, no_form},
        {path("\x80\x41.sav"), path("?A.sav"), no_form, no_form},
        {path("five.sav"), path("five.sav"), "", "fewer than ten lines"},
        {path("empty.sav"), path("empty.sav"), "", "an empty file"},
        {path("\x1b[2J/x.sav"), path("?[2J/x.sav"), missing, missing},
        {path("loop.sav"), path("loop.sav"), looping, looping},  // a link to itself
    };
    for (const auto& c : cases) {
        std::string expected_errors = "marutebo: " + c.shown + ": " + c.load_reason + "\n";
        if (!c.save_reason.empty()) {
            // The script saves before it loads, so the save's message is put in front.
            expected_errors = "marutebo: " + c.shown + ": " + c.save_reason + "\n" + expected_errors;
        }
        const std::string parent = c.typed.substr(0, c.typed.rfind('/'));
        const std::string save = c.save_reason.empty() ? "" : "8 " + c.typed + "\n";
        testing::internal::CaptureStderr();
        const std::string output = play("1\nABC\n" + save + "9 " + c.typed + "\n0\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected_errors) << c.typed;
        EXPECT_EQ(output, first_menu + (save.empty() ? "" : not_saved + menu()) + not_loaded + menu())
            << c.typed;
    }
    EXPECT_EQ(folder_entries(folder),
              (std::vector<std::string>{"empty.sav", "five.sav", "folder.sav", "loop.sav"}));
    EXPECT_TRUE(fs::is_symlink(path("loop.sav")));
}

TEST_F(savegame, a_replaced_file_keeps_its_permission_bits_but_never_set_user_id) {
    write_file(path("tool.sav"), "old");
    chmod(path("tool.sav").c_str(), 04755);
    EXPECT_EQ(play("1\nABC\n8 " + path("tool.sav") + "\n0\n"), first_menu + saved + menu());
    struct stat status {};
    ASSERT_EQ(stat(path("tool.sav").c_str(), &status), 0);
    // The mask 07777 drops the file type and keeps the permission and special bits. 04755 must
    // become 0755: the rwx bits survive and the set-user-ID bit does not.
    EXPECT_EQ(status.st_mode & 07777, 0755u);
}

TEST_F(savegame, every_path_that_loads_saves_too_even_the_longest) {
    // Each part is 200 characters, below the usual limit of 255 for a single name. The 3 held back
    // leaves the last part at least two characters after its slash; it can have at most 202.
    std::string deep = folder;
    while (deep.size() + 1 + 200 + 3 <= longest_file_name) deep += "/" + std::string(200, 'd');
    deep += "/" + std::string(longest_file_name - deep.size() - 1, 'f');
    ASSERT_EQ(deep.size(), longest_file_name);
    fs::create_directories(deep.substr(0, deep.rfind('/')));
    const std::string output = play("1\nABC\n8 " + deep + "\n9 " + deep + "\n0\n");
    EXPECT_EQ(output.substr(0, first_menu.size() + saved.size() + menu().size() + load_prompt.size()),
              first_menu + saved + menu() + load_prompt);
    EXPECT_EQ(read_file(deep), new_abc_save);
}

// The rule the page asks before it keeps an uploaded file: the same as a load's.
TEST(holds_save_lines, takes_what_a_load_takes_and_says_why_not) {
    const std::string ten = "A\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9";
    // An empty reason means the text is accepted. The 65537 x's are one byte over the limit, and
    // the text is refused for that although it also has fewer than ten lines.
    const std::pair<std::string, std::string> cases[] = {
        {ten + "\r\n", ""},
        {ten, ""},                                          // the last line end may be missing
        {ten + "\r\nmore\r\n", ""},                        // past the tenth line is not read
        {"", "an empty file"},
        {"A\r\n1\r\n", "fewer than ten lines"},
        {std::string(65537, 'x') + "\r\n", "a line is longer than 65536 bytes"},
    };
    for (const auto& [contents, why] : cases) {
        std::string reason;
        EXPECT_EQ(holds_save_lines(contents, reason), why.empty()) << contents.substr(0, 20);
        EXPECT_EQ(reason, why) << contents.substr(0, 20);
    }
}

TEST(parse_save_number, reads_leniently_and_wraps_beyond_32_bits) {
    // Leading white space and one sign are taken, then digits up to the first other byte; without
    // digits the result is 0. Larger values keep their low 32 bits: 4294967297 is 2^32 + 1 and
    // gives 1. The twenty nines exceed 64 bits too, so stopping at a 64-bit limit would give -1
    // instead of 1661992959.
    const std::pair<std::string, int> cases[] = {
        {"12abc", 12},        {" 7", 7},     {"+5", 5},    {"-0", 0},
        {"1,000", 1},         {"abc", 0},    {"", 0},      {"- 5", 0},
        {"2147483648", -2147483647 - 1},     {"-2147483648", -2147483647 - 1},
        {"4294967297", 1},    {"\t\v\f\r\n-42\r", -42},    {"++1", 0},
        {"99999999999999999999", 1661992959},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(parse_save_number(text), value) << text;
}

TEST_F(savegame, lines_ending_in_lf_alone_read_like_cr_lf_and_other_crs_stay) {
    write_file(path("lf.sav"), "A\rB\n1\n2\n3\n4\n5\n6\n7\n8\n9\n");
    save_lines from_lf;
    std::string reason;
    ASSERT_TRUE(read_save_lines(path("lf.sav"), from_lf, reason));
    // Only a CR directly before the LF belongs to the line end. The one between A and B is part of
    // the name.
    EXPECT_EQ(from_lf[0], "A\rB");
    write_file(path("crlf.sav"), "A\rB\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9");
    save_lines from_crlf;
    ASSERT_TRUE(read_save_lines(path("crlf.sav"), from_crlf, reason));
    EXPECT_EQ(from_crlf, from_lf);
}

}  // namespace
