/*
 * Runs a mini-game in which dragging over a picture changes the mask of the current layer until
 * the last layer passes its check. Mouse signals begin and end a stroke; update() turns the
 * pointer's way since the previous frame into brush points; render() blends the layers into a
 * target texture, which is drawn whenever the picture window is. buildGUI() connects the signals
 * and builds the windows, show() creates the target and the render manager that hide() gives up
 * again, and reset() puts the layers back to their start. The current layer index ties input,
 * painting and the pointer picture together. A flag set by update() and cleared by render() keeps
 * composing to once per update.
 */
#include "minigames/WaschenPutzen.h"

#include "cards/particles/PartikelManager.h"
#include "cards/particles/SolPartikelEmitter.h"
#include "core/Logger.h"
#include "core/Utilities.h"
#include "core/data/XMLNode.h"
#include "engine/ScreenChanges.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/Texture.h"
#include "graphics2d/Texture2DAnimation.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUISprite.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "minigames/MausMinispiel.h"
#include "minigames/MinispielCursor.h"
#include "minigames/MinispielField.h"
#include "minigames/MinispielKinds.h"
#include "minigames/MinispielManager.h"
#include "minigames/WaschenPutzenPass.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/FileSystem.h"
#include "render3d/RenderManager.h"
#include "render3d/posteffects/PostEffect.h"
#include "render3d/posteffects/StaticPostEffectTexture.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

