#pragma once
// What the catalogue and the profiles need of the rule engine, the style
// manager, the tutorial manager, the texture manager and the language table.
// The defaults use the rule engine (quick saves included), the style manager,
// the running engine's texture manager and language table and the tutorial
// manager. Tests install their own.

#include <cstdint>
#include <string>

namespace Ostrel {
class XMLNode;
class Texture2D;
} // namespace Ostrel

namespace Solitaire {

class CatalogueServices {
public:
    virtual ~CatalogueServices() = default;

    // The installed services (never null: the defaults when none was set).
    static CatalogueServices& get();
    // Null restores the defaults. The caller keeps ownership.
    static void install(CatalogueServices* services);

    // Language table: adds the texts of one language-text file's root.
    virtual void addLanguageTexts(Ostrel::XMLNode& root);

    // Textures: a texture of the texture manager by name, with a reference
    // taken for the caller; or a new suspended texture loaded from a file
    // (the caller holds the creation reference). Null when there is none.
    virtual Ostrel::Texture2D* findTexture(const std::wstring& name);
    virtual Ostrel::Texture2D* loadPreviewTexture(const std::wstring& file);
    // The source file of a texture.
    virtual std::wstring textureFileName(Ostrel::Texture2D* texture);
    virtual void releaseTexture(Ostrel::Texture2D* texture);

    // Rule engine.
    virtual void clearRules();
    virtual void loadGameDefinition(Ostrel::XMLNode& root);
    virtual void setUseRightMouse(bool on);
    virtual float getScore();
    virtual std::wstring getSeedText();
    // The rule engine's quick save: written into the node; laid over the
    // freshly dealt table (a damaged node is refused and logged).
    virtual void writeQuickSave(Ostrel::XMLNode& node);
    virtual void loadQuickSave(Ostrel::XMLNode& node);

    // Style manager.
    virtual float getRandomFactor();
    virtual void setRandomFactor(float factor);
    virtual std::wstring getKartensetName();
    virtual void setKartensetByName(const std::wstring& name);
    virtual std::wstring getGameStyleName();
    virtual void setGameStyleByName(const std::wstring& name);
    virtual std::wstring getBackgroundName();
    virtual void setBackgroundByName(const std::wstring& name);
    // The card-scale factor; setting it applies the current card-size setting again.
    virtual float getCardScaleFactor();
    virtual void setCardScaleFactor(float factor);
    virtual void selectRandomBackgroundTexture();

    // Tutorial manager.
    virtual void loadTutorials(Ostrel::XMLNode& root);
    virtual bool showTutorial(const std::wstring& name, bool force);

    // The player's local time for highscore dates.
    struct LocalTime {
        uint32_t day = 1, month = 1, year = 2000, hour = 0, minute = 0;
    };
    virtual LocalTime localTime();

    // Special powers of the game settings.
    virtual uint32_t getGodCount() { return 4; }
};

} // namespace Solitaire
