// The flow controllers on real stage files: a stage set played through to its ending with its
// progress record, lives and game over, the pause menu's give-up, a map in the wrong place, sets
// that fail to load; a single stage replayed with and without what was taken; files that the
// opener refuses to install, and the screen shown while no file is open.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "field/FieldTestSupport.h"
#include "field/PlayField.h"
#include "game/EndingScene.h"
#include "game/GameTestSupport.h"
#include "game/MessageScene.h"
#include "game/PauseScene.h"
#include "game/StageFile.h"
#include "game/StageFlow.h"
#include "game/TitleScene.h"
#include "headless/TempFolder.h"
#include "input/ReplayFile.h"
#include "stage/Messages.h"
#include "stage/Package.h"
#include "stage/ProjectDoc.h"
#include "stage/Records.h"

using namespace gametest;

namespace {

// A stage of one screen: a ball, the player and two golds (ids 2 and 3), with a caption that
// names it and the stage number it claims in its set.
CRefPtr<CQuilEditDoc> MakeMap(const std::string& caption, int stageNumber, int golds = 2) {
    std::vector<std::string> rows(10, fieldtest::Row(14));
    rows[2] = fieldtest::RowWith(14, {{3, 17}});
    rows[4] = golds == 1 ? fieldtest::RowWith(14, {{6, 16}})
                         : fieldtest::RowWith(14, {{6, 16}, {10, 16}});
    rows[9] = fieldtest::RowWith(14, {{1, 18}});
    CRefPtr<CQuilEditDoc> map = fieldtest::MakeStage(rows, 0, false, caption);
    map->m_nStageNumber = stageNumber;
    return map;
}

std::vector<uint8_t> Pack(const std::vector<uint8_t>& plain) {
    return PackStream(plain.data(), plain.size(), ChooseEscapeByte(plain.data(), plain.size()),
                      kScrambleChain);
}

// A stage set whose project lists stageCount stages, holding the given maps as stages 0, 1, ...
std::vector<uint8_t> BuildSet(int stageCount, int lives, const std::string& ending,
                              const std::vector<CRefPtr<CQuilEditDoc>>& maps) {
    CQuilPrjDoc project;
    for (int i = 0; i < stageCount; ++i)
        project.m_entries.push_back({"stage" + std::to_string(i) + ".qmp", 1});
    project.m_nLives = lives;
    project.m_strEndingText = ending;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> entries;
    entries.emplace_back(kProjectEntryId, Pack(StoreProjectDocument(project)));
    for (size_t i = 0; i < maps.size(); ++i)
        entries.emplace_back(kStageEntryBase + static_cast<uint32_t>(i),
                             Pack(StoreMapDocument(*maps[i])));
    return BuildPackage(entries);
}

std::vector<uint8_t> ThreeStages(int lives = 2) {
    return BuildSet(3, lives, "おしまい",
                    {MakeMap("first", 0, 1), MakeMap("second", -1), MakeMap("third", 2)});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    CFile file(path, CFile::modeWrite | CFile::modeCreate);
    file.Write(bytes.data(), bytes.size());
}

std::string ReadText(const std::string& path) {
    if (!std::filesystem::exists(path)) return {};
    const std::vector<uint8_t> bytes = CFile::ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
}

struct Progress {
    int furthest = -1;
    int current = -1;
    bool operator==(const Progress&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Progress& p) {
    return out << "(" << p.furthest << ", " << p.current << ")";
}

class StageFlow : public GameFixture {
protected:
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = files.Path() + name;
        WriteBytes(path, bytes);
        return path;
    }
    CStageSetFlow* InstallSet(const std::string& path) {
        auto f = std::make_unique<CStageSetFlow>(&game);
        CStageSetFlow* raw = f.get();
        raw->OpenStageSet(path);
        game.SetFlow(std::move(f));
        flow = nullptr;  // the recording controller is gone
        return raw;
    }
    CSingleStageFlow* InstallSingle(const std::string& path) {
        auto f = std::make_unique<CSingleStageFlow>(&game);
        CSingleStageFlow* raw = f.get();
        raw->OpenSingleStage(path);
        game.SetFlow(std::move(f));
        flow = nullptr;
        return raw;
    }
    // What the save file holds for the set at path, as the next run would read it; (-1, -1)
    // without a record.
    static Progress Stored(const std::string& path) {
        CSaveData record;
        const std::vector<uint8_t> bytes = CFile::ReadAll(path);
        record.Attach(CStageSet::SaveFilePath(path), bytes.data(), bytes.size());
        Progress p;
        if (!record.Read(p.furthest, p.current)) return {};
        return p;
    }

    // The save file's text; empty when there is none.
    static std::string ReadSave(const std::string& path) {
        const std::string save = CStageSet::SaveFilePath(path);
        if (!std::filesystem::exists(save)) return {};
        const std::vector<uint8_t> bytes = CFile::ReadAll(save);
        return std::string(bytes.begin(), bytes.end());
    }

