#pragma once
// The running stage: the scene that is current while the player plays.
//
// The flow controller makes one play field per attempt at a stage, from the game, the stage's
// map document and the state carried over from the previous attempt. The field builds its
// actors from the tile map, advances them once per tick in a fixed order, scrolls the view,
// draws the stage, counts down the stage clock and reports what happens (ball lost, stage
// cleared, extra life, pause) as flow events.
//
// Everything the field does follows from its inputs alone: the map, the carried state and the
// buttons read at the start of each tick. Nothing reads a clock or a random source, so one
// sequence of buttons always plays out the same way; StateDigest() condenses the whole state
// into one number that runs can be compared by.

#include <cstdint>
#include <set>
#include <string>

#include "base/RefObject.h"
#include "field/ActorList.h"
#include "field/PlayFieldBase.h"
#include "field/ShapeIndex.h"
#include "geometry/Shape.h"
#include "scene/Scene.h"
#include "stage/MapDoc.h"

struct PLEXA;
struct RopSet;
class ISceneServices;
class CTileMap;
class CBall;
class CBlock;
class CBodyActor;
class CExtraLife;
class CFan;
class CGold;
class CHazard;
class CHudPanel;
class CLauncher;
class CPlayer;
class CShot;
class CStateWriter;

enum class FieldState { Playing = 0, Missed = 1, Cleared = 2 };

// What one attempt hands to the next attempt at the same stage.
struct CarriedState {
    std::set<int> takenIds;  // golds and extra-life items taken in earlier attempts
    int cameraX = 0;
    int cameraY = 0;
    bool fresh = true;  // a first attempt
    // The map document the record belongs to, so the flow controller can tell whether it fits
    // the stage about to be played. Held, so that a freed document's address can never be
    // mistaken for a new one.
    CRefPtr<CQuilEditDoc> stage;
    int hudSlide = 0;  // where the status panel was
};

// Where an attempt stands in its stage set, fixed when its play field is made. A single stage
// opened on its own stands nowhere: all three are -1.
struct StagePosition {
    int stageIndex = -1;
    int stageCount = -1;
    int lives = -1;  // tries left after this one
    // A line the pause menu shows under the stage's title (the best time so far); empty for
    // none. Made into a pattern once, with the title's.
    std::string pauseNote = {};
};

class CPlayField;

// The world pixel shown at the display's top-left corner.
struct Camera {
    double x = 0;
    double y = 0;
    int width = 640;
    int height = 480;
    CPlayField* field = nullptr;
};

// The collision shapes every actor of a kind shares, in play-field units around the owner.
struct FieldShapes {
    CRefPtr<CShape> shot;
    CRefPtr<CShape> boundary;  // the room the balls move in
    CRefPtr<CShape> ball;
    CRefPtr<CShape> player;
    CRefPtr<CShape> hazard;
    CRefPtr<CShape> playerBox;  // the room the player moves in
    CRefPtr<CShape> block[5];   // full, lower-left, lower-right, upper-left, upper-right
    CRefPtr<CShape> gold;
    CRefPtr<CShape> launcher;
};

// Screen and world sizes the field works with.
inline constexpr int kTilePixels = 48;
inline constexpr int kTileUnits = 768;
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

// Sound effects the field and its actors play.
namespace FieldSound {
inline constexpr int kMiss = 0;
inline constexpr int kHeko = 1;
inline constexpr int kBakyun = 2;
inline constexpr int kGold = 3;
inline constexpr int kClear = 4;
inline constexpr int kTan = 5;
inline constexpr int kHanabi = 9;
inline constexpr int kPipipi = 12;
}  // namespace FieldSound

class CPlayField : public CScene, public CPlayFieldBase {
public:
    // Builds the stage from stage's tile map (stage must not be null) for an attempt at
    // position. game gives the display, the sound, the input, the colour tables, text patterns
    // and the flow controller; the field still runs without one (nothing is drawn, played or
    // posted).
    CPlayField(ISceneServices* game, CQuilEditDoc* stage, const CarriedState& carried,
               const StagePosition& position = {});
    ~CPlayField() override;

    // One tick: input, pause, the lists' merges and updates in their fixed order, the stage
    // clock, the status panel and the camera.
    void Tick() override;
    // The background, the floor strip and every queued actor.
    void Draw() override;

    // A ball was lost (null: time ran out, or the player gave up): bursts, a banner, the retry
    // timer. Only the first loss of an attempt counts.
    void BallLost(CBall* ball);
    // The give-up from the pause menu: a loss without a ball.
    void Miss() { BallLost(nullptr); }
    // A gold was taken by ball; the last one clears the stage.
    void TargetTaken(CBall* ball);
    // An extra-life item was taken: one more try in a stage set, and the flow controller is told
    // (it keeps the set's count).
    void ExtraLifeTaken();
    // The record for a retry of this stage.
    CarriedState MakeCarriedState() const;

