/*
 * Produces palette pictures of a stage by building a real play field from the edited document and
 * letting its actors draw on the display in m_frame. Render puts a requested area together from
 * screen-sized pieces; Piece draws one when it is first needed and keeps it until Invalidate. The
 * play field is also built on first use and dropped with the pieces. Pieces and tile pictures
 * share one display, so each result is copied out before anything else is drawn.
 */
#include "StageRenderer.h"

#include <algorithm>
#include <cstring>

#include "editor/TileTable.h"
#include "field/DrawQueue.h"
#include "field/PlayField.h"
#include "plexa/PatDraw.h"
#include "plexa/Pattern.h"

namespace {

// The play field's own background and floor strip, and where the floor lies.
constexpr int kBackgroundPattern = 0;
constexpr int kBackgroundStep = 64;
constexpr int kFloorPattern = 23;
constexpr int kFloorStep = 60;
constexpr int kFloorTop = 464;

// Division that rounds down for negative a as well; b must be positive. FloorDiv(-1, 64) is -1
// where plain division gives 0, and FloorDiv(-64, 64) is also -1, so steps and pieces stay evenly
// spaced across the origin.
int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

// The services are given the address of the display inside m_frame, so m_frame must be declared
// before m_services in the class.
CStageRenderer::CStageRenderer(const std::string& dataRoot)
    : m_frame(dataRoot), m_services(&m_frame.display) {}

CStageRenderer::~CStageRenderer() {
    // The field draws on the display: it goes first.
    m_pField = nullptr;
}

// Keeps a reference to the document, not a copy. Pieces already drawn do not follow later edits in
// it; the caller has to call Invalidate.
void CStageRenderer::SetStage(CRefPtr<CQuilEditDoc> map) {
    m_pMap = std::move(map);
    Invalidate();
}

void CStageRenderer::Invalidate() {
    m_pField = nullptr;
    m_pieces.clear();
}

// With no document set, a default one is made and kept in m_pMap, so callers always get a field.
CPlayField& CStageRenderer::Field() {
    if (!m_pField) {
        if (!m_pMap) m_pMap = MakeRef<CQuilEditDoc>();
        m_pField = MakeRef<CPlayField>(&m_services, m_pMap.Get(), CarriedState{});
    }
    return *m_pField;
}

int CStageRenderer::StartCameraX() {
    return static_cast<int>(Field().GetCamera().x);
}

// Draws one screen of the world with its top left corner at left, top. The order matters: the
// background goes first, the floor over it, and the actors last.
void CStageRenderer::DrawPiece(CPlayField& field, int left, int top) {
    PLEXA* display = &m_frame.display;
    // The background is laid from the world's origin, as the play field lays it from the
    // camera's left edge at the top of the screen.
    for (int y = FloorDiv(top, kBackgroundStep) * kBackgroundStep; y < top + kScreenHeight;
         y += kBackgroundStep)
        for (int x = FloorDiv(left, kBackgroundStep) * kBackgroundStep; x < left + kScreenWidth;
             x += kBackgroundStep)
            PatDraw(display, x - left, y - top, kBackgroundPattern, 256, BlitTable[0], nullptr);
    // Only the piece that contains the floor's top line gets the strip: with screens 480 high,
    // piece row 0 does and row 1, starting at 480, does not. Tiles are counted from the world's
    // origin so that neighbours join: for left = 640 the first starts at 600 and is drawn at -40.
    if (top <= kFloorTop && top + kScreenHeight > kFloorTop)
        for (int x = FloorDiv(left, kFloorStep) * kFloorStep; x < left + kScreenWidth;
             x += kFloorStep)
            PatDraw(display, x - left, kFloorTop - top, kFloorPattern, 256, BlitTable[0], nullptr);
    // Actors draw relative to the camera, so it is moved to the piece's corner before they are
    // called.
    Camera& camera = field.GetCamera();
    camera.x = left;
    camera.y = top;
    field.GetDrawQueue().ForEach([](int layer, CActor* actor) {
        // The status panel's layer and those numbered below it are left out.
        if (layer > DrawLayer::kStatusPanel) actor->Draw();
    });
}

// The returned reference holds only until Invalidate clears the pieces.
const std::vector<uint8_t>& CStageRenderer::Piece(int pieceX, int pieceY) {
    const auto key = std::make_pair(pieceX, pieceY);
    auto it = m_pieces.find(key);
    if (it != m_pieces.end()) return it->second;
    CPlayField& field = Field();
    DrawPiece(field, pieceX * kScreenWidth, pieceY * kScreenHeight);
    ++m_nPiecesDrawn;
    // The pixels are taken off the display at once, because the next piece or tile picture draws
    // over them.
    std::vector<uint8_t> pixels = m_frame.Picture();
    return m_pieces.emplace(key, std::move(pixels)).first->second;
}

// Works in world pixels and accepts an area that starts left of or above the origin. A width or
// height of zero or less gives an empty picture. For y = 400 and height = 200, rows 400 to 479
// come from piece row 0 and fill output rows 0 to 79; rows 480 to 599 come from piece row 1 and
// fill 80 to 199.
IndexedPicture CStageRenderer::Render(int x, int y, int width, int height) {
    IndexedPicture out;
    out.width = std::max(width, 0);
    out.height = std::max(height, 0);
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
    if (out.pixels.empty()) return out;
    for (int py = FloorDiv(y, kScreenHeight); py * kScreenHeight < y + height; ++py)
        for (int px = FloorDiv(x, kScreenWidth); px * kScreenWidth < x + width; ++px) {
            const std::vector<uint8_t>& piece = Piece(px, py);
            const int left = px * kScreenWidth, top = py * kScreenHeight;
            // The part shared by the request and this piece, with exclusive ends. The loop bounds
            // ensure that it is never empty.
            const int x0 = std::max(x, left), x1 = std::min(x + width, left + kScreenWidth);
            const int y0 = std::max(y, top), y1 = std::min(y + height, top + kScreenHeight);
            for (int wy = y0; wy < y1; ++wy)
                std::memcpy(&out.pixels[static_cast<size_t>(wy - y) * out.width + (x0 - x)],
                            &piece[static_cast<size_t>(wy - top) * kScreenWidth + (x0 - left)],
                            static_cast<size_t>(x1 - x0));
        }
    return out;
}

int CStageRenderer::TilePictureSize(int code) {
    const TileInfo& tile = TileOf(code);
    if (tile.group == TileGroup::Ball) return 160;
    if (tile.pattern < 0) return kTilePixels;
    const PatternEntry* entry = PatGetEntry(tile.pattern);
    if (!entry) return kTilePixels;
    // The largest of the three, so that a pattern bigger than a cell is not cut off.
    return std::max<int>({kTilePixels, entry->width, entry->visibleHeight});
}

// Uses a small stage and field of its own, leaving the edited stage's field and kept pieces
// untouched. A size of zero or less means the size from TilePictureSize.
IndexedPicture CStageRenderer::TilePicture(int code, int size) {
    if (size <= 0) size = TilePictureSize(code);
    // The tile alone in the middle of an empty stage, far from the floor and the player, who
    // stands on the bottom row. The player's start is drawn as the player.
    auto map = MakeRef<CQuilEditDoc>();
    map->m_tileMap.Resize(5, 5);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) map->m_tileMap.SetCell(c, r, 0);
    const int column = 2, row = 2;
    if (TileOf(code).group != TileGroup::Player) map->m_tileMap.SetCell(column, row, code);
    auto field = MakeRef<CPlayField>(&m_services, map.Get(), CarriedState{});
    const int centreX = column * kTilePixels + kTilePixels / 2;
    const int centreY = row * kTilePixels + kTilePixels / 2;
    const int left = centreX - size / 2, top = centreY - size / 2;
    PLEXA* display = &m_frame.display;
    // The offset taken off below is between 0 and 63, so the tiles start one step early to leave
    // no gap. Adding the step before the second remainder keeps it from going negative: left = -16
    // gives 48, and the tile at x = 64 lands on 16, where the world's origin belongs.
    for (int y = -kBackgroundStep; y < size + kBackgroundStep; y += kBackgroundStep)
        for (int x = -kBackgroundStep; x < size + kBackgroundStep; x += kBackgroundStep)
            PatDraw(display, x - ((left % kBackgroundStep) + kBackgroundStep) % kBackgroundStep,
                    y - ((top % kBackgroundStep) + kBackgroundStep) % kBackgroundStep,
                    kBackgroundPattern, 256, BlitTable[0], nullptr);
    if (TileOf(code).group == TileGroup::Player) {
        const PatternEntry* entry = PatGetEntry(TileOf(code).pattern);
        // Without a pattern entry the picture shows the background alone.
        if (entry)
            PatDraw(display, size / 2 - entry->width / 2, size / 2 - entry->visibleHeight / 2,
                    TileOf(code).pattern, 256, BlitTable[0], nullptr);
    } else {
        Camera& camera = field->GetCamera();
        camera.x = left;
        camera.y = top;
        field->GetDrawQueue().ForEach([](int layer, CActor* actor) {
            // The player's layer is skipped too, or the stage's own player could appear in a large
            // picture.
            if (layer > DrawLayer::kStatusPanel && layer != DrawLayer::kPlayer) actor->Draw();
        });
    }
    field = nullptr;
    IndexedPicture out;
    out.width = out.height = size;
    out.pixels.resize(static_cast<size_t>(size) * size);
    // The wanted square lies in the display's top left corner, because the camera was set to its
    // corner.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            out.pixels[static_cast<size_t>(y) * size + x] = m_frame.Pixel(x, y);
    return out;
}