    int MainMusicStarts() const {
        const std::vector<std::string> music = sound->Music();
        return static_cast<int>(std::count(music.begin(), music.end(), "midi BGMMain.mid"));
    }

    CScene* Pending() { return game.GetSwitcher().GetPending(); }
    CScene* Current() { return game.GetSwitcher().GetCurrent(); }
    CPlayField* PendingField() { return dynamic_cast<CPlayField*>(Pending()); }
    CPlayField* CurrentField() { return dynamic_cast<CPlayField*>(Current()); }
    bool InErrorStop() {
        auto* message = dynamic_cast<CMessageScene*>(Pending());
        return message && !message->GetNextScene() && message->GetText() == kErrorStopText;
    }

    CPrivateDataHome dataHome;
    CTempFolder files{"qv-game"};
};

TEST_F(StageFlow, ASetPlaysThroughItsStagesToTheEndingAndRecordsHowFarItCame) {
    const std::string path = WriteFile("three.qvl", ThreeStages());
    CStageSetFlow* set = InstallSet(path);
    ASSERT_TRUE(set->m_pProject);
    EXPECT_EQ(set->GetKind(), FLOW_KIND_STAGE_SET);

    game.PostEvent(EV_TITLE);
    auto* title = dynamic_cast<CTitleScene*>(Pending());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetStageCount(), 3);
    EXPECT_EQ(title->GetSelectable(), 0);

    game.PostEvent(EV_START, 0);
    // Held here, so that a field freed by the flow cannot be mistaken for a new one.
    CRefPtr<CPlayField> field = PendingField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetStage()->m_strCaption, "first");
    EXPECT_EQ(field->GetStage(), set->GetMap());
    EXPECT_EQ(set->GetPlayField(), field.Get());
    EXPECT_TRUE(field->GetCarried().fresh);
    EXPECT_EQ(field->GetStageIndex(), 0);
    EXPECT_EQ(field->GetStageCount(), 3);
    EXPECT_EQ(field->GetLives(), 2);
    EXPECT_EQ(sound->Music().back(), "midi BGMMain.mid");
    EXPECT_EQ(game.GetBgmTrack(), BGM_TRACK_MAIN);
    // Only the first stage reached: nothing is written.
    EXPECT_FALSE(std::filesystem::exists(CStageSet::SaveFilePath(path)));
    EXPECT_EQ(Stored(path), Progress{});

    // The first stage is cleared for real: its last gold taken, the field's own timer sends
    // the next stage 300 ticks later.
    Ticks(2);
    ASSERT_EQ(Current(), field.Get());
    ASSERT_FALSE(field->Balls().GetLive().empty());
    field->TargetTaken(fieldtest::Nth<CBall>(field->Balls(), 0));
    ASSERT_EQ(field->GetState(), FieldState::Cleared);
    int ticks = 0;
    while (Current() == field.Get() && ticks < 1000) {
        game.Tick();
        ++ticks;
    }
    EXPECT_GE(ticks, 300);
    CPlayField* second = CurrentField();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, field.Get());
    EXPECT_EQ(second->GetStage()->m_strCaption, "second");
    EXPECT_EQ(second->GetStageIndex(), 1);
    EXPECT_EQ(second->GetLives(), 2);
    EXPECT_TRUE(second->GetCarried().fresh);
    EXPECT_EQ(Stored(path), (Progress{1, 1}));

    game.PostEvent(EV_NEXT_STAGE);
    ASSERT_NE(PendingField(), nullptr);
    EXPECT_EQ(PendingField()->GetStage()->m_strCaption, "third");
    EXPECT_EQ(PendingField()->GetStageIndex(), 2);
    EXPECT_EQ(Stored(path), (Progress{2, 2}));

    // Clearing stage index 2 of 3 ends the set.
    game.PostEvent(EV_NEXT_STAGE);
    auto* ending = dynamic_cast<CEndingScene*>(Pending());
    ASSERT_NE(ending, nullptr);
    EXPECT_EQ(ending->GetEndingText(), "おしまい");
    EXPECT_EQ(set->m_nStageIndex, 3);
    EXPECT_EQ(set->m_nFurthest, 3);
    EXPECT_EQ(Stored(path), (Progress{3, 3}));

    // The ending leads back to the title, which now offers every stage.
    game.PostEvent(EV_TITLE);
    title = dynamic_cast<CTitleScene*>(Pending());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetSelectable(), 3);

    // And the next run finds the record too.
    CStageSet next;
    ASSERT_TRUE(next.OpenStageSet(path, {}));
    EXPECT_EQ(next.m_nFurthest, 3);
    EXPECT_EQ(next.m_nStageIndex, 3);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(StageFlow, StartTakesTheStageFromTheTitleAndIndexesOutsideTheSetAreTamed) {
    const std::string path = WriteFile("three.qvl", ThreeStages());
    CStageSetFlow* set = InstallSet(path);

    game.PostEvent(EV_START, 1);
    ASSERT_NE(PendingField(), nullptr);
    EXPECT_EQ(PendingField()->GetStage()->m_strCaption, "second");
    EXPECT_EQ(Stored(path), (Progress{1, 1}));

    // Below the set: the first stage; the record keeps the furthest reached.
    game.PostEvent(EV_START, -4);
    ASSERT_NE(PendingField(), nullptr);
    EXPECT_EQ(PendingField()->GetStage()->m_strCaption, "first");
    EXPECT_EQ(set->m_nStageIndex, 0);
    EXPECT_EQ(Stored(path), (Progress{1, 0}));

    // Past the set: straight to the ending.
    game.PostEvent(EV_START, 7);
    EXPECT_NE(dynamic_cast<CEndingScene*>(Pending()), nullptr);
    EXPECT_EQ(Stored(path), (Progress{3, 3}));
}

