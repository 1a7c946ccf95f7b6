// The two legends the analysis report prints before its groups and its isolated wailings, as the
// report tests expect them (CR LF line ends).
#pragma once

inline constexpr const char* kGroupLegend =
    "\r\n\r\n"
    "------(各ワイリングノート同士が4秒以内のデータ群)------\r\n"
    "num = ワイリングNo ,score = Comboボーナス＋2倍ボーナスの合計値\r\n"
    "\r\n"
    "(1)ノートNo (2)ワイリング最速位置 (3)ワイリング最遅位置\r\n"
    "(4)x2ボーナス対象の最初のノート (5)x2ボーナス対象の最終ノート\r\n"
    "(6) (4)のワイリングノートからの秒数 (7) (5)のワイリングノートからの秒数\r\n"
    "(8)遅延によって増えたComboボーナス対象のNote数 (9)x2倍ボーナス対象のNote数\r\n"
    "-----------------------------------------------------------\r\n";
inline constexpr const char* kIsolatedLegend =
    "\r\n\r\n"
    "------(前後のワイリングノートとの間隔がが4秒以上)------\r\n"
    "(1)ワイリング最速位置 (2)ワイリング最遅位置 (3)Comboボーナス＋2倍ボーナスの合計値\r\n"
    "(4)x2ボーナス対象の最初のノート (5)x2ボーナス対象の最終ノート\r\n"
    "(6) (4)のワイリングノートからの秒数 (7) (5)のワイリングノートからの秒数\r\n"
    "(8)遅延によって増えたComboボーナス対象のNote数 (9)x2倍ボーナス対象のNote数\r\n"
    "(10)最高スコアかどうか(画像の赤い範囲=2,黄色い範囲=1\r\n"
    "-----------------------------------------------------------\r\n";