    // Timer callbacks.
    void OnMissTimer();    // posts EV_RETRY
    void OnClearTimer();   // posts EV_NEXT_STAGE
    void OnClearJingle();  // plays the clear jingle

    // Draws pattern centred on a world position (units), plain or translucent through the
    // colour table picked by level (0 faintest .. 1 opaque).
    void DrawPatternAt(Vec2i position, int pattern);
    void DrawPatternBlendedAt(Vec2i position, int pattern, double level);

    // Sound and events through the game, when there is one.
    void PlaySound(int id, int volume = 0);
    void PostEvent(int event);

    // ---- What the actors, the flow controller and the pause scene read ----
    PLEXA* GetDisplay() const;
    const RopSet* GetRopSet() const;
    const FieldShapes& GetShapes() const { return m_shapes; }
    const CTileMap& GetTileMap() const { return m_pStage->m_tileMap; }
    CQuilEditDoc* GetStage() const { return m_pStage.Get(); }
    const Camera& GetCamera() const { return m_camera; }
    Camera& GetCamera() { return m_camera; }
    // The camera position truncated toward zero, as every draw uses it.
    int CameraLeft() const { return static_cast<int>(m_camera.x); }
    int CameraTop() const { return static_cast<int>(m_camera.y); }
    FieldState GetState() const { return m_state; }
    int GetWorldWidth() const { return m_nWorldWidth; }
    int GetTimeLeft() const { return m_nTimeLeft; }
    int GetTargetsLeft() const { return m_nTargetsLeft; }
    int GetTargetsTotal() const { return m_nTargetsTotal; }
    int GetTitlePattern() const { return m_nTitlePattern; }
    // The pause note's pattern, or -1 without one.
    int GetPauseNotePattern() const { return m_nPauseNotePattern; }
    const CarriedState& GetCarried() const { return m_carried; }
    // Where a taken gold or item leaves its id.
    void AddTakenId(int id) { m_carried.takenIds.insert(id); }

    // As made (lives also count the extra lives taken since); -1 for a single stage opened on
    // its own.
    int GetStageIndex() const { return m_nStageIndex; }
    int GetStageCount() const { return m_nStageCount; }
    int GetLives() const { return m_nLives; }

    CPlayer* GetPlayer() const { return m_pPlayer.Get(); }
    CHudPanel* GetHudPanel() const { return m_pHudPanel.Get(); }

    CActorListOf<CShot>& Shots() { return m_shots; }
    CActorListOf<CBall>& Balls() { return m_balls; }
    CIndexedList<CHazard>& Hazards() { return m_hazards; }
    CIndexedList<CBlock>& Blocks() { return m_blocks; }
    CActorListOf<CBodyActor>& Effects() { return m_effects; }  // bursts and the first rocket
    CIndexedList<CGold>& Golds() { return m_golds; }
    CIndexedList<CExtraLife>& ExtraLives() { return m_extraLives; }
    CActorListOf<CFan>& Fans() { return m_fans; }
    CIndexedList<CLauncher>& Launchers() { return m_launchers; }
    CActorList& Overlays() { return m_overlays; }  // caption, banners, timers, later rockets
    const CActorListOf<CBall>& Balls() const { return m_balls; }

    // ---- State digest ----
    // A 64-bit hash over everything that changes as the field runs (frame, state, clock,
    // counters, camera, and every actor's kind, flags, age, position, velocity and own fields,
    // list by list in the field's list order, live then spawned), in a fixed order.
    uint64_t StateDigest() const;
    // The same parts as text, one item per line, for finding where two runs part.
    std::string DescribeState() const;

private:
    void BuildShapes();
    void ScanMap();
    void PlaceCamera();
    // The title's pattern and the pause note's, made once for the field.
    void MakeTitlePattern();
    void MoveCamera();
    void WriteState(CStateWriter& out) const;

    int m_nWorldWidth = 0;
    CRefPtr<CPlayer> m_pPlayer;
    CRefPtr<CHudPanel> m_pHudPanel;
    CActorListOf<CShot> m_shots;
    CActorListOf<CBall> m_balls;
    CIndexedList<CHazard> m_hazards;
    CIndexedList<CBlock> m_blocks;
    CActorListOf<CBodyActor> m_effects;
    CIndexedList<CGold> m_golds;
    CIndexedList<CExtraLife> m_extraLives;
    CActorListOf<CFan> m_fans;
    CIndexedList<CLauncher> m_launchers;
    CActorList m_overlays;
    FieldShapes m_shapes;
    int m_nTimeLeft = -1;  // ticks; -1: no time limit
    CarriedState m_carried;
    CRefPtr<CQuilEditDoc> m_pStage;
    FieldState m_state = FieldState::Playing;
    Camera m_camera;
    int m_nTargetsLeft = 0;
    int m_nTargetsTotal = 0;
    int m_nStageIndex = -1;
    int m_nStageCount = -1;
    int m_nLives = -1;
    int m_nTitlePattern = -1;
    std::string m_strPauseNote;
    int m_nPauseNotePattern = -1;
};
