#pragma once
// A stage drawn the way the play field shows it, for the editor's map view and its palette:
// a play field is built from the map exactly as the game builds it, and its background, floor
// and actors are drawn with the real patterns onto the headless display, one display-sized
// piece of the world at a time. Only the status panel and the overlays (caption, banners) are
// left out: they belong to the screen, not to the stage.
//
// Nothing here knows the window toolkit, so the tests can look at what the view shows.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/RefObject.h"
#include "headless/HeadlessFrame.h"
#include "headless/HeadlessServices.h"
#include "plexa/Plexa.h"
#include "stage/MapDoc.h"

class CPlayField;

// Palette indices, row by row.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class CStageRenderer {
public:
    // Registers the pattern archive of the data root (the process's pattern table: one
    // renderer per process).
    explicit CStageRenderer(const std::string& dataRoot);
    ~CStageRenderer();
    CStageRenderer(const CStageRenderer&) = delete;
    CStageRenderer& operator=(const CStageRenderer&) = delete;

    // Whether the archive held the game's patterns.
    bool IsReady() const { return m_frame.IsReady(); }
    // The display's 256 colours.
    const RGBQUAD* Colours() const { return m_frame.display.colours; }

    // The stage to draw; drawn afresh when next asked for.
    void SetStage(CRefPtr<CQuilEditDoc> map);
    // The stage changed in place: everything is drawn again when next asked for.
    void Invalidate();

    // The world pixels [x, x + width) x [y, y + height) of the stage (a piece outside the world
    // shows the background as the game would draw it there).
    IndexedPicture Render(int x, int y, int width, int height);

    // The picture of one tile code alone on the background, size x size pixels around the
    // centre of its cell, for the palette. size 0: the smallest square that holds the
    // whole object (a ball with its wings is larger than a cell).
    IndexedPicture TilePicture(int code, int size = 0);
    static int TilePictureSize(int code);

    // Where the game's camera starts on this stage (world pixels): the player's column
    // centred as far as the stage's edges allow, at the top.
    int StartCameraX();

    // Pieces drawn since construction (what the cache saved shows in the tests).
    int PiecesDrawn() const { return m_nPiecesDrawn; }

private:
    CPlayField& Field();
    // The display-sized piece (pieceX, pieceY) of the world, drawn into the display.
    void DrawPiece(CPlayField& field, int left, int top);
    const std::vector<uint8_t>& Piece(int pieceX, int pieceY);

    CHeadlessFrame m_frame;
    CHeadlessServices m_services;
    CRefPtr<CQuilEditDoc> m_pMap;
    CRefPtr<CPlayField> m_pField;
    std::map<std::pair<int, int>, std::vector<uint8_t>> m_pieces;
    int m_nPiecesDrawn = 0;
};
