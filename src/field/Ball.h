#pragma once
// The ball, the character the whole game is about, and the two effects it leaves: the burst
// of a lost ball and the rocket of a ball on a cleared stage.
//
// A ball is a winged figure drawn from three patterns: a body and a wing on either side. It
// falls under gravity with air drag and moves in up to four collision steps a tick: a step
// that touches something runs the response instead of moving, and the next step tries what is
// left of the motion along the touched surface.

#include <array>

#include "field/Actor.h"

class CPlayField;

inline constexpr int kBallBodyLeftPattern = 26;
inline constexpr int kBallBodyRightPattern = 27;
inline constexpr int kBallWingPattern = 28;  // 28..32, the beat frames
inline constexpr int kGoldPattern = 24;

// The wing beat: which of the five wing frames shows for a tick-derived counter.
int WingFrame(int counter);

class CBall : public CBodyActor {
public:
    CBall(CPlayField* field, Vec2i position, bool facingRight);

    void Update() override;
    void Draw() override;

    CPlayField* Field() const;

    int facing;              // 1 right, 0 left
    bool fanPushed = false;  // a fan blew on it this tick: walls take no speed along them
};

// Grows from a lost ball for 200 ticks.
class CBallBurst : public CBodyActor {
public:
    explicit CBallBurst(const CBall& ball);

    void Update() override;
    void Draw() override;

    CPlayField* Field() const;

    int facing;
};

// Sinks, then shoots up with a trail of the stage's golds.
class CBallRocket : public CBodyActor {
public:
    static constexpr int kTrailLength = 30;

    explicit CBallRocket(const CBall& ball);

    void Update() override;
    void Draw() override;

    CPlayField* Field() const;

    int facing;
    std::array<Vec2i, kTrailLength> trail;  // trail[0] is the newest
};

// The three blits of the ball's figure centred on the screen point (sx, sy), wing frame a,
// enlarged sparsely by scale / 256 when scale is not 256.
void DrawBallFigure(CPlayField& field, int sx, int sy, int facing, int a, int scale);