namespace Solitaire {

using Ostrel::GUIWindow;
using Ostrel::XMLAttribute;
using Ostrel::XMLNode;

namespace {

// What a brush point or a pointer move keeps alive: the particle effect
// emits only while both are recent.
constexpr float kRecentSeconds = 0.2f;
// The longest step one update gives the brush, however long the frame took.
constexpr float kLongestPaintStep = 1.0f / 30.0f;

// Rounds outwards so that the result covers each pixel the rectangle touches: 10.2 to 20.1 becomes
// 10 to 21.
RECT wholeRect(const FRECT& r) {
    return RECT{LONG(std::floor(r.left)), LONG(std::floor(r.top)), LONG(std::ceil(r.right)),
                LONG(std::ceil(r.bottom))};
}

} // namespace

Minispiel* makeWaschenPutzen(XMLNode& entry) {
    return new WaschenPutzenGame(entry);
}

// Reads the definition; windows come later in buildGUI(), the device's target in show(). With the
// start value FLT_MAX for m_checkEvery, an entry without CHECK_EVERY gets no timed check during a
// stroke, just the one on release.
WaschenPutzenGame::WaschenPutzenGame(XMLNode& entry) : Minispiel(entry, L"WASCHEN"), m_checkEvery(FLT_MAX) {
    const uint32_t files = entry.countChildren(L"RENDERPASS");
    for (uint32_t i = 0; i < files; ++i) {
        const XMLNode* child = entry.findChild(L"RENDERPASS", int32_t(i));
        const XMLAttribute* file = child ? child->findAttribute(L"FILE") : nullptr;
        if (!file)
            continue;
        // A render-pass file of a definition lies inside the game's data.
        if (file->getValue().empty() || win32::isAbsolutePath(file->getValue())) {
            Ostrel::logWarning(L"The washing game \"" + getName() + L"\" names the render-pass file \"" +
                               file->getValue() + L"\" outside the game's data; it is not read.");
            continue;
        }
        // Each accepted file is loaded into the same node, which show() hands to the render
        // manager.
        m_renderPassNode.load(file->getValue(), 0);
    }
    if (const XMLAttribute* a = entry.findAttribute(L"CHECK_EVERY"))
        m_checkEvery = a->asFloat();
    if (const XMLAttribute* a = entry.findAttribute(L"EFFECT"))
        m_effectName = a->getValue();
    if (const XMLAttribute* a = entry.findAttribute(L"ADD_TOOLS_TO_SPIELFELD"))
        m_addToolsToField = a->asBool();
    // The order of the entries becomes the order of m_passes, and with it both the order of
    // blending and the order in which the tools can be taken. The game owns these layers and
    // deletes them in its destructor.
    const uint32_t count = entry.countChildren(L"PASS");
    for (uint32_t i = 0; i < count; ++i)
        if (XMLNode* child = entry.findChild(L"PASS", int32_t(i)))
            m_passes.push_back(new WaschenPutzenPass(*child));
    // This manager lives until the constructor ends, so whatever is kept from it needs a reference
    // of its own.
    std::unique_ptr<Ostrel::TextureManager> own;
    if (XMLNode* textures = entry.findChild(L"TEXTUREN")) {
        own = std::make_unique<Ostrel::TextureManager>();
        own->load(*textures, Ostrel::TextureSizeLimits(0, 0xFFFFFFFFu, true, true));
    }
    // The game's own textures take precedence over the device's shared ones. If neither has the
    // name, m_background stays null and the size stays at its default of 640 by 480.
    if (const XMLAttribute* a = entry.findAttribute(L"BACKGROUND")) {
        m_background = own ? own->getTexture2D(a->getValue()) : nullptr;
        if (!m_background) {
            Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
            if (Ostrel::TextureManager* shared = d3d ? d3d->getTextureManager() : nullptr)
                m_background = shared->getTexture2D(a->getValue());
        }
        if (m_background) {
            // Keeps the picture alive beyond the local texture manager; the destructor gives this
            // reference back.
            m_background->addRef();
            // The background's size sets the size of the target that show() creates.
            m_width = m_background->getWidth();
            m_height = m_background->getHeight();
        }
    }
}

WaschenPutzenGame::~WaschenPutzenGame() {
    // Comes first so that no mouse signal can reach the game while its layers are being deleted.
    disconnectMouse();
    MinispielCursor& cursor = MinispielCursor::instance();
    for (WaschenPutzenPass* layer : m_passes) {
        // The pointer picture must not outlive the game that set it.
        if (layer->m_animation && cursor.getImage() == layer->m_animation)
            cursor.setImage(nullptr);
        delete layer;
    }
    m_passes.clear();
    if (m_background)
        m_background->release();
    m_background = nullptr;
    releaseRendering();
    dropEmitter();
}

// Also called at the start of buildGUI(), so it has to cope with handlers that were not connected
// yet.
void WaschenPutzenGame::disconnectMouse() {
    Ostrel::MouseState& m = MausMinispiel::mouse();
    m.sigButtonDown.disconnect(this);
    m.sigDoubleClick.disconnect(this);
    m.sigButtonUp.disconnect(this);
    m.sigAxisMoved.disconnect(this);
}

// Can be called at any time, with or without something to release, because both pointers are
// tested or harmless when null and are cleared afterwards. render() does nothing while either is
// null.
void WaschenPutzenGame::releaseRendering() {
    delete m_renderManager;
    m_renderManager = nullptr;
    if (m_target)
        m_target->release();
    m_target = nullptr;
}

// --- the screen ----------------------------------------------------------------

void WaschenPutzenGame::buildGUI() {
    // Building the screen a second time must not connect the same handlers twice, or one press
    // would be handled twice.
    disconnectMouse();
    Ostrel::MouseState& m = MausMinispiel::mouse();
    m.sigButtonDown.connect(this, &WaschenPutzenGame::onMouseDown);
    // The second of two quick presses comes as a double click: on the
    // picture it starts a stroke like any other press.
    m.sigDoubleClick.connect(this, &WaschenPutzenGame::onMouseDown);
    m.sigButtonUp.connect(this, &WaschenPutzenGame::onMouseUp);
    m.sigAxisMoved.connect(this, &WaschenPutzenGame::onMouseMove);

    GUIWindow* main = findOwnTemplate(L"_FENSTER");
    GUIWindow* field = findOwnTemplate(L"_SPIELFELD");
    GUIWindow* picture = findOwnTemplate(L"_WASCHEN");
    GUIWindow* tools = findOwnTemplate(L"_TOOLS");
    GUIWindow* info = findOwnTemplate(L"_INFO_FENSTER");
    auto* label = dynamic_cast<Ostrel::GUILabel*>(findOwnTemplate(L"_INFO"));
    GUIWindow* foreground = findOwnTemplate(L"_FENSTER_VG");
    // The windows are built once: a later call finds m_window set and goes straight on to reset().
    // The foreground window is the one optional template among these; it is left out when the
    // definition has none.
    if (main && field && !m_window) {
        if (!picture || !tools || !info || !label) {
            // Without the picture, the tool bar or the message box there is
            // nothing to wash: the help screen offers only skip.
            Ostrel::logWarning(L"The washing game \"" + getName() +
                               L"\" lacks its picture, tool bar or message box; it cannot be played, only skipped.");
        } else {
            m_window = cloneWindowTree(*main);
            if (foreground)
                m_foregroundWindow = cloneWindowTree(*foreground);
            m_field = cloneWindowTree(*field);
            m_picture = cloneWindowTree(*picture);
            m_tools = cloneWindowTree(*tools);
            m_infoWindow = cloneWindowTree(*info);
            // The cast relies on the clone having the type of its template, which the dynamic_cast
            // above has shown to be a label.
            m_infoLabel = static_cast<Ostrel::GUILabel*>(cloneWindowTree(*label));

            m_infoWindow->addChild(m_infoLabel, true, true);
            m_window->addChild(m_infoWindow, true, false);
            m_infoWindow->setAnimationGoal(L"AUS");
            m_window->addChild(m_field, true, true);
            m_field->addChild(m_picture, true, true);
            // The tools become children of the field unless the entry turns that off; then they go
            // where the buttons go.
            GUIWindow* toolParent = m_addToolsToField ? m_field : buttonParent();
            toolParent->addChild(m_tools, true, true);
            // The picture window has no texture of the game's set on it; the composed target is
            // drawn from this signal.
            m_picture->sigDrawn.connect(this, &WaschenPutzenGame::onPictureDrawn);
            for (size_t i = 0; i < m_passes.size(); ++i) {
                WaschenPutzenPass* layer = m_passes[i];
                // A first layer without a tool gets no warning, since reset() makes layer 0
                // current without a click. A later one can be reached through its tool alone, and
                // it blocks those behind it because onToolClicked() wants all earlier layers
                // finished.
                if (!layer->m_tool) {
                    if (i > 0)
                        Ostrel::logWarning(L"A layer of the washing game \"" + getName() +
                                           L"\" has no tool: it cannot be taken, and the layers after it not either.");
                    continue;
                }
                m_tools->addChild(layer->m_tool, false, true);
                // The tool shows its picture from the start, not only from the first update.
                showToolPicture(*layer);
                // onToolClicked() reads slot 2 to get from the clicked window back to its layer,
                // so both places must use the same slot.
                layer->m_tool->Ostrel::NamedObject::setUserData(layer, 2);
                layer->m_tool->sigClicked.connect(this, &WaschenPutzenGame::onToolClicked);
            }
            addCancelAndHelpButtons();
            if (m_foregroundWindow)
                m_window->addChild(m_foregroundWindow, true, true);
        }
    }
    // Runs even if no window could be built, so the layers have their working masks either way;
    // the message calls inside cope with a missing box.
    reset();
    Minispiel::buildGUI();
}

// Starts the game over at layer 0 with fresh masks. The particle effect is dropped and not started
// again here: that happens in show() or when a tool is taken.
void WaschenPutzenGame::reset() {
    Minispiel::reset();
    m_painting = false;
    m_currentPass = 0;
    // Creates each layer's working mask. Until this has run, brush() refuses to paint.
    for (WaschenPutzenPass* layer : m_passes)
        layer->reset();
    closeMessage();
    m_checkTime = 0.0f;
    dropEmitter();
    m_composeDue = true;
}

// Makes everything that exists just while the screen is up. Progress lies in the layers' masks, so
// it is not touched here.
void WaschenPutzenGame::show() {
    Minispiel::show();
    m_active = true;
    // Both timers at zero keep the particle effect quiet until the pointer has moved and a pixel
    // has changed.
    m_moveTimer = m_changeTimer = 0.0f;
    MinispielCursor& cursor = MinispielCursor::instance();
    // A pointer picture of 100 by 100 shifted by minus 50 sits centred on the pointer;
    // setPointerImage() replaces these values for a layer with a size of its own.
    cursor.m_size = D3DXVECTOR2(100.0f, 100.0f);
    cursor.m_centreOffset = D3DXVECTOR2(-50.0f, -50.0f);
    // Frees what an earlier show() may have left, as the two pointers are overwritten below.
    releaseRendering();
    auto* target = new Ostrel::Texture2D();
    // If the target cannot be created, m_target stays null, and render() and onPictureDrawn() then
    // return early.
    if (target->create(m_width, m_height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT))
        m_target = target;
    else
        target->release();
    Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
    const uint32_t displayWidth = d3d ? d3d->getWidth() : 0u, displayHeight = d3d ? d3d->getHeight() : 0u;
    // The pipeline's size is capped at the display's while the target keeps the full size: a
    // picture 2048 wide on a display 1024 wide is rendered at 1024.
    m_renderManager = new Ostrel::RenderManager(int32_t(std::min(m_width, displayWidth)),
                                                int32_t(std::min(m_height, displayHeight)));
    m_renderManager->load(m_renderPassNode);
    m_renderManager->setSceneGraph(nullptr);
    // hide() has dropped the effect of the current layer, so it is started anew when the player
    // comes back.
    if (currentValid() && m_passes[m_currentPass]->m_hasEmitter)
        startEmitter(*m_passes[m_currentPass]);
    m_composeDue = true;
}

void WaschenPutzenGame::hide() {
    Minispiel::hide();
    m_active = false;
    // A stroke does not outlast the screen: its release may come while
    // the game no longer listens.
    m_painting = false;
    // The cursor object is shared, so the tool's picture must be taken off it when the game leaves
    // the screen.
    MinispielCursor::instance().setImage(nullptr);
    releaseRendering();
    dropEmitter();
}

void WaschenPutzenGame::showMessage(const std::wstring& textId) {
    if (!m_infoWindow)
        return;
    if (m_infoLabel)
        m_infoLabel->setTextId(textId);
    m_infoWindow->setAnimationGoal(L"AN");
    m_infoWindow->bringToFront();
}

void WaschenPutzenGame::closeMessage() {
    // reset() and onMouseDown() call this without asking whether the box exists; it does not if
    // buildGUI() lacked a template.
    if (!m_infoWindow)
        return;
    m_infoWindow->setAnimationGoal(L"AUS");
    m_infoWindow->sendToBack();
}

// m_emitter is overwritten without being released, so it must be null on entry; onToolClicked()
// calls dropEmitter() just before for this reason.
void WaschenPutzenGame::startEmitter(const WaschenPutzenPass& layer) {
    // The position is provisional: update() moves the emitter to the pointer in each frame.
    SolPartikelEmitter* emitter = PartikelManager::instance().spawn(layer.m_emitterName, D3DXVECTOR2(0.0f, 0.0f));
    // Without an emitter the game plays on as usual, since the code that uses m_emitter tests it
    // first.
    if (!emitter)
        return;
    // The game's own reference, given back in dropEmitter().
    emitter->addRef();
    emitter->setFinishOverride(-1);
    m_emitter = emitter;
}

void WaschenPutzenGame::dropEmitter() {
    if (!m_emitter)
        return;
    // Replaces the override of -1 from startEmitter() before the reference is given up; once
    // released, the emitter must not be touched through this pointer.
    m_emitter->setFinishOverride(1);
    m_emitter->release();
    m_emitter = nullptr;
}

// --- input ---------------------------------------------------------------------

D3DXVECTOR2 WaschenPutzenGame::pointerOnPicture() const {
    // Needs m_picture, which the callers test. A picture from x 100 to 300 with the pointer at 150
    // gives 0.25. The result is not clamped, so a stroke can leave the picture and come back.
    const FRECT r = m_picture->getRect();
    const D3DXVECTOR2 p = pointerPixels(MausMinispiel::mouse());
    return D3DXVECTOR2((p.x - r.left) / (r.right - r.left), (p.y - r.top) / (r.bottom - r.top));
}

void WaschenPutzenGame::onMouseDown(Ostrel::MouseState&, const Ostrel::OstrelMouseButton& button) {
    if (!m_active)
        return;
    // Any button pressed anywhere closes the message, before it is decided whether the press
    // starts a stroke.
    closeMessage();
    if (m_solved || !currentValid() || button != Ostrel::MOUSE_LEFT || !m_picture ||
        MinispielManager::getInstance()->isHelpShown())
        return;
    const D3DXVECTOR2 at = pointerOnPicture();
    // Written as the negation of "inside" so that NaN, which a picture of no width can produce as
    // 0 / 0, is turned away too.
    if (!(at.x >= 0.0f && at.x < 1.0f && at.y >= 0.0f && at.y < 1.0f))
        return;
    m_painting = true;
    WaschenPutzenPass& layer = *m_passes[m_currentPass];
    // The stroke's line in update() begins here; without this it would be drawn from the end of
    // the previous stroke.
    m_lastPoint = layer.toPixel(at);
    // Paints at once, so that a short click whose release comes before the next update still
    // leaves a mark. The time used is that of the last update.
    if (paintAt(layer, m_lastPoint, m_paintTime))
        Ostrel::noteScreenChangeIn(wholeRect(m_picture->getRect()));
}

void WaschenPutzenGame::onMouseMove(Ostrel::MouseState&, const Ostrel::OstrelAchse&) {
    if (!m_active || !currentValid() || !m_picture || !m_painting || !m_emitter)
        return;
    // Switches the effect on without waiting for the frame. update() switches it off again if no
    // mask pixel has changed recently, for example when rubbing over a part that is already
    // finished.
    m_emitter->setActive(true);
    m_moveTimer = kRecentSeconds;
}

// The one place where a finished layer is announced and the game is won; the timed check in
// update() merely refreshes the progress. A left release counts wherever the pointer is.
void WaschenPutzenGame::onMouseUp(Ostrel::MouseState&, const Ostrel::OstrelMouseButton& button) {
    if (m_solved || !m_active || !currentValid() || button != Ostrel::MOUSE_LEFT)
        return;
    m_painting = false;
    WaschenPutzenPass& layer = *m_passes[m_currentPass];
    // m_announced keeps the text from appearing again at each further release on a layer already
    // finished.
    if (!layer.check() || layer.m_announced)
        return;
    layer.m_announced = true;
    showMessage(layer.m_textFertig);
    // Testing the last layer is enough: its tool could be taken only after every earlier layer had
    // passed, and the brush has touched no other layer since. With three layers this holds at
    // index 2, as 2 + 1 == 3.
    if (m_currentPass + 1 == m_passes.size())
        markSolved();
}

void WaschenPutzenGame::onToolClicked(GUIWindow& tool) {
    // Starting from the current layer means that a window belonging to no layer changes nothing
    // but restarts the effect.
    uint32_t chosen = m_currentPass;
    const void* owner = tool.Ostrel::NamedObject::getUserData(2);
    for (uint32_t i = 0; i < m_passes.size(); ++i)
        if (m_passes[i] == owner || m_passes[i]->m_tool == &tool) {
            chosen = i;
            break;
        }
    // Checks the masks anew instead of trusting earlier results, because a player may go back and
    // alter a finished layer. Taking tool 2 while layer 1 is unfinished shows layer 1's text and
    // leaves the current layer as it was.
    for (uint32_t i = 0; i < chosen && i < m_passes.size(); ++i)
        if (!m_passes[i]->check()) {
            showMessage(m_passes[i]->m_textNichtFertig);
            return;
        }
    dropEmitter();
    if (chosen < m_passes.size() && m_passes[chosen]->m_hasEmitter)
        startEmitter(*m_passes[chosen]);
    m_currentPass = chosen;
}

bool WaschenPutzenGame::paintAt(WaschenPutzenPass& layer, const D3DXVECTOR2& point, float seconds) {
    return layer.brush(point, seconds);
}

// Called by the LineWalker in update(), once per point, in mask pixels. Each point gets the whole
// m_paintTime rather than a share of it, so a long line in one frame paints as strongly per point
// as a short one.
void WaschenPutzenGame::onLinePoint(const int32_t& x, const int32_t& y) {
    if (!currentValid() || !paintAt(*m_passes[m_currentPass], D3DXVECTOR2(float(x), float(y)), m_paintTime))
        return;
    // Tells update() that the brush is having an effect, one of the two conditions for the
    // particles.
    m_changeTimer = kRecentSeconds;
    if (m_picture)
        Ostrel::noteScreenChangeIn(wholeRect(m_picture->getRect()));
}

// --- the frame -------------------------------------------------------------------

void WaschenPutzenGame::setPointerImage(WaschenPutzenPass* layer) {
    MinispielCursor& cursor = MinispielCursor::instance();
    cursor.setImage(layer ? layer->m_animation : nullptr);
    if (!layer)
        return;
    // A layer without CURSOR_SIZE switches the size off and leaves the numbers in the cursor
    // unused.
    cursor.m_useSize = layer->m_hasCursorSize;
    if (!layer->m_hasCursorSize)
        return;
    // A size the entry leaves out is the picture's own; an offset it leaves
    // out centres the picture on the pointer.
    D3DXVECTOR2 size = layer->m_cursorSize;
    if (layer->m_cursorValues == 0) {
        size = D3DXVECTOR2(100.0f, 100.0f);
        if (layer->m_animation && layer->m_animation->getCurrentFrame().getTexture()) {
            const RECT r = layer->m_animation->getCurrentFrame().getRect();
            size = D3DXVECTOR2(float(r.right - r.left), float(r.bottom - r.top));
        }
    }
    cursor.m_size = size;
    // An offset counts from the third value on. Otherwise minus half the size centres the picture:
    // 64 by 32 gives -32 and -16.
    cursor.m_centreOffset = layer->m_cursorValues >= 3 ? layer->m_cursorOffset : -size / 2.0f;
}

void WaschenPutzenGame::showToolPicture(WaschenPutzenPass& layer) {
    if (!layer.m_animation || !layer.m_tool || !layer.m_useAsBackground)
        return;
    Ostrel::AnimationFrame& frame = layer.m_animation->getCurrentFrame();
    Ostrel::DrawOptions& options = layer.m_tool->getDrawOptions();
    options.setTexBackground(frame.getTexture());
    // A frame may be just a part of its texture, so the rectangle has to change together with the
    // texture.
    options.m_backSource = frame.getRect();
    options.m_useBackSource = true;
}

// Advances animations and timers, then paints the stroke, then chooses the pointer picture. The
// order matters for painting: m_paintTime must be set before the line is walked, as onLinePoint()
// reads it.
void WaschenPutzenGame::update(const double& dt) {
    // All layers' animations run, not just the current one's, because each tool in the bar may
    // show its own.
    for (WaschenPutzenPass* layer : m_passes) {
        if (!layer->m_animation)
            continue;
        layer->m_animation->update(dt);
        showToolPicture(*layer);
    }
    if (m_renderManager)
        m_renderManager->advancePostEffects(dt);
    // At 10 frames a second dt is 0.1, yet the brush gets 1/30; a hitch therefore cannot wipe a
    // spot clean in one step. A negative dt counts as 0.
    m_paintTime = std::clamp(float(dt), 0.0f, kLongestPaintStep);
    const D3DXVECTOR2 pointer = pointerPixels(MausMinispiel::mouse());
    if (m_emitter) {
        m_moveTimer -= float(dt);
        m_changeTimer -= float(dt);
        m_emitter->setPosition(pointer);
        // The particles need a held stroke, a recent move and a recent change of the mask, all at
        // once.
        m_emitter->setActive(m_active && currentValid() && m_picture && m_painting && m_moveTimer > 0.0f &&
                             m_changeTimer > 0.0f);
    }
    finishDelayStep(dt);
    m_composeDue = true;
    MinispielCursor& cursor = MinispielCursor::instance();
    if (!m_solved) {
        if (m_active && currentValid() && m_painting && m_picture) {
            WaschenPutzenPass& layer = *m_passes[m_currentPass];
            // Not limited to the picture: points beyond the mask are passed on, and brush()
            // ignores those whose radius does not reach it.
            D3DXVECTOR2 p = layer.toPixel(pointerOnPicture());
            // Both ends are cut to whole pixels, since the walker reports whole coordinates: 12.7
            // becomes 12.
            p = D3DXVECTOR2(std::trunc(p.x), std::trunc(p.y));
            const D3DXVECTOR2 last(std::trunc(m_lastPoint.x), std::trunc(m_lastPoint.y));
            // The line closes the gap between two frames, so that a quick drag leaves no holes.
            // The points arrive as calls during run(), so connect() has to come first.
            Ostrel::LineWalker walker(p, last);
            walker.connect(this, &WaschenPutzenGame::onLinePoint);
            walker.run();
            m_lastPoint = p;
            // Counts painting time alone. Checking reads the whole mask, so it is spaced out by
            // m_checkEvery instead of running each frame.
            m_checkTime += float(dt);
            if (m_checkTime > m_checkEvery) {
                m_checkTime = 0.0f;
                layer.check();
            }
        }
        // Cleared in each frame and set again below if it still applies; this is how the tool's
        // picture disappears when the pointer leaves.
        cursor.setImage(nullptr);
        if (m_active && currentValid() && m_picture) {
            const FRECT r = m_picture->getRect();
            const bool over = pointer.x >= r.left && pointer.x <= r.right && pointer.y >= r.top &&
                              pointer.y <= r.bottom;
            WaschenPutzenPass& layer = *m_passes[m_currentPass];
            // The rectangle alone is not enough: when another window, such as the open message
            // box, lies over the picture, that one is the hover window.
            if (over && Ostrel::GUISystem::getInstance()->getHoverWindow() == m_picture && layer.m_useAsCursor)
                setPointerImage(&layer);
        }
    } else if (m_active) {
        // Runs in each frame after winning; repeating it is harmless, as dropEmitter() returns
        // when there is nothing left.
        cursor.setImage(nullptr);
        cursor.m_useSize = false;
        dropEmitter();
    }
}

void WaschenPutzenGame::render() {
    if (!m_active || !m_target || !m_renderManager)
        return;
    IDirect3DTexture9* target = m_target->getD3DTexture2D();
    Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
    IDirect3DDevice9* device = d3d ? d3d->getDevice() : nullptr;
    if (!target || !device || !m_composeDue)
        return;
    // If the effect is not found, m_composeDue stays set and the next call tries again.
    Ostrel::PostEffect* effect = m_renderManager->findPostEffect(m_effectName);
    if (!effect)
        return;
    m_composeDue = false;
    // What the brush changed this frame goes up once, before any layer is drawn.
    for (WaschenPutzenPass* layer : m_passes)
        layer->uploadMask();
    // GetSurfaceLevel() and GetRenderTarget() each hand out a reference, so both surfaces are
    // released at the end; a held surface would keep the target's memory in use.
    IDirect3DSurface9* surface = nullptr;
    IDirect3DSurface9* previous = nullptr;
    if (FAILED(target->GetSurfaceLevel(0, &surface)) || !surface)
        return;
    if (FAILED(device->GetRenderTarget(0, &previous)))
        previous = nullptr;
    device->SetRenderTarget(0, surface);
    // Without a background the first layer reads the target itself, so it must start as
    // transparent black and not as the previous frame's picture.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0);
    for (size_t i = 0; i < m_passes.size(); ++i) {
        WaschenPutzenPass& layer = *m_passes[i];
        // Removes the previous layer's three textures, which would otherwise pile up beside the
        // new ones.
        effect->clearStaticTextures();
        // Layer 0 lies over the background; from layer 1 on, the target already holds the result
        // of the layers before.
        Ostrel::Texture2D* below = i == 0 && m_background ? m_background : m_target;
        effect->addStaticTexture(new Ostrel::StaticPostEffectTexture(below, "g_Static_SRC"), true);
        effect->addStaticTexture(new Ostrel::StaticPostEffectTexture(layer.m_blend, "g_Static_DST"), true);
        effect->addStaticTexture(new Ostrel::StaticPostEffectTexture(layer.m_workMask, "g_Static_MSK"), true);
        m_renderManager->render(&m_camera, target);
    }
    // The textures stay bound to the effect until the next frame's layers replace them.
    device->SetRenderTarget(0, previous);
    if (previous)
        previous->Release();
    surface->Release();
}

void WaschenPutzenGame::onPictureDrawn(GUIWindow& window, const bool& drawn) {
    if (!drawn) {
        // A picture window that is not drawn while the game is inactive gives the target back;
        // show() creates a new one.
        if (!m_active && m_target) {
            m_target->release();
            m_target = nullptr;
        }
        return;
    }
    Ostrel::BaseSprite* sprite = Ostrel::guiSpriteRenderer();
    if (!m_target || !sprite)
        return;
    // Whole pixel edges keep the picture sharp. The target is scaled to the window, so the two may
    // differ in size; painting copes because the pointer is taken as fractions of the window.
    const FRECT place = wholePixelRect(window.getRect());
    sprite->DrawTiledInRect(m_target, nullptr, &place, Ostrel::SDP_SCALE, Ostrel::SDP_SCALE, fieldTint(window));
}

} // namespace Solitaire
