/*
 * Runs a jigsaw in which loose copies of the target pieces are dragged onto their targets. Places
 * and sizes are kept as fractions of the field, so 0.25 is a quarter of its width, and become
 * pixels only for drawing, hit tests and the drop distance. A target and its loose copy share an
 * id, and each closes once they are matched; the game is solved when no target is open. The order
 * of the loose list is also the drawing order, so presses search it from the back. Reset makes the
 * loose copies afresh, and show may have to place them again once the field has a size.
 */
#include "minigames/Puzzle.h"

#include "core/data/XMLNode.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture.h"
#include "graphics2d/Texture2DAnimation.h"
#include "graphics2d/TileLayout.h"
#include "gui/GUIRect.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "minigames/MinispielKinds.h"
#include "minigames/MinispielManager.h"
#include "minigames/MinispielRandom.h"

#include <algorithm>
#include <cmath>

namespace Solitaire {

using Ostrel::GUIWindow;
using Ostrel::Texture2DAnimation;

// The caller receives the new game and owns it.
Minispiel* makePuzzle(Ostrel::XMLNode& entry) {
    return new Puzzle(entry);
}

namespace {

// Counts up over all games and is never set back, so pieces read from XML get distinct ids. Only
// the copy constructor repeats an id, and that is how a loose piece finds its target.
int32_t g_pieceCounter = 0;

// Gives the caller a clone of its own, to be released later, so that each piece runs its animation
// separately. The result is null when the attribute is absent or the library has no such
// animation.
Texture2DAnimation* copyOfNamed(const Ostrel::XMLNode& entry, const wchar_t* key) {
    const Ostrel::XMLAttribute* a = entry.findAttribute(key);
    if (!a)
        return nullptr;
    Texture2DAnimation* found = Ostrel::AnimationLibrary::instance().findAnimation(a->getValue());
    return found ? found->clone() : nullptr;
}

// One or two floats; one value serves both axes.
bool readPuzzlePair(Ostrel::XMLNode& entry, const wchar_t* key, D3DXVECTOR2& out) {
    // True means only that the attribute exists: with no items in it, out keeps the value the
    // caller put there.
    Ostrel::XMLAttribute* a = entry.findAttribute(key);
    if (!a)
        return false;
    Ostrel::XMLSplitList items = a->split();
    if (items.getCount() > 0)
        out.x = out.y = items.get(0)->asFloat();
    if (items.getCount() > 1)
        out.y = items.get(1)->asFloat();
    return true;
}

// Takes the pointer by reference so that it is null afterwards and a second call does nothing.
void releasePieceAnimation(Texture2DAnimation*& a) {
    if (a)
        a->release();
    a = nullptr;
}

// Starts with the window itself and climbs through its parents, so a child lying inside a button
// counts too. Null gives false.
bool insideButton(const GUIWindow* w) {
    for (; w; w = w->getParent())
        if (dynamic_cast<const Ostrel::GUIButton*>(w))
            return true;
    return false;
}

// The root counts as inside itself. A null window or a null root gives false.
bool insideWindow(const GUIWindow* w, const GUIWindow* root) {
    for (; w; w = w->getParent())
        if (w == root)
            return true;
    return false;
}

} // namespace

// --- pieces -------------------------------------------------------------------

PuzzleTeil::PuzzleTeil(Ostrel::XMLNode& entry, Puzzle* owner) : m_id(++g_pieceCounter), m_owner(owner) {
    m_position = PiecePosition(D3DXVECTOR2(0.0f, 0.0f));
    m_position.m_progress = 1.0f;
    m_animation = copyOfNamed(entry, L"ANIMATION");
    if (m_animation) {
        // The picture's own size in pixels is the default; a SIZE attribute read further down
        // replaces it.
        const RECT r = m_animation->getCurrentFrame().getRect();
        m_size = D3DXVECTOR2(float(r.right - r.left), float(r.bottom - r.top));
    }
    m_animationFound = copyOfNamed(entry, L"ANIMATION_FOUND");
    m_animationNotFound = copyOfNamed(entry, L"ANIMATION_NFOUND");
    Ostrel::GUIRect rect;
    if (const Ostrel::XMLNode* r = entry.findChild(L"GUIRECT"))
        rect.load(*r);
    if (const Ostrel::XMLAttribute* a = entry.findAttribute(L"GUI"))
        if (GUIWindow* templ = Ostrel::GUISystem::getInstance()->findTemplate(a->getValue())) {
            // The piece owns this clone and releases it in its destructor.
            m_window = cloneWindowTree(*templ);
            m_window->getGUIRect() = rect;
        }
    // Position and size are still in picture pixels here; the Puzzle constructor divides them by
    // the picture size afterwards. The start position is left out of that, as it counts screen
    // pixels from the field's corner.
    D3DXVECTOR2 position(0.0f, 0.0f);
    if (readPuzzlePair(entry, L"POSITION", position))
        jumpPiece(m_position, position);
    m_hasStartPosition = readPuzzlePair(entry, L"START_POSITION", m_startPosition);
    readPuzzlePair(entry, L"SIZE", m_size);
    if (const Ostrel::XMLAttribute* a = entry.findAttribute(L"SHADOW"))
        m_shadow = a->asBool();
}

PuzzleTeil::PuzzleTeil(const PuzzleTeil& other)
    : m_startPosition(other.m_startPosition), m_hasStartPosition(other.m_hasStartPosition), m_id(other.m_id),
      m_position(other.m_position), m_size(other.m_size), m_owner(other.m_owner), m_open(other.m_open),
      m_shadow(other.m_shadow) {
    // The copy needs its own clones because each piece releases its animations when it is
    // destroyed.
    m_animation = other.m_animation ? other.m_animation->clone() : nullptr;
    m_animationFound = other.m_animationFound ? other.m_animationFound->clone() : nullptr;
    m_animationNotFound = other.m_animationNotFound ? other.m_animationNotFound->clone() : nullptr;
    if (other.m_window) {
        m_window = cloneWindowTree(*other.m_window);
        // Points the cloned window at the copy's own animations, so that it does not depend on
        // those of the source piece.
        m_window->getDrawOptions().setAniBackground(m_open ? m_animationNotFound : m_animationFound);
    }
}

PuzzleTeil::~PuzzleTeil() {
    releasePieceAnimation(m_animation);
    releasePieceAnimation(m_animationFound);
    releasePieceAnimation(m_animationNotFound);
    if (m_window)
        m_window->release();
}

// Open means not yet placed. An open piece can be picked up or, as a target, filled; the window's
// background follows the state.
void PuzzleTeil::setOpen(const bool& open) {
    m_open = open;
    if (m_window)
        m_window->getDrawOptions().setAniBackground(open ? m_animationNotFound : m_animationFound);
}

void PuzzleTeil::moveTo(D3DXVECTOR2 target, const double& rate) {
    if (rate <= 0.0)
        jumpPiece(m_position, target);
    else
        slidePiece(m_position, target, float(rate));
}

bool PuzzleTeil::hitTest(const D3DXVECTOR2& screen, const bool& alphaTest) const {
    if (!m_owner)
        return false;
    // The plain rectangle is tested first, which spares most misses the search through the pixels.
    const Ostrel::SpriteTransform placement = m_owner->getPlacement(m_position.m_value, m_size);
    if (!placement.toQuad().contains(screen))
        return false;
    // Without the alpha test, or without a picture to test, the rectangle alone decides.
    if (!alphaTest || !m_animation)
        return true;
    Ostrel::AnimationFrame& frame = m_animation->getCurrentFrame();
    Ostrel::Texture2D* texture = frame.getTexture();
    if (!texture)
        return false;
    // The mask is built when a texture is first tested and found again on later tests.
    if (!texture->hasAlphaMask())
        texture->buildAlphaMask(64);
    const RECT source = frame.getRect();
    std::vector<Ostrel::SpriteDrawItem> items;
    Ostrel::layoutSpriteTiles(items, placement, source, Ostrel::SDP_SCALE, Ostrel::SDP_SCALE);
    // The picture may be laid out as several items, so the screen point is carried back into each
    // item's own coordinates by the inverse of its drawing matrix. One opaque pixel is enough for
    // a hit.
    for (const Ostrel::SpriteDrawItem& item : items) {
        D3DXMATRIX m, inverse;
        D3DXMatrixTransformation2D(&m, nullptr, 0.0f, &item.scale, &item.centre, item.rotation, &item.position);
        // An item scaled to nothing has no inverse and covers no pixel.
        if (!D3DXMatrixInverse(&inverse, nullptr, &m))
            continue;
        D3DXVECTOR2 local;
        D3DXVec2TransformCoord(&local, &screen, &inverse);
        // Item coordinates start at its source corner; points outside the
        // item's source (its far edges included) have no pixel.
        const float px = std::trunc(local.x) + float(item.source.left);
        // With a source top of 10, a local y of 3.7 becomes pixel row 13. Truncation would turn
        // -0.4 into 0, which is why the test below checks the sign on the local values and not on
        // the pixel.
        const float py = std::trunc(local.y) + float(item.source.top);
        if (local.x < 0.0f || local.y < 0.0f || px >= float(item.source.right) || py >= float(item.source.bottom))
            continue;
        // The frame's rectangle could reach beyond the texture, and the mask must not be asked for
        // a pixel outside it.
        if (px >= float(texture->getWidth()) || py >= float(texture->getHeight()))
            continue;
        if (texture->isMaskPixel(uint32_t(px), uint32_t(py)))
            return true;
    }
    return false;
}

void PuzzleTeil::draw(const D3DXCOLOR& colour, const float& shadow) const {
    if (!m_animation || !m_owner)
        return;
    const Ostrel::SpriteTransform placement = m_owner->getPlacement(m_position.m_value, m_size);
    // The shadow is the same picture in black, 4 pixels right and down, drawn first so that the
    // piece covers it. A shadow strength of 1 gives an alpha of about 0.5. Closed pieces have
    // none, so a placed piece looks flat.
    if (m_open && m_shadow) {
        Ostrel::SpriteTransform moved = placement;
        moved.position += D3DXVECTOR2(4.0f, 4.0f);
        MausMinispiel::drawRecord(m_animation, moved, colourArgb(shadow * (128.0f / 255.0f), 0.0f, 0.0f, 0.0f));
    }
    MausMinispiel::drawRecord(m_animation, placement, colourArgb(colour.a, colour.r, colour.g, colour.b));
}

// --- the game -----------------------------------------------------------------

Puzzle::Puzzle(Ostrel::XMLNode& entry) : MausMinispiel(entry, L"PUZZLE") {
    D3DXVECTOR2 size = m_size;
    // An attribute that is empty or holds only blanks leaves the default picture size in force.
    if (readPuzzlePair(entry, L"SIZE", size) && entry.findAttribute(L"SIZE")->getValue().find_first_not_of(L' ') !=
                                                 std::wstring::npos)
        m_size = size;
    if (const auto* a = entry.findAttribute(L"COLOR_ZIEL_HELP")) {
        // The value is read as alpha, red, green, blue from the high byte down: 80FF0000 gives
        // full red at an alpha of 128 / 255, about 0.5.
        const auto v = uint32_t(a->asHex());
        m_colorZielHelp = D3DXCOLOR(float((v >> 16) & 0xFF) / 255.0f, float((v >> 8) & 0xFF) / 255.0f,
                                    float(v & 0xFF) / 255.0f, float(v >> 24) / 255.0f);
    }
    if (const auto* a = entry.findAttribute(L"MAX_DIST"))
        m_maxDist = a->asFloat();
    if (Ostrel::XMLAttribute* a = entry.findAttribute(L"CHECK_ALPHA")) {
        // The first value governs dropping and the second picking up. A single value does not
        // serve both: picking up then keeps its default.
        Ostrel::XMLSplitList items = a->split();
        if (items.getCount() > 0)
            m_checkAlphaDrop = items.get(0)->asBool();
        if (items.getCount() > 1)
            m_checkAlphaPick = items.get(1)->asBool();
    }
    if (Ostrel::XMLAttribute* a = entry.findAttribute(L"INTI_POS")) {
        Ostrel::XMLSplitList items = a->split();
        // The order is left, top, right, bottom, in fractions of the field. Edges that are not
        // given keep their defaults, which together span the whole field.
        float* edges[4] = {&m_initPos.left, &m_initPos.top, &m_initPos.right, &m_initPos.bottom};
        for (uint32_t i = 0; i < 4 && i < items.getCount(); ++i)
            *edges[i] = items.get(i)->asFloat();
    }
    // A picture of no width or height would divide by zero.
    const D3DXVECTOR2 scale(m_size.x != 0.0f ? m_size.x : 1.0f, m_size.y != 0.0f ? m_size.y : 1.0f);
    // The four kinds are read alike and differ only in the list they land in, which decides how
    // the game treats them.
    std::pair<const wchar_t*, std::vector<PuzzleTeil*>*> kinds[] = {{L"PUZZLE_TEIL", &m_teile},
                                                                     {L"PUZZLE_TEIL_FEST", &m_festeTeile},
                                                                     {L"PUZZLE_TEIL_SINNLOS", &m_sinnloseTeile},
                                                                     {L"PUZZLE_TEIL_ENDE", &m_endTeile}};
    for (auto& [name, list] : kinds) {
        const uint32_t count = entry.countChildren(name);
        for (uint32_t i = 0; i < count; ++i)
            list->push_back(new PuzzleTeil(*entry.findChild(name, int32_t(i)), this));
        for (PuzzleTeil* p : *list) {
            // Turns picture pixels into fractions of the field: a piece 25 wide in a picture 100
            // wide becomes 0.25. From here on the pieces scale with the field.
            p->m_size = D3DXVECTOR2(p->m_size.x / scale.x, p->m_size.y / scale.y);
            const D3DXVECTOR2 at = p->m_position.m_value;
            jumpPiece(p->m_position, D3DXVECTOR2(at.x / scale.x, at.y / scale.y));
        }
    }
}

Puzzle::~Puzzle() {
    // Must come while the foreground window can still be reached, since the windows of loose
    // pieces are taken out of it.
    clearLoose();
    for (auto* list : {&m_teile, &m_festeTeile, &m_sinnloseTeile, &m_endTeile}) {
        for (PuzzleTeil* p : *list)
            delete p;
        list->clear();
    }
}

// Each window leaves its parent before the piece is deleted, because the piece's destructor
// releases it. The dragged piece is one of this list, so that pointer has to be dropped as well.
void Puzzle::clearLoose() {
    for (PuzzleTeil* p : m_loseTeile) {
        if (p->m_window && m_foregroundWindow)
            m_foregroundWindow->removeChild(p->m_window);
        delete p;
    }
    m_loseTeile.clear();
    m_dragged = nullptr;
}

void Puzzle::buildGUI() {
    // The foreground window takes the buttons; the frame builds the rest.
    GUIWindow* main = findOwnTemplate(L"_FENSTER");
    GUIWindow* field = findOwnTemplate(L"_SPIELFELD");
    GUIWindow* foreground = findOwnTemplate(L"_VG");
    // Noted before the base class runs, because that call creates the window and would make a
    // first build look like a repeated one.
    const bool building = main && field && !m_window;
    if (building && foreground)
        m_foregroundWindow = cloneWindowTree(*foreground);
    MausMinispiel::buildGUI();
    if (!building || !m_spielfeld)
        return;
    // Both ratios are needed: a picture of 200 by 100 gives 2 and 0.5. A size of zero leaves the
    // field's aspect as it was.
    if (m_size.x != 0.0f && m_size.y != 0.0f)
        m_spielfeld->getGUIRect().getAspectParams().m_rel = D3DXVECTOR2(m_size.x / m_size.y, m_size.y / m_size.x);
    // Only now does the game's window exist to take the foreground window as a child.
    if (m_foregroundWindow)
        m_window->addChild(m_foregroundWindow, true, true);
}

void Puzzle::reset() {
    Minispiel::reset();
    clearLoose();
    // Without a field there is nowhere to lay the pieces out: the game only
    // waits for skip or cancel.
    for (PuzzleTeil* target : m_teile) {
        // Opened before copying, because the copy takes over the open state and a closed one could
        // not be picked up.
        target->setOpen(true);
        if (!m_spielfeld)
            continue;
        auto* copy = new PuzzleTeil(*target);
        if (copy->m_window && m_foregroundWindow)
            m_foregroundWindow->addChild(copy->m_window, false, true);
        m_loseTeile.push_back(copy);
    }
    // Copies of decoys carry the id of their decoy, which no target has, so they can be dragged
    // but never fit.
    for (PuzzleTeil* decoy : m_sinnloseTeile) {
        decoy->setOpen(true);
        if (m_spielfeld)
            m_loseTeile.push_back(new PuzzleTeil(*decoy));
    }
    for (PuzzleTeil* fixed : m_festeTeile)
        fixed->setOpen(true);
    const FRECT field = fieldRect();
    // With an empty field, pixels cannot be turned into fractions; show then places the pieces
    // that have a start position.
    m_startPlacesPending = field.right <= field.left || field.bottom <= field.top;
    for (PuzzleTeil* p : m_loseTeile) {
        D3DXVECTOR2 at;
        if (p->m_hasStartPosition) {
            at = toFieldPoint(D3DXVECTOR2(field.left, field.top) + p->m_startPosition);
        } else {
            const float r1 = float(minispielRandom()) / 32767.0f;
            const float r2 = float(minispielRandom()) / 32767.0f;
            // Blends from the right and bottom edges towards the left and top ones: with the
            // default edges, r1 = 0.25 gives x = 1 + 0.25 * (0 - 1) = 0.75. This places the
            // piece's corner, so the piece itself may reach past the area.
            at = D3DXVECTOR2(m_initPos.right + r1 * (m_initPos.left - m_initPos.right),
                             m_initPos.bottom + r2 * (m_initPos.top - m_initPos.bottom));
        }
        jumpPiece(p->m_position, at);
    }
    m_endTime = 0.0f;
}

void Puzzle::show() {
    MausMinispiel::show();
    // Start places are pixels from the field's corner: a reset before the
    // field was laid out places them again once it has its size.
    const FRECT field = fieldRect();
    if (!m_startPlacesPending || field.right <= field.left || field.bottom <= field.top)
        return;
    m_startPlacesPending = false;
    // Pieces already placed or just being dragged keep their position; pieces with a random place
    // need no correction, as that is a fraction already.
    for (PuzzleTeil* p : m_loseTeile)
        if (p->m_hasStartPosition && p->m_open && p != m_dragged)
            jumpPiece(p->m_position, toFieldPoint(D3DXVECTOR2(field.left, field.top) + p->m_startPosition));
}

// Only the targets count, so decoys left lying about do not matter. With no targets at all the
// answer is true.
bool Puzzle::isSolved() const {
    return std::none_of(m_teile.begin(), m_teile.end(), [](const PuzzleTeil* p) { return p->m_open; });
}

// From screen pixels to fractions of the field: with the field from x = 100 to 500, pixel 200
// becomes 0.25. Without a field, or with one of no width or height, the point comes back
// unchanged, which avoids a division by zero.
D3DXVECTOR2 Puzzle::toFieldPoint(D3DXVECTOR2 point) const {
    if (!m_spielfeld)
        return point;
    const FRECT r = m_spielfeld->getRect();
    const float w = r.right - r.left, h = r.bottom - r.top;
    if (w == 0.0f || h == 0.0f)
        return point;
    return D3DXVECTOR2((point.x - r.left) / w, (point.y - r.top) / h);
}

// The way back from toFieldPoint: in a field from 100 to 500, 0.25 becomes pixel 200.
D3DXVECTOR2 Puzzle::toScreenPoint(D3DXVECTOR2 point) const {
    if (!m_spielfeld)
        return point;
    const FRECT r = m_spielfeld->getRect();
    return D3DXVECTOR2(r.left + point.x * (r.right - r.left), r.top + point.y * (r.bottom - r.top));
}

// Drawing and hit test both take their rectangle from here, so what can be clicked matches what is
// seen at any field size.
Ostrel::SpriteTransform Puzzle::getPlacement(const D3DXVECTOR2& position, const D3DXVECTOR2& size) const {
    const FRECT r = fieldRect();
    return Ostrel::SpriteTransform(toScreenPoint(position),
                                   D3DXVECTOR2(size.x * (r.right - r.left), size.y * (r.bottom - r.top)), 0.0f,
                                   D3DXVECTOR2(0.5f, 0.5f), Ostrel::SPRITE_CENTRE_RELATIVE);
}

// A press belongs to the game while its help is closed and the pointer is
// over its own windows, not over one of its buttons. Loose pieces may lie
// beyond the field, where the game's window lets the pointer through (it
// ignores input) to the screens that hold it: a press there is the game's too.
bool Puzzle::pressIsForGame() const {
    if (!m_shown || !m_spielfeld || !m_window || MinispielManager::getInstance()->isHelpShown())
        return false;
    const GUIWindow* hover = Ostrel::GUISystem::getInstance()->getHoverWindow();
    return hover && (insideWindow(hover, m_window) || insideWindow(m_window, hover)) && !insideButton(hover);
}

void Puzzle::onMouseDown(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button) {
    // Once solved the placed pieces stay where they are (closed); what is
    // still loose (a decoy) can be moved while the picture fades in.
    if (m_dragged || button != Ostrel::MOUSE_LEFT || !pressIsForGame())
        return;
    const D3DXVECTOR2 pointer = pointerPixels(mouse);
    // Later pieces are drawn over earlier ones, so the search runs from the back and takes the
    // topmost piece under the pointer.
    for (size_t i = m_loseTeile.size(); i-- > 0;) {
        PuzzleTeil* p = m_loseTeile[i];
        if (!p->m_open || !p->hitTest(pointer, m_checkAlphaPick))
            continue;
        m_dragged = p;
        // Remembers where the piece was gripped, so that it does not jump to the pointer. With its
        // corner at 0.30 and the pointer at 0.35 the offset is -0.05, and moving the pointer to
        // 0.50 puts the corner at 0.45.
        m_grabOffset = p->m_position.m_value - toFieldPoint(pointer);
        // Moving the piece to the end draws it above the others. The indices shift with this, so
        // the loop is left at once.
        m_loseTeile.erase(m_loseTeile.begin() + std::ptrdiff_t(i));
        m_loseTeile.push_back(p);
        return;
    }
}

void Puzzle::onMouseMoved(Ostrel::MouseState& mouse, const Ostrel::OstrelAchse&) {
    if (!m_shown || !m_dragged || !m_window)
        return;
    const D3DXVECTOR2 wanted = toFieldPoint(pointerPixels(mouse)) + m_grabOffset;
    // The limit is the game's window and not the field, so a piece may be laid down beside the
    // picture. Taking the piece's size off the far corner keeps all of it inside.
    const FRECT r = m_window->getRect();
    const D3DXVECTOR2 low = toFieldPoint(D3DXVECTOR2(r.left, r.top));
    const D3DXVECTOR2 high = toFieldPoint(D3DXVECTOR2(r.right, r.bottom)) - m_dragged->m_size;
    // The lower bound is applied last and so wins when a piece is larger than the window: its left
    // or top edge then stays in view.
    jumpPiece(m_dragged->m_position,
              D3DXVECTOR2(std::max(low.x, std::min(wanted.x, high.x)), std::max(low.y, std::min(wanted.y, high.y))));
}

void Puzzle::onMouseUp(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button) {
    if (!m_shown || !m_dragged || button != Ostrel::MOUSE_LEFT)
        return;
    PuzzleTeil* dragged = m_dragged;
    // The drag ends here whatever follows; a piece that fits nowhere stays where it was let go.
    m_dragged = nullptr;
    if (!m_spielfeld)
        return;
    const D3DXVECTOR2 pointer = pointerPixels(mouse);
    const D3DXVECTOR2 corner = toScreenPoint(dragged->m_position.m_value);
    // Ids differ among the targets, so at most one can match. It must still be open and lie under
    // the pointer, by the alpha test if that is set for dropping.
    for (size_t i = m_teile.size(); i-- > 0;) {
        PuzzleTeil* target = m_teile[i];
        if (!target->m_open || target->m_id != dragged->m_id || !target->hitTest(pointer, m_checkAlphaDrop))
            continue;
        // The distance is taken between corners in screen pixels, so the tolerance does not grow
        // with the field. An offset of 15 and 20 is exactly 25 and fails at the default limit, as
        // the distance must be below it.
        const D3DXVECTOR2 d = toScreenPoint(target->m_position.m_value) - corner;
        if (std::sqrt(d.x * d.x + d.y * d.y) >= m_maxDist)
            continue;
        dragged->moveTo(target->m_position.m_value, 1.0);
        // Closing the loose piece stops it from being picked up again and removes its shadow;
        // closing the target is what isSolved counts.
        dragged->setOpen(false);
        target->setOpen(false);
        // The placed piece goes to the front of the list, so that pieces still loose are drawn
        // over it.
        m_loseTeile.erase(std::find(m_loseTeile.begin(), m_loseTeile.end(), dragged));
        m_loseTeile.insert(m_loseTeile.begin(), dragged);
        if (isSolved()) {
            markSolved();
            // The fade of the end pieces starts from zero at the moment of solving.
            m_endTime = 0.0f;
        }
        return;
    }
}

void Puzzle::update(const double& dt) {
    // Besides the animations, this advances the slide of a piece that was just dropped into place.
    for (auto* list : {&m_loseTeile, &m_teile, &m_endTeile})
        for (PuzzleTeil* p : *list) {
            if (p->m_animation)
                p->m_animation->update(dt);
            p->m_position.update(float(dt));
        }
    if (m_solved || m_reported)
        m_endTime += float(dt);
    finishDelayStep(dt);
}

void Puzzle::drawField(GUIWindow& field) {
    // The field's own opacity is multiplied into each piece, so the pieces fade along with their
    // window.
    const auto a = float(field.getEffectiveAlpha());
    for (const PuzzleTeil* p : m_festeTeile)
        p->draw(D3DXCOLOR(1.0f, 1.0f, 1.0f, a), a);
    const D3DXCOLOR help(m_colorZielHelp.r, m_colorZielHelp.g, m_colorZielHelp.b, m_colorZielHelp.a * a);
    // Targets lie under the loose pieces and pass a shadow strength of 0, which leaves their
    // shadow invisible although they are open.
    for (const PuzzleTeil* p : m_teile)
        p->draw(help, 0.0f);
    for (const PuzzleTeil* p : m_loseTeile)
        p->draw(D3DXCOLOR(1.0f, 1.0f, 1.0f, a), a);
    if (m_solved) {
        // At the default duration of 0.5 seconds, 0.125 seconds after solving gives 0.25; the
        // clamp holds it at 1 from then on.
        const float f = std::clamp(m_endTime / m_endFadeDuration, 0.0f, 1.0f);
        for (const PuzzleTeil* p : m_endTeile)
            p->draw(D3DXCOLOR(1.0f, 1.0f, 1.0f, f * a), a);
    }
}

} // namespace Solitaire