TEST_F(StageFlow, MissesCostLivesUntilTheTitleAndAnExtraLifeAddsATry) {
    struct Case {
        const char* what;
        int extraLifeAfterMiss;  // 0: none
        int missesToTitle;
    } cases[] = {
        {.what = "two spare lives", .extraLifeAfterMiss = 0, .missesToTitle = 3},
        {.what = "one life gained after the first miss",
         .extraLifeAfterMiss = 1,
         .missesToTitle = 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteFile("lives.qvl", ThreeStages(2));
        CStageSetFlow* set = InstallSet(path);
        game.PostEvent(EV_START, 0);
        CRefPtr<CPlayField> previous = PendingField();
        ASSERT_NE(previous, nullptr);
        CQuilEditDoc* map = set->GetMap();
        int lives = 2;
        int misses = 0;
        while (PendingField() && misses < 10) {
            if (misses == c.extraLifeAfterMiss && misses > 0) {
                // As the field takes an item: its own count and the set's both grow.
                previous->ExtraLifeTaken();
                ++lives;
                EXPECT_EQ(previous->GetLives(), lives) << "the field shows the new count";
                EXPECT_EQ(set->GetLivesLeft(), lives);
            }
            previous->AddTakenId(2);
            game.PostEvent(EV_RETRY);
            ++misses;
            if (CPlayField* retry = PendingField()) {
                --lives;
                ASSERT_NE(retry, previous.Get());
                // The same stage again, not reloaded, with what was taken carried over.
                EXPECT_EQ(retry->GetStage(), map);
                EXPECT_FALSE(retry->GetCarried().fresh);
                EXPECT_EQ(retry->GetCarried().takenIds, std::set<int>{2});
                EXPECT_EQ(retry->GetTargetsLeft(), retry->GetTargetsTotal() - 1);
                EXPECT_EQ(retry->GetLives(), lives);
                EXPECT_EQ(set->GetLivesLeft(), lives);
                previous = retry;
            }
        }
        EXPECT_EQ(misses, c.missesToTitle);
        EXPECT_NE(dynamic_cast<CTitleScene*>(Pending()), nullptr);
        EXPECT_EQ(set->GetLivesLeft(), 0);

        // A new start counts the lives from the project again.
        game.PostEvent(EV_START, 0);
        ASSERT_NE(PendingField(), nullptr);
        EXPECT_EQ(PendingField()->GetLives(), 2);
        EXPECT_TRUE(PendingField()->GetCarried().fresh);
    }
}

TEST_F(StageFlow, ThePauseMenuResumesAndGivingUpCostsALifeThroughTheFieldsOwnMiss) {
    InstallSet(WriteFile("three.qvl", ThreeStages(2)));
    game.PostEvent(EV_START, 0);
    CRefPtr<CPlayField> field = PendingField();
    game.Tick();
    ASSERT_EQ(Current(), field.Get());

    auto pauseTo = [&](int frame) {
        while (Current()->GetFrameCount() < frame) game.Tick();
    };
    auto press = [&](int buttons) {
        input->Hold(buttons);
        game.Tick();
        input->Release();
    };

    // Cancel on the field opens the menu; cancel in the menu (after its quiet start) returns.
    press(BTN_CANCEL);
    auto* pause = dynamic_cast<CPauseScene*>(Current());
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->GetPlayScene(), field.Get());
    const int fieldFrame = field->GetFrameCount();
    pauseTo(9);
    press(BTN_CANCEL);
    ASSERT_EQ(Current(), field.Get());
    EXPECT_EQ(field->GetFrameCount(), fieldFrame) << "the field stood still while paused";

    // A new menu each time, the cursor back at the first item.
    game.Tick();
    press(BTN_CANCEL);
    pause = dynamic_cast<CPauseScene*>(Current());
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->GetCursor(), 0);
    EXPECT_EQ(pause->GetFrameCount(), 0);
    pauseTo(9);
    press(BTN_RIGHT);
    sound->Clear();
    press(BTN_FIRE);
    EXPECT_EQ(sound->Effects(), (std::vector<std::string>{"MenuSelect.wav@0", "Miss.wav@0"}));
    EXPECT_EQ(Current(), field.Get());
    EXPECT_EQ(field->GetState(), FieldState::Missed);

    // The miss runs its course on the field and the retry comes with one life less.
    int ticks = 0;
    while (CurrentField() == field.Get() && ticks < 1000) {
        game.Tick();
        ++ticks;
    }
    EXPECT_GE(ticks, 200);
    ASSERT_NE(CurrentField(), nullptr);
    EXPECT_EQ(CurrentField()->GetLives(), 1);
}

