#pragma once
// Washing and cleaning: a picture made of a background and a stack of layers
// (WaschenPutzenPass), each with its image, its mask and its tool. The player
// takes a tool from the tool bar and drags over the picture with the left
// button held; the brush changes the current layer's mask, and the mask
// decides where the layer's image shows. A release checks the layer; a
// finished layer is announced in a message box, and the last one finished
// wins the game. A later tool is taken only once every earlier layer is done.
//
// The picture is composed by the 3D pipeline: a render manager of the game's
// own runs the post effect of its render-pass files once per layer into a
// render target (the layer's image over the picture so far, by its mask), and
// the picture window shows that target. The target is sampled as the picture
// so far while the effect draws into the pipeline's own chain target; the
// result is copied back afterwards, so no draw reads the texture it writes.

#include "core/data/XMLNode.h"
#include "engine/input/InputState.h"
#include "minigames/Minispiel.h"
#include "platform/math/D3DXMath.h"
#include "render3d/camera/LookAtCamera.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {
class GUILabel;
class GUIWindow;
class RenderManager;
class Texture2D;
class XMLNode;
} // namespace Ostrel

namespace Solitaire {

class SolPartikelEmitter;
struct WaschenPutzenPass;

class WaschenPutzenGame : public Minispiel {
public:
    explicit WaschenPutzenGame(Ostrel::XMLNode& entry);
    ~WaschenPutzenGame() override;

    void update(const double& dt) override;
    // Composes the picture into the target: the layers in order, each over
    // the picture so far. Called by the manager before the GUI draws.
    void render() override;
    void buildGUI() override;
    void reset() override;
    void show() override;
    void hide() override;

    // One brush step on a layer at a point in its mask pixels; true when a pixel changed.
    static bool paintAt(WaschenPutzenPass& layer, const D3DXVECTOR2& point, float seconds);

    // --- state the tests read ----------------------------------------------------
    // Whether every window the game needs was there to build its screen.
    bool isPlayable() const { return m_picture != nullptr; }
    const std::vector<WaschenPutzenPass*>& getPasses() const { return m_passes; }
    uint32_t getCurrentPass() const { return m_currentPass; }
    bool isPainting() const { return m_painting; }
    bool isActive() const { return m_active; }
    float getPaintTime() const { return m_paintTime; }
    float getCheckEvery() const { return m_checkEvery; }
    uint32_t getWidth() const { return m_width; }
    uint32_t getHeight() const { return m_height; }
    const std::wstring& getEffectName() const { return m_effectName; }
    Ostrel::Texture2D* getTarget() const { return m_target; }
    Ostrel::Texture2D* getBackground() const { return m_background; }
    Ostrel::RenderManager* getRenderManager() const { return m_renderManager; }
    const Ostrel::XMLNode& getRenderPassNode() const { return m_renderPassNode; }
    Ostrel::GUIWindow* getField() const { return m_field; }
    Ostrel::GUIWindow* getPicture() const { return m_picture; }
    Ostrel::GUIWindow* getTools() const { return m_tools; }
    Ostrel::GUIWindow* getInfoWindow() const { return m_infoWindow; }
    Ostrel::GUILabel* getInfoLabel() const { return m_infoLabel; }
    SolPartikelEmitter* getEmitter() const { return m_emitter; }
    bool isSolved() const { return m_solved; }

private:
    void onMouseDown(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button);
    void onMouseUp(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button);
    void onMouseMove(Ostrel::MouseState& mouse, const Ostrel::OstrelAchse& axis);
    void onPictureDrawn(Ostrel::GUIWindow& window, const bool& drawn);
    void onToolClicked(Ostrel::GUIWindow& tool);
    void onLinePoint(const int32_t& x, const int32_t& y);

    bool currentValid() const { return m_currentPass < m_passes.size(); }
    // The pointer as fractions of the picture window (outside it below 0 or from 1 on).
    D3DXVECTOR2 pointerOnPicture() const;
    void disconnectMouse();
    // The message box with a text, jumped open in front of the picture; or jumped shut behind it.
    void showMessage(const std::wstring& textId);
    void closeMessage();
    // The layer's particle effect at the pointer, kept alive until dropped.
    void startEmitter(const WaschenPutzenPass& layer);
    void dropEmitter();
    void setPointerImage(WaschenPutzenPass* layer);
    // The tool window's background: the current frame of its layer's animation.
    static void showToolPicture(WaschenPutzenPass& layer);
    void releaseRendering();

    Ostrel::GUIWindow* m_field = nullptr;
    Ostrel::GUIWindow* m_tools = nullptr;
    Ostrel::GUIWindow* m_picture = nullptr;
    Ostrel::GUIWindow* m_infoWindow = nullptr;
    Ostrel::GUILabel* m_infoLabel = nullptr;
    Ostrel::Texture2D* m_target = nullptr;
    Ostrel::Texture2D* m_background = nullptr;
    Ostrel::RenderManager* m_renderManager = nullptr;
    Ostrel::LookAtCamera m_camera{L""};
    Ostrel::XMLNode m_renderPassNode;
    bool m_active = false;
    uint32_t m_width = 640;
    uint32_t m_height = 480;
    std::wstring m_effectName;
    std::vector<WaschenPutzenPass*> m_passes;
    uint32_t m_currentPass = 0;
    D3DXVECTOR2 m_lastPoint{0.0f, 0.0f};
    bool m_painting = false;
    // A press before the first update paints for no time.
    float m_paintTime = 0.0f;
    bool m_addToolsToField = true;
    float m_checkTime = 0.0f;
    float m_checkEvery;
    SolPartikelEmitter* m_emitter = nullptr;
    float m_moveTimer = 0.0f;
    float m_changeTimer = 0.0f;
    // The picture is composed once per update: a frame drawn in several
    // parts shows the same picture in each.
    bool m_composeDue = true;
};

} // namespace Solitaire
