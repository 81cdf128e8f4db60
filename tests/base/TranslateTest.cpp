/*
 * Checks the translated texts and the reader for compiled gettext catalogs. A Tr carries the
 * English text, which is also its key, and looks up the translation when it is used, through the
 * translator set at that moment; with none set, the Japanese catalog answers. The catalog reader
 * is tested apart from that, on a small catalog built in memory, first whole and then cut short at
 * each length.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/MoCatalog.h"
#include "base/Translate.h"

namespace {

// Sets a translator for one test and puts the default back.
struct ScopedTranslator {
    explicit ScopedTranslator(const ITranslator& t) { SetTranslator(&t); }
    // Puts back the default, not the translator that was set before, so one of these inside
    // another would end the outer one's effect too.
    ~ScopedTranslator() { SetTranslator(nullptr); }
};

// The window's texts, in the built-in catalog exactly as the player is to see them.
TEST(TranslateTest, BuiltInCatalogHoldsTheJapaneseTexts) {
    // The English side is the lookup key and has to match the source text byte for byte, with its
    // '&', tabs and line breaks. '&' marks the menu's access key and what follows the tab is the
    // shortcut. The %d fields must stay in the order of the arguments, and the patterns between
    // the bars of the file filter must stay as they are. The last entry is a path, so the language
    // also chooses which manual is opened.
    const struct {
        const char* english;
        const char* japanese;
    } cases[] = {
        {"&Game", "ゲーム(&G)"},
        {"&Open Stage File...\tF5", "ステージファイルを開く(&O)...\tF5"},
        {"E&xit\tAlt+F4", "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)\tAlt+F4"},
        {"&Options", "設定(&O)"},
        {"&Full Screen\tF4", "ﾌﾙｽｸﾘｰﾝ(&F)\tF4"},
        {"&Background Music", "BGM (&B)"},
        {"&None", "なし(&N)"},
        {"&MIDI", "MIDI (&M)"},
        {"&WAVE", "WAVE (&W)"},
        {"Sound &Effects", "効果音有効(&W)"},
        {"A&dvanced", "詳細設定(&D)"},
        {"&Input Devices", "操作デバイス(&I)"},
        {"&Keyboard", "キーボード有効(&K)"},
        {"&Joystick", "ジョイスティック有効(&J)"},
        {"Don't Use &Video Memory", "VRAMを使わない(&V)"},
        {"Show &FPS", "FPS表示(&F)"},
        {"Window &Size", "ウィンドウサイズ(&S)"},
        {"×&%d  (%d × %d)", "×&%d  (%d × %d)"},
        {"Scale by &Whole Multiples", "整数倍で拡大(&I)"},
        {"Scale to &Fill the Window", "ウィンドウいっぱいに拡大(&A)"},
        {"&Help", "ヘルプ(&H)"},
        {"&Manual\tF1", "マニュアル(&M)\tF1"},
        {"&About Quillorvane...", "バージョン情報(&A)..."},
        {"About Quillorvane", "ﾊﾞｰｼﾞｮﾝ情報"},
        {"Input", "入力ダイアログ"},
        {"Please enter a value.", "入力してください"},
        {"Cancel", "ｷｬﾝｾﾙ"},
        {"Notice", "お知らせ"},
        {"Close", "閉じる"},
        {"How to play, how to make stages and what the settings do are all in the manual below.",
         "遊び方、ステージの作り方、設定のことは、下のマニュアルに載っています。"},
        {"Open the Manual", "マニュアルを開く"},
        {"Quillorvane Manual", "Quillorvane マニュアル"},
        {"Address", "アドレス"},
        {"The browser could not be opened. Copy this address and open it in your browser.",
         "ブラウザを開けませんでした。このアドレスをコピーして、ブラウザで開いてください。"},
        {"No stage file is open.\n\nPress F5 to choose a file to open\n"
         "(a stage set .qvl or a single stage .qmp).\n\nPress Alt+F4 to quit.",
         "ステージファイルが開かれていません。\n\nF5 キーを押すと、開くファイルを選べます。\n"
         "(ステージセット .qvl か 単体ステージ .qmp)\n\nAlt+F4 を押すと終了します。"},
        {"Rendering Interval", "レンダリング間隔"},
        {"Enter the rendering interval (1 to 8):", "レンダリング間隔(1～8)を入力してね～"},
        {"The rendering interval must be from 1 to 8.", "レンダリング間隔は1から8までだよぉ～"},
        {"Quillorvane is already running.", "二重起動はできません"},
        {"The pattern data is damaged.", "パターンデータが異常です"},
        {"This kind of file is not supported.", "サポートしていない拡張子です"},
        {"Stage sets (*.qvl)|*.qvl|Single stages (*.qmp)|*.qmp",
         "ステージファイル(*.qvl)|*.qvl|単体ステージ (*.qmp)|*.qmp"},
        {"manual/en.html", "manual/index.html"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JapaneseTranslator().Translate(c.english), c.japanese) << c.english;
        // This translator returns the key itself, so the English texts need no catalog.
        EXPECT_EQ(SourceTextTranslator().Translate(c.english), c.english);
    }
    // A text the catalog does not know comes out as written.
    EXPECT_EQ(JapaneseTranslator().Translate("no such text"), "no such text");
}

TEST(TranslateTest, TextsFollowTheTranslatorInUseWhenTheyAreUsed) {
    // Built at compile time, before a translator could be set, yet its text changes below with the
    // translator in use. That lets a Tr be a constant.
    static constexpr Tr kMade = Tr("%s was not found.");
    EXPECT_EQ(FormatString(kMade, "/x/a.qmp"), "/x/a.qmpが見つかりません");
    {
        ScopedTranslator english(SourceTextTranslator());
        EXPECT_EQ(FormatString(kMade, "/x/a.qmp"), "/x/a.qmp was not found.");
        EXPECT_EQ(std::string(Tr("Close")), "Close");
        EXPECT_TRUE(std::string("Close") == Tr("Close"));
    }
    // The scope has ended, so the default translator answers again.
    EXPECT_EQ(Tr("Close") + "!", "閉じる!");
    // Id() is the key, the same whichever translator is in use.
    EXPECT_EQ(std::string(kMade.Id()), "%s was not found.");
}

// A little catalog as msgfmt writes it: the header, one text and one with a plural.
std::vector<unsigned char> SmallCatalog() {
    // Entries sorted by original: "", "Open", "file\0files".
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"", "Content-Type: text/plain; charset=UTF-8\n"},
        {"Open", "開く"},
        {std::string("file\0files", 10), "ファイル"},
    };
    // 28 bytes of header, then two tables with 8 bytes for each entry: the originals at 28 and the
    // translations at 28 + 3 * 8 = 52. The texts are appended from 28 + 3 * 16 = 76 on.
    std::vector<unsigned char> bytes(28 + entries.size() * 16);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    // The magic number of the .mo format, here in little-endian order. The fields not set below
    // stay zero: format revision 0 and no hash table.
    put(0, 0x950412DE);
    put(8, static_cast<uint32_t>(entries.size()));
    put(12, 28);
    put(16, 28 + static_cast<uint32_t>(entries.size()) * 8);
    for (size_t i = 0; i < entries.size(); ++i) {
        for (int side = 0; side < 2; ++side) {
            const std::string& s = side == 0 ? entries[i].first : entries[i].second;
            const size_t table = side == 0 ? 28 : 28 + entries.size() * 8;
            // The length leaves out the closing zero that is added below. The offset is the size
            // of the buffer now, so it has to be stored before the text is appended.
            put(table + i * 8, static_cast<uint32_t>(s.size()));
            put(table + i * 8 + 4, static_cast<uint32_t>(bytes.size()));
            bytes.insert(bytes.end(), s.begin(), s.end());
            bytes.push_back(0);
        }
    }
    return bytes;
}

TEST(MoCatalogTest, FindsTextsAndReadsDamageAsMissingEntries) {
    const std::vector<unsigned char> bytes = SmallCatalog();
    const CMoCatalog catalog(bytes.data(), bytes.size());
    ASSERT_TRUE(catalog.IsValid());
    EXPECT_EQ(catalog.Find("Open"), "開く");
    // The stored original is "file", a zero and "files"; the singular alone is enough to find it.
    EXPECT_EQ(catalog.Find("file"), "ファイル");
    // The entry with the empty original holds the catalog's header, which is not a text to show.
    EXPECT_EQ(catalog.Find(""), std::nullopt);
    EXPECT_EQ(catalog.Find("Opem"), std::nullopt);

    // Cut anywhere: whatever is still found is the text itself, and nothing is read past the
    // end (the sanitizer build checks that).
    for (size_t size = 0; size < bytes.size(); ++size) {
        // The copy is exactly as long as the cut, so a read past its end leaves the vector's data
        // and does not land in the rest of the catalog.
        const std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + size);
        const CMoCatalog damaged(cut.data(), cut.size());
        const auto open = damaged.Find("Open");
        EXPECT_TRUE(!open || *open == "開く") << size;
    }
    // The source form of a catalog is text and does not begin with the magic number, so it is
    // refused.
    const unsigned char notACatalog[] = "msgid \"Open\"\nmsgstr \"x\"\n";
    EXPECT_FALSE(CMoCatalog(notACatalog, sizeof notACatalog).IsValid());
}

}  // namespace