TEST_F(StageFlow, PauseMenuTitleAndQuitGoWhereTheySay) {
    InstallSet(WriteFile("three.qvl", ThreeStages()));
    game.PostEvent(EV_START, 0);
    game.Tick();
    game.PostEvent(EV_PAUSE);
    EXPECT_NE(dynamic_cast<CPauseScene*>(Pending()), nullptr);
    game.PostEvent(EV_TITLE);
    EXPECT_NE(dynamic_cast<CTitleScene*>(Pending()), nullptr);
    EXPECT_EQ(sound->Music().back(), "stop") << "the title stops the stage's music";
    game.PostEvent(EV_QUIT);
    EXPECT_EQ(host.closeRequests, 1);
}

TEST_F(StageFlow, AMapClaimingAnotherPlaceIsRefusedWhenTheSetOpens) {
    std::vector<CRefPtr<CQuilEditDoc>> maps = {MakeMap("a", 0), MakeMap("b", 1), MakeMap("c", 5)};
    CStageSetFlow* set = InstallSet(WriteFile("bad.qvl", BuildSet(3, 2, "", maps)));
    EXPECT_FALSE(set->m_pProject);
    EXPECT_EQ(host.messages,
              std::vector<std::string>{std::string(kReadErrorMessage) + kBadStageDataMessage});
    EXPECT_TRUE(InErrorStop());
}

