/*
 * Builds a bordered box from nine plain child windows and keeps them in step with the frame. The
 * XML constructor creates the parts, hands them the frame's draw options, reads the border sizes,
 * lets placeParts turn those into rectangles and then loads a texture set per part. Drawing, id
 * changes, template copies and the guards on child removal work through m_parts, so its pointers
 * have to stay valid for the frame's whole life.
 */
#include "gui/controls/GUIFrame.h"

#include "core/data/XMLNode.h"
#include "gui/GUIData.h"

#include <algorithm>
#include <vector>

namespace Ostrel {

namespace {

// Indexed by Part, so the order must follow the enum. A corner takes the suffix of its left or
// right side, so several parts share a name; tell them apart by index.
const wchar_t* const kSuffix[GUIFrame::PART_COUNT] = {L"_TOP",  L"_BOTTOM", L"_RIGHT", L"_LEFT", L"_LEFT",
                                                      L"_RIGHT", L"_RIGHT",  L"_LEFT",  L"_FILL"};

// Left, top, right, bottom from 1 to 4 values (a; a b; a b c; a b c d).
void expandSides(const std::vector<float>& v, float (&out)[4]) {
    // An empty list leaves out untouched, so the caller's defaults survive. Otherwise a missing
    // right copies left and a missing bottom copies top: 5 8 gives 5, 8, 5, 8.
    if (v.empty())
        return;
    out[0] = v[0];
    out[1] = v.size() > 1 ? v[1] : v[0];
    out[2] = v.size() > 2 ? v[2] : out[0];
    out[3] = v.size() > 3 ? v[3] : out[1];
}

std::vector<float> numbers(const XMLAttribute& a) {
    std::vector<float> v;
    for (const std::wstring& w : guidata::words(a.getValue()))
        v.push_back(guidata::wordToFloat(w));
    return v;
}

void setRect(GUIWindow& w, float prx, float pry, float pox, float poy, float srx, float sry, float sox, float soy) {
    GUIRect& r = w.getGUIRect();
    r.m_pos.m_rel = D3DXVECTOR2(prx, pry);
    r.m_pos.m_off = D3DXVECTOR2(pox, poy);
    r.m_size.m_rel = D3DXVECTOR2(srx, sry);
    r.m_size.m_off = D3DXVECTOR2(sox, soy);
}

} // namespace

GUIFrame::GUIFrame(XMLNode& node) : GUIWindow(node) {
    // Created in the order top, bottom, right, left, top-right, top-left, bottom-right, bottom-left, fill.
    for (Part p : {TOP, BOTTOM, RIGHT, LEFT, TOP_RIGHT, TOP_LEFT, BOTTOM_RIGHT, BOTTOM_LEFT, FILL})
        m_parts[p] = new GUIWindow(getName() + kSuffix[p]);
    // The parts are created before this because copyFromTemplate passes over them while the first
    // one is null.
    applyTemplate(m_preTemplate);
    for (GUIWindow* part : m_parts) {
        part->getDrawOptions() = m_drawOptions;
        DrawOptions& d = part->getDrawOptions();
        d.setDrawType(SDP_SCALE, SDP_SCALE);
        d.m_shapeDrawType[0] = d.m_shapeDrawType[1] = SDP_SCALE;
        d.setBackDrawType(SDP_SCALE, SDP_SCALE);
        d.releaseResources();
        part->getOptions().m_usableForLayoutManager = false;
    }
    // Repeating applies only along an edge: top and bottom repeat in x, left and right in y, and
    // the fill takes both modes. Corners stay scaled.
    const SpriteDrawMode fx = m_drawOptions.m_drawType[0];
    const SpriteDrawMode fy = m_drawOptions.m_drawType[1];
    if ((fx & SDP_REPEAT) || (fy & SDP_REPEAT)) {
        m_parts[TOP]->getDrawOptions().setDrawType(fx, SDP_SCALE);
        m_parts[BOTTOM]->getDrawOptions().setDrawType(fx, SDP_SCALE);
        m_parts[RIGHT]->getDrawOptions().setDrawType(SDP_SCALE, fy);
        m_parts[LEFT]->getDrawOptions().setDrawType(SDP_SCALE, fy);
        m_parts[FILL]->getDrawOptions().setDrawType(fx, fy);
    }
    // Without FRAME_PARAMS the parts keep the rectangles they already have. With it but without
    // RAND_SIZE, placeParts still runs, using the default border sizes.
    if (XMLNode* params = node.findChild(L"FRAME_PARAMS")) {
        if (const XMLNode* border = params->findChild(L"RAND_SIZE")) {
            if (const XMLAttribute* rel = border->findAttribute(L"REL")) {
                // For example, 8 4 8 4 64 32 gives 0.125 on every side. A zero divisor is skipped,
                // and the divisors are cut off before expandSides sees the list.
                std::vector<float> v = numbers(*rel);
                // A fifth value divides all four; a sixth divides top and bottom.
                if (v.size() == 5 && v[4] != 0.0f)
                    for (int i = 0; i < 4; ++i)
                        v[i] /= v[4];
                if (v.size() >= 6) {
                    if (v[4] != 0.0f)
                        v[0] /= v[4], v[2] /= v[4];
                    if (v[5] != 0.0f)
                        v[1] /= v[5], v[3] /= v[5];
                }
                if (v.size() > 4)
                    v.resize(4);
                expandSides(v, m_borderRel);
            }
            if (const XMLAttribute* off = border->findAttribute(L"OFF")) {
                std::vector<float> v = numbers(*off);
                if (v.size() > 4)
                    v.resize(4);
                expandSides(v, m_borderPixels);
            }
        }
        placeParts();
        const std::pair<Part, const wchar_t*> textures[] = {
            {TOP, L"TEXTURES_2D_TOP"},           {BOTTOM, L"TEXTURES_2D_BOTTOM"},
            {LEFT, L"TEXTURES_2D_LEFT"},         {RIGHT, L"TEXTURES_2D_RIGHT"},
            {TOP_LEFT, L"TEXTURES_2D_TOP_LEFT"}, {TOP_RIGHT, L"TEXTURES_2D_TOP_RIGHT"},
            {BOTTOM_LEFT, L"TEXTURES_2D_BOTTOM_LEFT"}, {BOTTOM_RIGHT, L"TEXTURES_2D_BOTTOM_RIGHT"},
            {FILL, L"TEXTURES_2D_FILL"},
        };
        for (const auto& [part, key] : textures)
            if (XMLNode* t = params->findChild(key))
                m_parts[part]->getDrawOptions().loadTextures(*t);
    }
    for (GUIWindow* part : m_parts) {
        WindowOptions& o = part->getOptions();
        o.m_activateParent = true;
        o.m_inputIgnore = 1;
        o.m_moveParent = true;
        // Stored only after the part has been placed and its options set, so the default goal
        // reflects the finished state.
        part->storeStateAsDefaultGoal();
        GUIWindow::addChild(part, true, false);
    }
    for (GUIWindow* part : m_parts)
        part->shareTooltipParams(*this);
    setUserId(m_userId);
}

// Each part is cloned and added to the new frame, so m_parts points at the copy's own windows and
// not at those of the source.
GUIFrame::GUIFrame(const GUIFrame& o) : GUIWindow(o) {
    std::copy(o.m_borderRel, o.m_borderRel + 4, m_borderRel);
    std::copy(o.m_borderPixels, o.m_borderPixels + 4, m_borderPixels);
    for (int p = 0; p < PART_COUNT; ++p) {
        m_parts[p] = o.m_parts[p]->clone();
        GUIWindow::addChild(m_parts[p], true, false);
    }
    setUserId(m_userId);
}

GUIWindow* GUIFrame::clone() {
    return new GUIFrame(*this);
}

// A coordinate is a share of the frame plus a pixel offset, so the parts follow a resize without
// another call. With 20 pixel borders and no relative ones, a 200 by 100 frame gets a top edge of
// 160 by 20 at (20, 0) and a fill of 160 by 60 at (20, 20).
void GUIFrame::placeParts() {
    const float pl = m_borderPixels[0], pt = m_borderPixels[1], pr = m_borderPixels[2], pb = m_borderPixels[3];
    const float rl = m_borderRel[0], rt = m_borderRel[1], rr = m_borderRel[2], rb = m_borderRel[3];
    setRect(*m_parts[TOP], rl, 0, pl, 0, 1 - rl - rr, rt, -(pl + pr), pt);
    setRect(*m_parts[BOTTOM], rl, 1 - rb, pl, -pb, 1 - rl - rr, rb, -(pl + pr), pb);
    setRect(*m_parts[LEFT], 0, rt, 0, pt, rl, 1 - rt - rb, pl, -(pt + pb));
    setRect(*m_parts[RIGHT], 1 - rr, rt, -pr, pt, rr, 1 - rt - rb, pr, -(pt + pb));
    setRect(*m_parts[TOP_LEFT], 0, 0, 0, 0, rl, rt, pl, pt);
    setRect(*m_parts[TOP_RIGHT], 1 - rr, 0, -pr, 0, rr, rt, pr, pt);
    setRect(*m_parts[BOTTOM_LEFT], 0, 1 - rb, 0, -pb, rl, rb, pl, pb);
    setRect(*m_parts[BOTTOM_RIGHT], 1 - rr, 1 - rb, -pr, -pb, rr, rb, pr, pb);
    setRect(*m_parts[FILL], rl, rt, pl, pt, 1 - rl - rr, 1 - rt - rb, -(pl + pr), -(pt + pb));
}

bool GUIFrame::isPart(const GUIWindow* w) const {
    return w && std::find(std::begin(m_parts), std::end(m_parts), w) != std::end(m_parts);
}

void GUIFrame::setUserId(const std::wstring& id) {
    GUIWindow::setUserId(id);
    for (GUIWindow* part : m_parts)
        if (part)
            part->setUserId(id);
}

// The frame's own GUIWindow::drawSelf is not called; only the visible parts draw, in enum order
// with the fill last.
void GUIFrame::drawSelf() {
    for (GUIWindow* part : m_parts)
        if (part->getOptions().m_visible)
            part->GUIWindow::drawSelf();
}

void GUIFrame::drawShape() {
    for (GUIWindow* part : m_parts)
        if (part->getOptions().m_visible)
            part->GUIWindow::drawShape();
}

bool GUIFrame::shouldDrawChild(unsigned index, GUIWindow* child) {
    (void)index;
    return !isPart(child);
}

bool GUIFrame::removeChild(GUIWindow* child) {
    if (isPart(child))
        return false;
    return GUIWindow::removeChild(child);
}

void GUIFrame::removeAllChildren() {
    // The lambda captures nothing and gets the frame as owner, hence the cast. It returns true for
    // the children that stay.
    dropChildren([](const GUIWindow* owner, const GUIWindow* child) {
        return static_cast<const GUIFrame*>(owner)->isPart(child);
    });
}

void GUIFrame::copyFromTemplate(GUIWindow* templ, const unsigned& mask) {
    GUIWindow::copyFromTemplate(templ, mask);
    auto* t = dynamic_cast<GUIFrame*>(templ);
    if (!t || t == this || !m_parts[0] || !t->m_parts[0])
        return;
    // Position and size are added whatever the masks say, since the template's border sizes are
    // not copied and the parts take their geometry straight from its parts. A later placeParts
    // would use this frame's own borders again.
    const unsigned m = (t->getTemplateForMask() & mask) | TEMPLATE_POSITION | TEMPLATE_SIZE;
    for (int p = 0; p < PART_COUNT; ++p)
        m_parts[p]->copyFromTemplate(t->m_parts[p], m);
}

} // namespace Ostrel
