#pragma once
// The player runs left and right on the floor and fires shots straight up; shots and the
// player's own body are the only means of moving the balls. The player never moves vertically
// and cannot be hurt; its box keeps it between the ends of the stage.

#include <array>

#include "field/Actor.h"

class CPlayField;

inline constexpr int kPlayerPattern = 22;
inline constexpr int kShotHeadPattern = 20;
inline constexpr int kShotTrailPattern = 21;
// Where the player stands: 442 pixels down, whatever row its map cell is on.
inline constexpr int kPlayerY = 7072;
inline constexpr int kFireCooldown = 15;

class CPlayer : public CBodyActor {
public:
    CPlayer(CPlayField* field, Vec2i position);

    // Moves with last tick's velocity, then reads the buttons for the next one, and fires.
    void Update() override;
    void Draw() override;

    CPlayField* Field() const;

    int fireCooldown = 0;
    bool fireLatch = false;  // a fire press waiting for the cooldown to end
};

class CShot : public CBodyActor {
public:
    static constexpr int kTrailLength = 4;

    CShot(CPlayField* field, Vec2i position, Vec2d velocity);

    void Update() override;
    void Draw() override;

    CPlayField* Field() const;
    bool IsFlying() const { return dying < 0; }
    // Starts the 20-tick fade, unless it has begun already.
    void StartDying() {
        if (dying < 0) dying = 20;
    }

    int dying = -1;  // -1 while flying, else the fading ticks left
    std::array<Vec2i, kTrailLength> trail;
};
