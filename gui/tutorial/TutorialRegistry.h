#pragma once
// Tutorial strips and the registry of the tutorial file. A strip is a named
// sequence of pages shown one at a time; the registry holds every strip of
// the file, the templates that strips, pages and arrow points copy, and the
// strip currently selected.

#include "core/NamedObject.h"
#include "gui/tutorial/TutorialPage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {

class XMLNode;

class TutorialStrip : public NamedObject {
public:
    TutorialStrip();
    // Reads a STRIP or STRIP_VORLAGE entry (a VORLAGE is copied first).
    explicit TutorialStrip(XMLNode& node);
    // The source's name, settings and copies of its pages.
    TutorialStrip(const TutorialStrip& source);
    ~TutorialStrip() override;
    TutorialStrip& operator=(const TutorialStrip&) = delete;

    void copyFrom(const TutorialStrip& source);

    // Starts the strip at its first page.
    void reset();
    // Hides the shown page and shows the next; after the last page the strip ends.
    void nextPage();
    // Hides the shown page and ends the strip (index -1).
    void close();
    // The index is not below the page count (compared unsigned, so also at -1).
    bool isFinished() const;

    // Takes over the caller's reference.
    void addPage(TutorialPage* page);
    const std::vector<TutorialPage*>& getPages() const { return m_pages; }
    // The shown page, or null.
    TutorialPage* getCurrentPage() const;
    int32_t getPageIndex() const { return m_index; }

    std::vector<std::wstring> m_windows;
    TutBlendPairs m_blendOnShow;
    TutBlendPairs m_blendOnHide;
    float m_blendSpeedShow = 0.0f;
    float m_blendSpeedHide = 0.0f;
    bool m_canReset = true;

private:
    void end();

    std::vector<TutorialPage*> m_pages;
    int32_t m_index = -1;
};

class TutorialRegistry {
public:
    static TutorialRegistry& getInstance();

    TutorialRegistry() = default;
    ~TutorialRegistry();
    TutorialRegistry(const TutorialRegistry&) = delete;
    TutorialRegistry& operator=(const TutorialRegistry&) = delete;

    // Reads a tutorial file's root node; appends.
    void load(XMLNode& root);
    // Releases every strip and template (for a restart and the tests).
    void clear();

    // Resets the strip of that NAME and makes it current; null (current kept) when there is none.
    TutorialStrip* selectStrip(const std::wstring& name);
    void closeCurrentStrip();
    TutorialStrip* getCurrentStrip() const { return m_current; }
    // Real frame time: the shown page of every strip.
    void update(double& dt);
    // Takes a reference.
    void addStrip(TutorialStrip* strip);
    const std::vector<TutorialStrip*>& getStrips() const { return m_strips; }
    TutorialStrip* findStrip(const std::wstring& name) const;

    TutorialStrip* findStripTemplate(const std::wstring& name) const;
    TutorialPage* findPageTemplate(const std::wstring& name) const;
    TutPoint* findPointTemplate(const std::wstring& name) const;

private:
    std::vector<TutorialStrip*> m_strips;
    std::vector<TutorialPage*> m_pageTemplates;
    std::vector<TutorialStrip*> m_stripTemplates;
    std::vector<TutPoint*> m_pointTemplates;
    TutorialStrip* m_current = nullptr;
};

} // namespace Ostrel