// The set is checked whole when it opens; should its bytes still change afterwards, a stage
// in the wrong place is refused when it is played, and one that no longer loads ends in the
// error stop.
TEST_F(StageFlow, AStageThatGoesBadAfterTheOpenIsStillRefusedWhenPlayed) {
    auto reopenAs = [](CStageSetFlow* set, std::vector<uint8_t> bytes) {
        set->m_fileImage = CMemFile(std::move(bytes));
        set->m_package.Open(&set->m_fileImage);
    };
    struct Case {
        const char* what;
        int badStage;
        int start;
        int nextStages;
    } cases[] = {{"stage 0 claims 1, started at once", 0, 0, 0},
                 {"stage 2 claims 5, reached by clearing", 2, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CRefPtr<CQuilEditDoc>> maps = {MakeMap("a", 0), MakeMap("b", 1),
                                                   MakeMap("c", 2)};
        CStageSetFlow* set = InstallSet(WriteFile("good.qvl", BuildSet(3, 2, "", maps)));
        maps[c.badStage]->m_nStageNumber = c.badStage == 0 ? 1 : 5;
        reopenAs(set, BuildSet(3, 2, "", maps));
        host.messages.clear();
        game.PostEvent(EV_START, c.start);
        for (int i = 0; i < c.nextStages; ++i) game.PostEvent(EV_NEXT_STAGE);
        EXPECT_EQ(host.messages, std::vector<std::string>{"ステージデータが異常です"});
        EXPECT_TRUE(InErrorStop());
        EXPECT_EQ(Current(), nullptr);
        EXPECT_FALSE(game.IsBgmPlaying()) << "the title that came first stopped the music";
        game.Tick();
        EXPECT_NE(dynamic_cast<CMessageScene*>(Current()), nullptr);
        game.GetSwitcher().Clear();
    }

    // The package now holds two of the project's three stages.
    CStageSetFlow* set = InstallSet(WriteFile("three.qvl", ThreeStages()));
    reopenAs(set, BuildSet(3, 2, "", {MakeMap("a", 0), MakeMap("b", 1)}));
    host.messages.clear();
    game.PostEvent(EV_START, 1);
    ASSERT_NE(PendingField(), nullptr);
    game.PostEvent(EV_NEXT_STAGE);
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_TRUE(InErrorStop());
}

TEST_F(StageFlow, ASetThatDidNotLoadIgnoresEveryEvent) {
    std::vector<uint8_t> good = ThreeStages();
    std::vector<uint8_t> badMagic = good;
    badMagic[0] = 'X';
    std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;  // empty: no file at all
    } cases[] = {{"bad magic", badMagic}, {"truncated", truncated}, {"missing", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.messages.clear();
        game.GetSwitcher().Clear();
        CRefPtr<CScene> shown = MakeRef<CScene>(&game);
        Show(shown.Get());
        const std::string path = files.Path() + "broken.qvl";
        std::filesystem::remove(path);
        if (!c.bytes.empty()) WriteBytes(path, c.bytes);

        CStageSetFlow* set = InstallSet(path);
        EXPECT_FALSE(set->m_pProject);
        ASSERT_EQ(host.messages.size(), 1u);
        if (c.bytes.empty()) {
            EXPECT_EQ(host.messages[0], path + "が見つかりません");
            EXPECT_EQ(Pending(), shown.Get()) << "the previous scene stays";
        } else {
            EXPECT_EQ(host.messages[0].rfind(kReadErrorMessage, 0), 0u) << host.messages[0];
            EXPECT_TRUE(InErrorStop());
        }
        CScene* before = Pending();
        sound->Clear();
        for (int event = -1; event <= 13; ++event) game.PostEvent(event, 0, 0);
        EXPECT_EQ(Pending(), before);
        EXPECT_EQ(host.closeRequests, 0) << "not even quit";
        EXPECT_TRUE(sound->calls.empty());
        EXPECT_EQ(host.messages.size(), 1u);
    }
}

TEST_F(StageFlow, PlayTicksAndUnknownEventsChangeNothing) {
    const std::string path = WriteFile("three.qvl", ThreeStages());
    CStageSetFlow* set = InstallSet(path);
    game.PostEvent(EV_START, 1);
    CRefPtr<CPlayField> field = PendingField();
    game.Tick();
    sound->Clear();
    const std::string record = ReadSave(path);
    for (int i = 0; i < 100; ++i) game.PostEvent(EV_PLAY_TICK);
    for (int event : {4, 5, 13, 99, -1}) game.PostEvent(event);
    EXPECT_EQ(Current(), field.Get());
    EXPECT_EQ(Pending(), field.Get());
    EXPECT_EQ(set->GetPlayField(), field.Get());
    EXPECT_EQ(set->m_nStageIndex, 1);
    EXPECT_EQ(set->GetLivesLeft(), 2);
    EXPECT_EQ(field->GetLives(), 2);
    EXPECT_TRUE(sound->calls.empty());
    EXPECT_EQ(ReadSave(path), record);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(StageFlow, ASingleStageReplaysWithoutEndKeepingWhatAMissLeftTaken) {
    const std::string path = WriteFile("one.qmp", StoreMapDocument(*MakeMap("alone", 3)));
    CSingleStageFlow* single = InstallSingle(path);
    ASSERT_NE(single->GetMap(), nullptr);
    EXPECT_EQ(single->GetKind(), FLOW_KIND_SINGLE_STAGE);

    game.PostEvent(EV_START);
    CRefPtr<CPlayField> field = PendingField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetStage(), single->GetMap());
    EXPECT_TRUE(field->GetCarried().fresh);
    EXPECT_EQ(MainMusicStarts(), 1);
    // On its own the stage has no place, no count and no lives; its stored number is not
    // checked.
    EXPECT_EQ(field->GetStageIndex(), -1);
    EXPECT_EQ(field->GetStageCount(), -1);
    EXPECT_EQ(field->GetLives(), -1);

    // A miss: the gold taken stays taken, the camera and panel carry over.
    field->AddTakenId(3);
    field->GetCamera().x = 7.75;
    for (int miss = 0; miss < 5; ++miss) {
        game.PostEvent(EV_RETRY);
        CPlayField* retry = PendingField();
        ASSERT_NE(retry, nullptr);
        ASSERT_NE(retry, field.Get());
        EXPECT_FALSE(retry->GetCarried().fresh);
        EXPECT_EQ(retry->GetCarried().takenIds, std::set<int>{3});
        EXPECT_EQ(retry->GetCarried().cameraX, 7);
        EXPECT_EQ(retry->GetTargetsLeft(), 1);
        EXPECT_EQ(retry->GetTargetsTotal(), 2);
        EXPECT_EQ(retry->GetLives(), -1);
        field = retry;
    }

    // Clearing it, or the title from the pause menu, starts it afresh.
    for (int event : {EV_NEXT_STAGE, EV_TITLE}) {
        field->AddTakenId(2);
        game.PostEvent(event);
        CPlayField* fresh = PendingField();
        ASSERT_NE(fresh, nullptr);
        ASSERT_NE(fresh, field.Get());
        EXPECT_TRUE(fresh->GetCarried().fresh);
        EXPECT_TRUE(fresh->GetCarried().takenIds.empty());
        EXPECT_EQ(fresh->GetTargetsLeft(), 2);
        field = fresh;
    }
    EXPECT_EQ(MainMusicStarts(), 1) << "only the start plays the music";

    // Pause, resume and give up act on the field in progress.
    game.Tick();
    game.PostEvent(EV_PAUSE);
    auto* pause = dynamic_cast<CPauseScene*>(Pending());
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->GetPlayScene(), field.Get());
    EXPECT_EQ(pause->GetCaption(), "(StageUnit)");
    game.PostEvent(EV_RESUME);
    EXPECT_EQ(Pending(), field.Get());
    game.PostEvent(EV_PAUSE);
    game.PostEvent(EV_GIVE_UP);
    EXPECT_EQ(Pending(), field.Get());
    EXPECT_EQ(field->GetState(), FieldState::Missed);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(StageFlow, AMissingSingleStageIsReportedAndOnlyQuitStillWorks) {
    CRefPtr<CScene> shown = MakeRef<CScene>(&game);
    Show(shown.Get());
    const std::string path = files.Path() + "gone.qmp";
    CSingleStageFlow* single = InstallSingle(path);
    EXPECT_EQ(single->GetMap(), nullptr);
    EXPECT_EQ(host.messages, std::vector<std::string>{path + "が見つかりません"});
    for (int event : {EV_START, EV_RETRY, EV_NEXT_STAGE, EV_TITLE, EV_PAUSE, EV_RESUME, EV_GIVE_UP,
                      EV_ENDING, EV_EXTRA_LIFE, EV_PLAY_TICK})
        game.PostEvent(event);
    EXPECT_EQ(Pending(), shown.Get());
    EXPECT_EQ(Current(), shown.Get());
    EXPECT_EQ(host.closeRequests, 0);
    game.PostEvent(EV_QUIT);
    EXPECT_EQ(host.closeRequests, 1);
}

TEST_F(StageFlow, ASingleStageThatFailsToLoadRaisesAndHoldsNoMap) {
    const std::vector<uint8_t> whole = StoreMapDocument(*MakeMap("cut", -1));
    for (size_t percent : {10, 50, 90}) {
        SCOPED_TRACE(percent);
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + whole.size() * percent / 100);
        const std::string path = WriteFile("cut.qmp", cut);
        CSingleStageFlow single(&game);
        EXPECT_THROW(single.OpenSingleStage(path), CArchiveException);
        EXPECT_EQ(single.GetMap(), nullptr);
    }
}

