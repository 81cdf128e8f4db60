#pragma once
// The ending of a stage set: the set's ending text (up to four lines, rendered as patterns), a
// bobbing banner and fireworks. Shells appear at fixed moments and later at random; each bursts
// twice into a ring of twelve sparks that fall and fade. After 200 ticks a blinking prompt
// shows, and fire returns to the title.

#include <string>
#include <vector>

#include "base/RefObject.h"
#include "scene/Scene.h"

class CEndingScene;

class CFireworkShell : public CRefObject {
public:
    CFireworkShell(CEndingScene* scene, int x, int y) : m_pScene(scene), m_x(x), m_y(y) {}
    // Bursts on its 1st and 20th update, whistles on its 10th, dies on its 100th.
    virtual void Update();
    // A shell itself is not drawn.
    virtual void Draw() {}

    bool IsAlive() const { return m_bAlive; }
    int GetAge() const { return m_nAge; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }

private:
    void Burst();

    bool m_bAlive = true;
    int m_nAge = 0;
    CEndingScene* m_pScene;
    int m_x;
    int m_y;
};

class CFireworkSpark : public CRefObject {
public:
    CFireworkSpark(CEndingScene* scene, int x, int y, double vx, double vy, int pattern)
        : m_pScene(scene), m_x(x), m_y(y), m_vx(vx), m_vy(vy), m_nPattern(pattern) {}
    // Moves by whole pixels, carrying the fractions, then falls a little faster; dies after
    // 100 updates.
    virtual void Update();
    // Centred on its position, dithered away over its last 50 ticks.
    virtual void Draw();

    bool IsAlive() const { return m_bAlive; }
    int GetAge() const { return m_nAge; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    double GetVx() const { return m_vx; }
    double GetVy() const { return m_vy; }
    int GetPattern() const { return m_nPattern; }

private:
    bool m_bAlive = true;
    int m_nAge = 0;
    CEndingScene* m_pScene;
    int m_x;
    int m_y;
    double m_vx;
    double m_vy;
    double m_xCarry = 0.0;
    double m_yCarry = 0.0;
    int m_nPattern;
};

class CEndingScene : public CScene {
public:
    // Renders the first four lines of text as patterns (dropping the text patterns made
    // before).
    CEndingScene(ISceneServices* game, std::string endingText);

    void Tick() override;
    void Draw() override;

    // Objects made during a tick join the lists at its end, so no list changes while it is
    // walked.
    void AddShell(CFireworkShell* shell) { m_newShells.emplace_back(shell); }
    void AddSpark(CFireworkSpark* spark) { m_newSparks.emplace_back(spark); }

    const std::vector<CRefPtr<CFireworkShell>>& GetShells() const { return m_shells; }
    const std::vector<CRefPtr<CFireworkSpark>>& GetSparks() const { return m_sparks; }
    const std::string& GetEndingText() const { return m_strEndingText; }
    int GetLineCount() const { return m_nLineCount; }
    int GetLinePattern(int i) const { return m_linePatterns[i]; }
    // Whether the prompt shows at the current frame count.
    bool IsPromptShown() const;

private:
    bool IsShellTick();

    std::vector<CRefPtr<CFireworkShell>> m_shells;
    std::vector<CRefPtr<CFireworkShell>> m_newShells;
    std::vector<CRefPtr<CFireworkSpark>> m_sparks;
    std::vector<CRefPtr<CFireworkSpark>> m_newSparks;
    std::string m_strEndingText;
    int m_linePatterns[4] = {-1, -1, -1, -1};
    int m_nLineCount = 0;
};

// Patterns of the ending.
inline constexpr int kSparkFirstPattern = 146;  // five spark colours, 146..150
inline constexpr int kEndingBannerPattern = 162;
inline constexpr int kEndingPromptPattern = 163;
