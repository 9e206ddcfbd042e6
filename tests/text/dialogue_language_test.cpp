// The game's lines in English by the catalog made from po/en.po: each kind of line, with names,
// numbers (negative ones too) and long names kept as the game wrote them; both languages.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "text/dialogue_language.h"
#include "text/text_session.h"

namespace {

const dialogue_catalog& english() {
    static const dialogue_catalog catalog = [] {
        std::ifstream file(ENGLISH_CATALOG, std::ios::binary);
        const std::string mo((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        dialogue_catalog read;
        EXPECT_TRUE(read_catalog(mo, read)) << ENGLISH_CATALOG;
        return read;
    }();
    return catalog;
}

TEST(DialogueInEnglish, EachKindOfLineKeepsItsNumbersAndNames) {
    const struct {
        std::string japanese, english;
    } lines[] = {
        {"丸亀屋店舗のステータス", "丸亀屋's store: status"},
        {"店店舗この名前ではじめます。", "店's store: the game starts with this name."},
        // A name that holds the game's own words is the name still.
        {"人店舗のステータス", "人's store: status"},
        {"決算店舗この名前ではじめます。", "決算's store: the game starts with this name."},
        {"店舗店舗のステータス", "店舗's store: status"},
        {"残り資金 -2147483648 万円", "funds -2147483648 (10k yen)"},
        {"社員 5/15 人", "staff 5/15 (usable/total)"},
        {"商品 -3 / 200 個", "goods -3 / 200 (stock / room)"},
        {"12月", "12 (month)"},
        {"3月のステータス", "3 (month): status"},
        {"社員の給料・・・ 15 人で、一人あたり10万円で150になります。",
         "Staff pay... 15 people at 10 (10k yen) each: 150 (10k yen)."},
        {"商品が 0 個売れましたので、売り上げ金額は 0万円になります。", "Goods: 0 sold, so the takings are 0 (10k yen)."},
        {"では、 5 株売ります。", "So, 5 shares sold."},
        {"では、店を建てます。特急工事ですので１ヶ月でできます。",
         "Then the shop is built: a rush job, done within the month."},
        {"marutebo: セーブ.sav: not a plain file", "marutebo: セーブ.sav: not a plain file"},
        {"----------------------", "----------------------"},
        {"", ""},
    };
    for (const auto& line : lines) EXPECT_EQ(translated_line(line.japanese, english()), line.english);
    const std::string long_name(4096, 'A');
    EXPECT_EQ(translated_line(long_name + "店舗のステータス", english()), long_name + "'s store: status");
}

// The game's CP932 in pieces, as a pipe brings it: the same lines whatever the pieces.
TEST(DialogueInEnglish, ShowsEachWholeLineInOneOrBothLanguages) {
    const std::string game = "\x8c\x88\x8e\x5a\n"                 // 決算
                             "\x8a\xdb\x93\x58\x95\xdc\x82\xcc\x83\x58\x83\x65\x81\x5b\x83\x5e\x83\x58\n"  // 丸店舗のステータス
                             "------\n";
    for (const auto& [language, shown] :
         {std::pair{dialogue_language::english, std::string("Month-end settlement\n丸's store: status\n------\n")},
          std::pair{dialogue_language::both,
                    std::string("決算\nMonth-end settlement\n丸店舗のステータス\n丸's store: status\n------\n")}}) {
        for (std::size_t piece = 1; piece <= game.size(); ++piece) {
            text_session session;
            dialogue_translation translation{language, &english(), {}, {}};
            std::string utf8;
            for (std::size_t at = 0; at < game.size(); at += piece) {
                show_game_dialogue(session, translation, std::string_view(game).substr(at, piece), false, utf8);
            }
            show_game_dialogue(session, translation, "", true, utf8);
            EXPECT_EQ(utf8, shown) << piece;
        }
    }
}

TEST(DialogueInEnglish, RefusesWhatIsNoCatalog) {
    dialogue_catalog catalog;
    EXPECT_FALSE(read_catalog("", catalog));
    EXPECT_FALSE(read_catalog(std::string(40, '\0'), catalog));
    std::string cut = "\xde\x12\x04\x95" + std::string(16, '\0');
    cut[8] = 5;  // five strings, whose tables lie past the end
    cut[12] = 100;
    EXPECT_FALSE(read_catalog(cut, catalog));
}

}  // namespace