// A file that does not load, refused by the opener's caller, is reported and leaves the game as
// it was: the controller and the screen stay, and a damaged set does not stop the game. Taken
// as it is, the failed controller is installed and a damaged set ends in the error stop.
TEST_F(StageFlow, AFailedFileThatIsRefusedLeavesTheGameAsItWas) {
    std::vector<uint8_t> good = ThreeStages();
    const std::string damaged =
        WriteFile("damaged.qvl", std::vector<uint8_t>(good.begin(), good.begin() + 40));
    const std::string emptySet = WriteFile("empty.qvl", {});
    struct Case {
        std::string path;
        bool found;
    } cases[] = {{damaged, true},
                 {emptySet, true},
                 {files.Path() + "gone.qvl", false},
                 {files.Path() + "gone.qmp", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        InstallSet(WriteFile("three.qvl", ThreeStages()));
        CGameFlow* running = game.GetFlow();
        game.PostEvent(EV_TITLE);
        Ticks(1);
        CScene* title = Current();
        ASSERT_NE(dynamic_cast<CTitleScene*>(title), nullptr);
        host.messages.clear();

        StageFileInfo seen;
        EXPECT_FALSE(OpenStageFile(game, c.path, StageStart::Title(), [&](const StageFileInfo& i) {
            seen = i;
            return i.loaded;
        }));
        EXPECT_FALSE(seen.loaded);
        EXPECT_EQ(seen.found, c.found);
        EXPECT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(game.GetFlow(), running);
        EXPECT_EQ(Pending(), title) << "no error stop";
        EXPECT_EQ(Current(), title);
        game.PostEvent(EV_START, 0);
        EXPECT_NE(PendingField(), nullptr) << "the set in progress still plays";

        EXPECT_TRUE(OpenStageFile(game, c.path));
        EXPECT_NE(game.GetFlow(), running);
        const bool damagedSet = c.found && !IsSingleStageFile(c.path);
        EXPECT_EQ(InErrorStop(), damagedSet);
        game.GetSwitcher().Clear();
    }
}

TEST_F(StageFlow, WithoutAStageFileTheScreenSaysHowToOpenOneAndOnlyQuitWorks) {
    InstallSet(WriteFile("three.qvl", ThreeStages()));
    ShowNoStageFile(game);
    auto* message = dynamic_cast<CMessageScene*>(Pending());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetText(), kNoStageFileText);
    EXPECT_EQ(message->GetNextScene(), nullptr);
    Ticks(1);
    for (int event = -1; event <= 13; ++event)
        if (event != EV_QUIT) game.PostEvent(event, 0, 0);
    EXPECT_EQ(Pending(), message) << "the set before it is gone";
    input->Hold(BTN_FIRE);
    Ticks(60);
    EXPECT_EQ(Current(), message);
    EXPECT_FALSE(message->IsPromptShown());
    game.PostEvent(EV_QUIT);
    EXPECT_EQ(host.closeRequests, 1);
    EXPECT_TRUE(host.messages.empty());
}

// ---- Records, continue and watching ----

