// The help screen: picture pages behind tabs, each with sub-pages (textures
// "H_HELP_S<page>_P<sub-page>"), stepped with "H_PREV" and "H_NEXT", and a
// last page with the credits and the version. Also the help texts that grow
// with their text inside their scroll panels, and the in-game help button.

#include "game/SolitaireGame2.h"

#include "core/files/AppInfo.h"
#include "core/text/LanguageManager.h"
#include "core/text/Text.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/TextureManager.h"
#include "gui/DrawOptions.h"
#include "gui/GUIRect.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIScrollPanel.h"

#include <algorithm>
#include <string>

namespace Solitaire {

using Ostrel::GUIWindow;

namespace {

// Pages and sub-pages are numbered without gaps; the search never looks
// beyond this number.
constexpr int32_t kLastHelpNumber = 255;

GUIWindow* findWindow(const std::wstring& name) {
    return Ostrel::GUISystem::getInstance()->findWindow(name);
}

std::wstring tabName(int32_t page) {
    return page == -1 ? std::wstring(L"H_HELP_CREDITS") : L"H_HELP_S" + std::to_wstring(page);
}

GUIWindow* findTab(int32_t page) {
    if (page < -1)
        return nullptr;
    return findWindow(tabName(page));
}

Ostrel::Texture2D* helpPicture(int32_t page, int32_t subPage) {
    if (page < 0 || subPage < 0)
        return nullptr;
    Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
    Ostrel::TextureManager* textures = d3d ? d3d->getTextureManager() : nullptr;
    if (!textures)
        return nullptr;
    return textures->getTexture2D(L"H_HELP_S" + std::to_wstring(page) + L"_P" + std::to_wstring(subPage));
}

// The last page that has a tab, or -1 when there is none.
int32_t lastHelpPage() {
    int32_t last = -1;
    for (int32_t i = 0; i <= kLastHelpNumber && findWindow(L"H_HELP_S" + std::to_wstring(i)); ++i)
        last = i;
    return last;
}

// The last sub-page of a page; `fallback` when the page has no sub-page 0.
int32_t lastSubPage(int32_t page, int32_t fallback) {
    int32_t last = fallback;
    for (int32_t m = 0; m <= kLastHelpNumber && helpPicture(page, m); ++m)
        last = m;
    return last;
}

// The height the label's text needs in whole pixels.
float textHeight(Ostrel::GUILabel& label) {
    RECT r{};
    label.calcTextRect(r);
    return float(r.bottom - r.top);
}

// A new height for a label: the width stays as its data gives it.
bool setLabelHeight(Ostrel::GUILabel& label, float height) {
    Ostrel::GUIRectParams& size = label.getGUIRect().getSizeParams();
    Ostrel::GUIRectParams wanted = size;
    wanted.m_rel.y = 0.0f;
    wanted.m_relScreen.y = 0.0f;
    wanted.m_off.y = height;
    if (wanted == size)
        return false;
    size = wanted;
    return true;
}

void updateScrollbarsOf(GUIWindow* window) {
    if (auto* panel = dynamic_cast<Ostrel::GUIScrollPanel*>(window))
        panel->updateScrollbars();
}

float heightOf(const GUIWindow& window) {
    const FRECT r = window.getRect();
    return r.bottom - r.top;
}

} // namespace

void SolitaireGame2::showHelpPage(int32_t page, int32_t subPage) {
    GUIWindow* picture = findWindow(L"H_HELP_FENSTER");
    GUIWindow* prev = findWindow(L"H_PREV");
    GUIWindow* next = findWindow(L"H_NEXT");
    GUIWindow* credits = findWindow(L"H_C_Credits");
    GUIWindow* version = findWindow(L"H_C_Version");
    GUIWindow* previousTab = page > 0 ? findTab(page - 1) : nullptr;
    GUIWindow* newTab = findTab(page);
    GUIWindow* oldTab = findTab(m_helpPage);

    // A tab keeps its own normal and hover looks in two spare slots while
    // it is the selected one.
    // A tab that never was selected has nothing remembered (the screens
    // were read again since): it keeps the look it has.
    if (oldTab && oldTab->getDrawOptions().getTexDisable()) {
        Ostrel::DrawOptions& d = oldTab->getDrawOptions();
        d.setTexNormal(d.getTexDisable());
        if (d.getTexPress())
            d.setTexMark(d.m_texPressMark);
    }
    if (newTab) {
        Ostrel::DrawOptions& d = newTab->getDrawOptions();
        d.setTexDisable(d.getTexNormal());
        if (!d.getTexPress()) {
            d.setTexNormal(d.getTexMark());
        } else {
            d.setTexNormal(d.getTexPress());
            d.setTexPressMark(d.getTexMark());
            d.setTexMark(d.getTexPress());
        }
    }

    const bool creditsPage = page == -1;
    if (credits)
        credits->getOptions().m_visible = creditsPage;
    if (version) {
        version->getOptions().m_visible = creditsPage;
        if (auto* label = dynamic_cast<Ostrel::GUILabel*>(version)) {
            uint32_t major = 0, minor = 0, build = 0, revision = 0;
            Ostrel::AppInfo::getInstance()->getFileVersion(major, minor, build, revision);
            Ostrel::Text* text = Ostrel::OstrelEngine::getInstance()->getLanguageManager()->getText(L"VERSION");
            label->setText(text ? text->format(2, int32_t(major), int32_t(minor)) : std::wstring());
        }
    }

    Ostrel::Texture2D* previousPicture = helpPicture(page, subPage - 1);
    Ostrel::Texture2D* currentPicture = creditsPage ? nullptr : helpPicture(page, subPage);
    if (prev)
        prev->getOptions().m_enabled = creditsPage || previousPicture || previousTab;
    if (next)
        next->getOptions().m_enabled = !creditsPage;
    if (picture)
        picture->getDrawOptions().setTexBackground(currentPicture);

    // The text below the picture tells about the page shown: the language
    // text "H_HELP_S<page>_TEXT" where there is one, else the label's own.
    // Set when another page comes up; the same page keeps its text and place.
    auto* text = page != m_helpPage ? dynamic_cast<Ostrel::GUILabel*>(findWindow(L"H_HilfeLabel")) : nullptr;
    if (text) {
        Ostrel::LanguageManager* languages = Ostrel::OstrelEngine::getInstance()->getLanguageManager();
        Ostrel::Text* pageText =
            creditsPage ? nullptr : languages->getText(L"H_HELP_S" + std::to_wstring(page) + L"_TEXT");
        if (!pageText)
            pageText = languages->getText(text->getTextId());
        const std::wstring shown = pageText ? pageText->getText() : std::wstring();
        if (shown != text->getText()) {
            text->setText(shown);
            layoutHelpLabel(*text);
            if (auto* panel = dynamic_cast<Ostrel::GUIScrollPanel*>(findWindow(L"HILFE_PANEL")))
                panel->setScrollPosition(0.0f, 0.0f);
        }
    }

    m_helpSubPage = subPage;
    m_helpPage = page;
}

void SolitaireGame2::prepareHelpPages(int32_t& page, int32_t& subPage, bool forward) {
    if (forward) {
        if (helpPicture(page, subPage + 1)) {
            ++subPage;
        } else if (page < kLastHelpNumber && findTab(page + 1)) {
            ++page;
            subPage = 0;
        } else if (findTab(-1)) {
            page = -1;
            subPage = 0;
        }
        return;
    }
    if (page == -1) {
        const int32_t last = lastHelpPage();
        if (last < 0)
            return;
        page = last;
        subPage = lastSubPage(page, subPage);
        return;
    }
    if (helpPicture(page, subPage - 1)) {
        --subPage;
    } else if (page > 0 && findTab(page - 1)) {
        --page;
        subPage = lastSubPage(page, subPage);
    }
}

void SolitaireGame2::onHelpMenuLayout(GUIWindow& window, Ostrel::GUIAnimationsGoal&) {
    if (window.getUserId() != L"H_Hilfemenue")
        return;
    if (auto* panel = dynamic_cast<Ostrel::GUIScrollPanel*>(window.findChild(L"HILFE_PANEL")))
        panel->setScrollPosition(0.0f, 0.0f);
}

void SolitaireGame2::layoutHelpLabel(GUIWindow& window) {
    // The layout below reports back to this slot; those calls end here.
    static bool running = false;
    auto* label = dynamic_cast<Ostrel::GUILabel*>(&window);
    if (!label || running)
        return;
    GUIWindow* parent = label->getParent();
    if (parent && heightOf(*parent) <= 0.0f)
        return;
    running = true;
    // A scroll bar that comes or goes narrows or widens the label, and its
    // text wraps anew: measure again until the height holds (a bar that
    // would come and go for ever settles after a few rounds).
    for (int round = 0; round < 4; ++round) {
        const bool changed = setLabelHeight(*label, textHeight(*label));
        if (round > 0 && !changed)
            break;
        label->updateLayout();
        if (parent) {
            parent->updateLayout();
            updateScrollbarsOf(parent->getParent());
        }
    }
    running = false;
}

void SolitaireGame2::layoutHelpText(GUIWindow& window) {
    static bool running = false;
    auto* label = dynamic_cast<Ostrel::GUILabel*>(&window);
    if (!label || running)
        return;
    GUIWindow* parent = label->getParent();
    float least = 0.0f;
    if (parent) {
        const float parentHeight = heightOf(*parent);
        if (parentHeight <= 0.0f)
            return;
        // One pixel short of the panel, so a short text shows no scroll bar.
        least = parentHeight - 1.0f;
    }
    running = true;
    const float height = std::max(textHeight(*label), least);
    if (setLabelHeight(*label, height)) {
        label->updateLayout();
        if (parent) {
            parent->updateLayout();
            updateScrollbarsOf(parent->getParent());
        }
        layoutHelpScroll();
    }
    running = false;
}

void SolitaireGame2::onHelpTextChanged(Ostrel::GUILabel& label) {
    layoutHelpText(label);
    layoutHelpScroll();
}

void SolitaireGame2::layoutHelpScroll() {
    for (const wchar_t* name : {L"T_HELP_SCROLL", L"T_SOLITAIREHELP_SCROLL"}) {
        auto* panel = dynamic_cast<Ostrel::GUIScrollPanel*>(findWindow(name));
        if (!panel)
            continue;
        panel->updateScrollbars();
        panel->updateLayout();
        panel->update(0.0);
        panel->setScrollPosition(100000.0f, 100000.0f);
        panel->update(0.0);
    }
}

void SolitaireGame2::centerHelpButton() {
    if (GUIWindow* button = findWindow(L"I_Help"))
        button->blendToAnimationGoal(L"CENTER", 1.0, false);
    m_helpShow = 1.0f;
    m_helpShowTarget = 1.0f;
}

} // namespace Solitaire
