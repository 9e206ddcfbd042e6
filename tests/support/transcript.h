// Helpers for tests that play whole games in-process and compare exact transcripts. The
// expected lines are literals compiled to CP932 like the game's own, so they compare byte for
// byte with what the game writes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/console.h"
#include "foundation/game_state.h"
#include "foundation/string_console.h"
#include "game/entry.h"

// Plays the whole program on the given input under a clock frozen at the given second.
inline std::string play(const std::string& input, std::int64_t clock_seconds = 1) {
    string_input in(input);
    string_output out;
    play_marutebo(in, out, [clock_seconds] { return clock_seconds; });
    return out.bytes;
}

// Each line followed by its line break. (Views, not strings: Clang 14 crashes on a list of
// std::string that mixes plain literals with CP932 ones in a const variable's initializer.)
inline std::string lines(std::initializer_list<std::string_view> texts) {
    std::string joined;
    for (std::string_view text : texts) {
        joined += text;
        joined += '\n';
    }
    return joined;
}

inline std::string opening() {
    return lines({"マルテボVer1.3.1"_cp932, "", "--------------------------------------",
                  "ゲームを始めますか?(y→1/n→2)"_cp932});
}

inline std::string game_start(const std::string& name) {
    return lines({"それではゲーム本編開始します。"_cp932, "はじめる店の名前を入力してください"_cp932,
                  name + "店舗この名前ではじめます。"_cp932});
}

inline std::string menu() {
    return lines({"何をしますか？"_cp932, "(終わる→0 社員を集める→1 商品仕入れ→2 店を作る→3)"_cp932,
                  "(借金する→4 借金返済→5 株購入→6 株売る→7 セーブ→8)"_cp932,
                  "(ロード→9 何もしない→10)"_cp932});
}

inline std::string status_report(const game_state& g, const std::string& month_suffix = "月"_cp932) {
    const std::string rule(64, '-');
    auto n = [](int value) { return std::to_string(value); };
    return lines({rule, "", "", g.store_name + "店舗のステータス"_cp932, rule,
                  n(g.month) + month_suffix, "----------------------",
                  "残り資金 "_cp932 + n(g.funds) + " 万円"_cp932,
                  "社員 "_cp932 + n(g.staff_usable) + "/" + n(g.staff_total) + " 人"_cp932,
                  "商品 "_cp932 + n(g.goods) + " / " + n(g.warehouse_capacity) + " 個"_cp932,
                  "店の数 "_cp932 + n(g.shop_count) + " 店"_cp932, "借金 "_cp932 + n(g.debt) + " 万円"_cp932,
                  "株所有数 "_cp932 + n(g.shares_held) + " 株"_cp932,
                  "株価格 "_cp932 + n(g.share_price) + " 万円/１株"_cp932, ""});
}

// A new game named as given, in month 1 with the given share price.
inline game_state new_game(const std::string& name, int share_price) {
    game_state g;
    g.store_name = name;
    g.share_price = share_price;
    return g;
}

inline const std::string invalid_choice =
    lines({"正しい入力では、ありません!!"_cp932, "もう一度入力してください!!"_cp932, ""});

inline const std::string pause_prompt =
    lines({"何か1文字を入力し、エンターキーを押してください。"_cp932});

// A console over strings, for calling one operation directly.
struct scripted_console {
    string_input in;
    string_output out;
    console io{in, out};
    explicit scripted_console(const std::string& input) : in(input) {}
    std::string rest_of_input() const { return in.rest(); }
};