class PlayRecords : public StageFlow {
protected:
    void SetUp() override {
        StageFlow::SetUp();
        path = WriteFile("three.qvl", ThreeStages());
        crc = StageFileCrc(path);
    }
    // Plays the pending field for frames ticks with buttons held, takes its last gold, and
    // runs on until the flow has moved on. Returns the field.
    CRefPtr<CPlayField> ClearAfter(int frames, int buttons = 0) {
        CRefPtr<CPlayField> field = PendingField();
        EXPECT_NE(field, nullptr);
        if (!field) return field;
        input->Hold(buttons);
        while (field->GetFrameCount() < frames) game.Tick();
        input->Release();
        while (field->GetTargetsLeft() > 0)
            field->TargetTaken(fieldtest::Nth<CBall>(field->Balls(), 0));
        for (int i = 0; i < 1000 && (Current() == field.Get() || Pending() == field.Get()); ++i)
            game.Tick();
        return field;
    }
    CStageRecords Records() {
        CStageRecords r;
        EXPECT_NE(LoadRecords(RecordsDirectory(), crc, "three.qvl", r).outcome,
                  RecordsLoad::SetAside);
        return r;
    }
    std::string BestRun(int stage, int speed = 100) {
        return RecordsDirectory() + BestReplayFileName(crc, stage, speed);
    }
    std::string path;
    uint32_t crc = 0;
};

TEST_F(PlayRecords, ClearsMissesAndTheBestRunOfAFirstAttemptAreKept) {
    CStageSetFlow* set = InstallSet(path);
    game.PostEvent(EV_START, 0);
    ClearAfter(8, BTN_RIGHT);
    CStageRecords r = Records();
    ASSERT_NE(r.Find(0, 100), nullptr);
    EXPECT_EQ(*r.Find(0, 100), (StageRecord{0, 100, 1, 0, 8}));
    // The best run: from the attempt's first tick to the one its last gold went in, as a
    // replay that starts there with the lives it had.
    CReplay best = ReadReplayFile(BestRun(0));
    EXPECT_EQ(best.start, (ReplayStart{false, 0, 2}));
    EXPECT_EQ(best.speed, 100);
    EXPECT_EQ(best.stageCrc, crc);
    EXPECT_EQ(best.stageFileName, "three.qvl");
    EXPECT_EQ(best.GetPollCount(), 8);
    EXPECT_EQ(best.Polls().front(), (ButtonState{BTN_RIGHT, BTN_RIGHT}));

    // Stage 1: a miss, then a clear in the retry, which counts but keeps no time: the retry
    // began with what the first try took.
    ASSERT_NE(CurrentField(), nullptr);
    EXPECT_EQ(CurrentField()->GetStageIndex(), 1);
    CurrentField()->AddTakenId(2);
    game.PostEvent(EV_RETRY);
    ClearAfter(3);
    r = Records();
    EXPECT_EQ(*r.Find(1, 100), (StageRecord{1, 100, 1, 1, -1}));
    EXPECT_FALSE(std::filesystem::exists(BestRun(1)));

    // Stage 0 again: slower is counted only, faster takes the best and its run.
    game.PostEvent(EV_TITLE);
    game.PostEvent(EV_START, 0);
    ClearAfter(20);
    EXPECT_EQ(Records().Find(0, 100)->bestTicks, 8);
    EXPECT_EQ(ReadReplayFile(BestRun(0)).GetPollCount(), 8);
    game.PostEvent(EV_TITLE);
    game.PostEvent(EV_START, 0);
    ClearAfter(3);
    EXPECT_EQ(*Records().Find(0, 100), (StageRecord{0, 100, 3, 0, 3}));
    EXPECT_EQ(ReadReplayFile(BestRun(0)).GetPollCount(), 3);
    EXPECT_EQ(set->m_records, Records());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(PlayRecords, AnAssistSpeedKeepsItsOwnTimesAndMarksItsRun) {
    InstallSet(path);
    game.PostEvent(EV_START, 0);
    ClearAfter(8);
    game.PostEvent(EV_TITLE);
    game.SetGameSpeed(70);
    game.PostEvent(EV_START, 0);
    ClearAfter(4);
    // Even a moment at 70 % marks the whole attempt.
    game.PostEvent(EV_TITLE);
    game.SetGameSpeed(100);
    game.PostEvent(EV_START, 0);
    game.Tick();
    game.SetGameSpeed(70);
    game.Tick();
    game.SetGameSpeed(100);
    ClearAfter(6);
    const CStageRecords r = Records();
    EXPECT_EQ(*r.Find(0, 100), (StageRecord{0, 100, 1, 0, 8}));
    EXPECT_EQ(*r.Find(0, 70), (StageRecord{0, 70, 2, 0, 4}));
    const CReplay assisted = ReadReplayFile(BestRun(0, 70));
    EXPECT_EQ(assisted.speed, 70);
    EXPECT_EQ(assisted.GetPollCount(), 4);
    EXPECT_EQ(ReadReplayFile(BestRun(0)).GetPollCount(), 8);

    // The pause menu shows the best time of the speed played at, made with the title's text.
    struct Case {
        int speed;
        const char* note;
    };
    for (const Case& c :
         {Case{100, "ベストタイム 0.08"}, {70, "ベストタイム 0.04 (70%)"}, {80, ""}}) {
        game.SetGameSpeed(c.speed);
        game.PostEvent(EV_TITLE);
        game.PostEvent(EV_START, 0);
        ASSERT_NE(PendingField(), nullptr);
        EXPECT_EQ(PendingField()->GetPauseNotePattern() >= 0, *c.note != 0) << c.speed;
        EXPECT_EQ(Records().Find(0, c.speed) != nullptr, *c.note != 0);
        if (*c.note) {
            EXPECT_EQ(BestTimeNote(Records().Find(0, c.speed)->bestTicks, c.speed), c.note);
        }
    }
}

TEST_F(PlayRecords, TheTitleContinuesWhereTheProgressStands) {
    CStageSetFlow* set = InstallSet(path);
    game.PostEvent(EV_START, 0);
    ClearAfter(2);
    // Left from the pause menu at stage 2 of 3.
    game.PostEvent(EV_TITLE);
    auto* title = dynamic_cast<CTitleScene*>(Pending());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetContinueStage(), 1);
    // Continue starts there, with the set's lives.
    game.PostEvent(EV_START, title->GetContinueStage());
    ASSERT_NE(PendingField(), nullptr);
    EXPECT_EQ(PendingField()->GetStageIndex(), 1);
    EXPECT_EQ(PendingField()->GetLives(), 2);
    // A finished set continues at its last stage.
    game.PostEvent(EV_NEXT_STAGE);
    game.PostEvent(EV_NEXT_STAGE);
    ASSERT_NE(dynamic_cast<CEndingScene*>(Pending()), nullptr);
    game.PostEvent(EV_TITLE);
    title = dynamic_cast<CTitleScene*>(Pending());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetContinueStage(), 2);
    // The next run's title knows it from the save file.
    CStageSetFlow next(&game);
    ASSERT_TRUE(next.OpenStageSet(path));
    next.OnEvent(EV_TITLE, 0, 0);
    title = dynamic_cast<CTitleScene*>(Pending());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetContinueStage(), 2);
    EXPECT_EQ(set->m_nFurthest, 3);
}

