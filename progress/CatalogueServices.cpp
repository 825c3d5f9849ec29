/*
 * Passes requests from the catalogue and the profiles on to the managers that do the work. Callers
 * go through get, so an installed object can replace single calls by overriding them. The class
 * holds no data of its own; the one shared variable is the pointer to the installed object.
 * Language and texture calls cope with a missing engine, while rule, style and tutorial calls
 * fetch their manager at the moment of use. Textures from findTexture and loadPreviewTexture carry
 * a reference that goes back through releaseTexture.
 */
#include "progress/CatalogueServices.h"

#include "cards/rules/Kartenmanager.h"
#include "cards/styles/Background.h"
#include "cards/styles/GameStyle.h"
#include "cards/styles/StyleFactors.h"
#include "cards/styles/StyleManager.h"
#include "core/text/LanguageManager.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "progress/SolTutorialManager.h"

#include <ctime>

namespace Solitaire {

namespace {
CatalogueServices* g_installed = nullptr;
}

CatalogueServices& CatalogueServices::get() {
    static CatalogueServices defaults;
    // Decided on each call: a later install affects the next get, not a reference that a caller
    // already holds.
    return g_installed ? *g_installed : defaults;
}

void CatalogueServices::install(CatalogueServices* services) {
    // Just the pointer is kept, so the object has to outlive its installation; install(nullptr)
    // comes before its destruction.
    g_installed = services;
}

void CatalogueServices::addLanguageTexts(Ostrel::XMLNode& root) {
    // Without an engine or a language table the texts are dropped, not queued for later.
    if (Ostrel::OstrelEngine* engine = Ostrel::OstrelEngine::existingInstance())
        if (Ostrel::LanguageManager* languages = engine->getLanguageManager())
            languages->load(root);
}

namespace {
// The texture manager of a running engine; null in device-free runs.
Ostrel::TextureManager* textureManager() {
    Ostrel::OstrelEngine* engine = Ostrel::OstrelEngine::existingInstance();
    Ostrel::D3DInterface* d3d = engine ? engine->getD3DInterface() : nullptr;
    return d3d ? d3d->getTextureManager() : nullptr;
}
} // namespace

Ostrel::Texture2D* CatalogueServices::findTexture(const std::wstring& name) {
    Ostrel::TextureManager* manager = textureManager();
    Ostrel::Texture2D* texture = manager ? manager->getTexture2D(name) : nullptr;
    // Pairs with releaseTexture: without this reference, the caller's release would give up one
    // that it never took.
    if (texture)
        texture->addRef();
    return texture;
}

Ostrel::Texture2D* CatalogueServices::loadPreviewTexture(const std::wstring& file) {
    if (file.empty() || !textureManager())
        return nullptr;
    // Suspended until a panel shows it, so the catalogue costs no video memory.
    auto* texture = new Ostrel::Texture2D();
    // Comes before the load, so the texture is already suspended when the file is read.
    texture->suspend();
    texture->loadFromFile(file, Ostrel::TextureSizeLimits(0, 0xFFFFFFFFu, true, true), Ostrel::Texture2DParams());
    return texture;
}

std::wstring CatalogueServices::textureFileName(Ostrel::Texture2D* texture) {
    return texture ? texture->getFileName() : std::wstring();
}

void CatalogueServices::releaseTexture(Ostrel::Texture2D* texture) {
    // Null is accepted, so the result of a lookup that found nothing can be handed back unchecked.
    if (texture)
        texture->release();
}

void CatalogueServices::clearRules() {
    Kartenmanager::instance().clear();
}

void CatalogueServices::loadGameDefinition(Ostrel::XMLNode& root) {
    Kartenmanager::instance().loadGameDefinition(root);
}

void CatalogueServices::setUseRightMouse(bool on) {
    Kartenmanager::instance().setUseRightMouse(on);
}

float CatalogueServices::getScore() {
    return Kartenmanager::instance().getScore();
}

std::wstring CatalogueServices::getSeedText() {
    return Kartenmanager::instance().getSeedText();
}

void CatalogueServices::writeQuickSave(Ostrel::XMLNode& node) {
    Kartenmanager::instance().writeQuickSave(node);
}

void CatalogueServices::loadQuickSave(Ostrel::XMLNode& node) {
    Kartenmanager::instance().loadQuickSave(node);
}

float CatalogueServices::getRandomFactor() {
    return g_randomFactor;
}

void CatalogueServices::setRandomFactor(float factor) {
    StyleManager::instance().setRandomFactor(factor);
}

std::wstring CatalogueServices::getKartensetName() {
    return StyleManager::instance().getCardsetLabel();
}

void CatalogueServices::setKartensetByName(const std::wstring& name) {
    StyleManager::instance().setKartensetByName(name);
}

std::wstring CatalogueServices::getGameStyleName() {
    const GameStyle* style = StyleManager::instance().getGameStyle();
    // With no style chosen the name is empty; getBackgroundName treats a missing background the
    // same way.
    return style ? style->getName() : std::wstring();
}

void CatalogueServices::setGameStyleByName(const std::wstring& name) {
    StyleManager::instance().setGameStyleByName(name);
}

std::wstring CatalogueServices::getBackgroundName() {
    const Background* background = StyleManager::instance().getBackground();
    return background ? background->getName() : std::wstring();
}

void CatalogueServices::setBackgroundByName(const std::wstring& name) {
    StyleManager::instance().setBackgroundByName(name);
}

float CatalogueServices::getCardScaleFactor() {
    return g_gameScaleFactor;
}

void CatalogueServices::setCardScaleFactor(float factor) {
    // The new factor has to be in place before setCardScale runs. Passing the unchanged
    // g_cardScale makes the style manager apply the size again.
    g_gameScaleFactor = factor;
    StyleManager::instance().setCardScale(g_cardScale);
}

void CatalogueServices::selectRandomBackgroundTexture() {
    if (Background* background = StyleManager::instance().getBackground())
        background->pickRandomTexture();
}

void CatalogueServices::loadTutorials(Ostrel::XMLNode& root) {
    SolTutorialManager::instance()->load(root);
}

bool CatalogueServices::showTutorial(const std::wstring& name, bool force) {
    return SolTutorialManager::instance()->showTutorial(name, force);
}

CatalogueServices::LocalTime CatalogueServices::localTime() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // Fills the local tm instead of the static buffer that std::localtime shares between callers.
    localtime_r(&now, &tm);
    LocalTime t;
    t.day = static_cast<uint32_t>(tm.tm_mday);
    // std::tm counts months from 0 and years from 1900, so month 11 of year 100 becomes 12 and
    // 2000. Day, hour and minute need no shift.
    t.month = static_cast<uint32_t>(tm.tm_mon + 1);
    t.year = static_cast<uint32_t>(tm.tm_year + 1900);
    t.hour = static_cast<uint32_t>(tm.tm_hour);
    t.minute = static_cast<uint32_t>(tm.tm_min);
    return t;
}

} // namespace Solitaire