TEST_F(PlayRecords, AWatchedBestRunClearsAgainAndLeavesProgressAndRecordsAlone) {
    InstallSet(path);
    game.PostEvent(EV_START, 0);
    ClearAfter(12, BTN_LEFT);
    game.PostEvent(EV_TITLE);
    const CReplay best = ReadReplayFile(BestRun(0));

    for (bool interrupted : {false, true}) {
        SCOPED_TRACE(interrupted);
        const std::string save = ReadSave(path);
        const std::string records = ReadText(RecordsDirectory() + RecordsFileName(crc));
        const int continued = interrupted ? -1 : 1;  // the first pass starts stage 0 again
        game.GetInput()->SetReplay(std::make_unique<CReplayPlayer>(best));
        ASSERT_TRUE(OpenStageFile(game, path, StageStart::Watch(0, best.start.lives)));
        auto* set = dynamic_cast<CStageSetFlow*>(game.GetFlow());
        ASSERT_NE(set, nullptr);
        EXPECT_TRUE(set->IsWatching());
        CRefPtr<CPlayField> field = PendingField();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetLives(), 2);
        if (interrupted) {
            Ticks(5);
            set->StopWatching();
        } else {
            // The watched field takes the golds itself here as the run did, by the same hand.
            while (field->GetFrameCount() < 12) game.Tick();
            while (field->GetTargetsLeft() > 0)
                field->TargetTaken(fieldtest::Nth<CBall>(field->Balls(), 0));
            for (int i = 0; i < 1000 && !dynamic_cast<CTitleScene*>(Pending()); ++i) game.Tick();
        }
        EXPECT_FALSE(set->IsWatching());
        auto* title = dynamic_cast<CTitleScene*>(Pending());
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->GetContinueStage(), continued);
        EXPECT_EQ(ReadSave(path), save);
        EXPECT_EQ(ReadText(RecordsDirectory() + RecordsFileName(crc)), records);
        // From the title on the set plays as usual again.
        game.PostEvent(EV_START, 0);
        EXPECT_EQ(Stored(path), (Progress{1, 0}));
        game.PostEvent(EV_TITLE);
    }
}

TEST_F(PlayRecords, ADamagedRecordsFileIsSetAsideAndTheProgressStays) {
    InstallSet(path);
    game.PostEvent(EV_START, 0);
    ClearAfter(5);
    const Progress progress = Stored(path);
    EXPECT_EQ(progress, (Progress{1, 1}));
    const std::string file = RecordsDirectory() + RecordsFileName(crc);
    WriteBytes(file, {'q', 'u', 'i', 'l', 'l', 0, 1, 2});
    host.messages.clear();

    CStageSetFlow* set = InstallSet(path);
    ASSERT_TRUE(set->m_pProject);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].rfind(kRecordsSetAsideMessage.Str(), 0), 0u) << host.messages[0];
    EXPECT_TRUE(std::filesystem::exists(file + ".damaged"));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(Stored(path), progress);
    EXPECT_EQ(set->m_nStageIndex, 1);
    // Play goes on, and the next clear starts a new file.
    game.PostEvent(EV_START, 0);
    ClearAfter(7);
    EXPECT_EQ(*Records().Find(0, 100), (StageRecord{0, 100, 1, 0, 7}));
}

}  // namespace
