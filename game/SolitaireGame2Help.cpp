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
#include "gui/fonts/FontInterface.h"

#include <algorithm>
#include <cmath>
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

// The height of a text of `text`'s lines in the label's font and style.
float measuredHeight(Ostrel::GUILabel& label, const std::wstring& text) {
    Ostrel::Font* font = label.getFont();
    if (!font)
        return 0.0f;
    Ostrel::FontStyle style = label.chooseStyle();
    RECT r{0, 0, 4096, 0};
    Ostrel::D3DXFontInterface::getInstance()->drawText(
        font, text, r, label.getFlags() | Ostrel::LABEL_CALCRECT | Ostrel::LABEL_NOCLIP, &style);
    return float(r.bottom - r.top);
}

// The distance from one line of the label's text to the next; 0 when the
// label has no font to measure with.
float lineHeight(Ostrel::GUILabel& label) {
    const float one = measuredHeight(label, L"X");
    const float two = measuredHeight(label, L"X\nX");
    return two > one ? two - one : 0.0f;
}

// The help text scrolls by whole lines in a window of whole lines, so no
// line shows cut at the window's edge. The scroll panel is fitted to the
// most lines its data height holds; each scroll ends on a line.
class HelpLines : public sigslot::has_slots {
public:
    static HelpLines& instance() {
        static HelpLines lines;
        return lines;
    }

    void fit(Ostrel::GUIScrollPanel& panel, Ostrel::GUIWindow& content, float line) {
        m_line = line;
        panel.sigScrolledVertical.disconnect(this);
        panel.sigScrolledVertical.connect(this, &HelpLines::onScrolled);
        panel.setVerticalSteps(line, line);
        // The bars and borders around the content keep their size; the
        // height the data gives the panel is the most it may take.
        const float dataHeight = panel.getDefaultGoal().m_rect.getSizeParams().m_off.y;
        const float around = heightOf(panel) - heightOf(content);
        const float lines = std::floor((dataHeight - around) / line);
        if (lines < 1.0f)
            return;
        Ostrel::GUIRectParams& size = panel.getGUIRect().getSizeParams();
        Ostrel::GUIRectParams wanted = size;
        wanted.m_rel.y = 0.0f;
        wanted.m_relScreen.y = 0.0f;
        wanted.m_off.y = lines * line + around;
        if (wanted == size)
            return;
        size = wanted;
        panel.updateLayout();
        panel.updateScrollbars();
    }

    // A scroll that came to rest between two lines (the thumb dragged) goes
    // on to the nearer one.
    void onScrolled(Ostrel::GUIScrollPanel& panel) {
        if (m_snapping || m_line <= 0.0f)
            return;
        const float* pending = panel.getPending();
        for (int i = 0; i < 4; ++i)
            if (pending[i] != 0.0f)
                return;
        Ostrel::GUIWindow* content = panel.getPanel();
        if (!content || content->getChildren().empty())
            return;
        const float offset = content->getRect().top - content->getChildren().front()->getRect().top;
        const float rest = offset - std::floor(offset / m_line) * m_line;
        if (rest < 0.5f || rest > m_line - 0.5f)
            return;
        m_snapping = true;
        if (rest >= m_line / 2.0f)
            panel.scrollStep(Ostrel::SCROLL_DOWN, m_line - rest);
        else
            panel.scrollStep(Ostrel::SCROLL_UP, rest);
        panel.updateScrollbars();
        m_snapping = false;
    }

private:
    float m_line = 0.0f;
    bool m_snapping = false;
};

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
    auto* scroll = parent ? dynamic_cast<Ostrel::GUIScrollPanel*>(parent->getParent()) : nullptr;
    const float line = lineHeight(*label);
    if (scroll && line > 0.0f)
        HelpLines::instance().fit(*scroll, *parent, line);
    // The label holds whole lines, so its last line ends where a scroll to
    // the end stops.
    auto wholeLines = [&](float height) {
        if (line <= 0.0f)
            return height;
        const float first = measuredHeight(*label, L"X");
        return (std::round(std::max(0.0f, height - first) / line) + 1.0f) * line;
    };
    // A scroll bar that comes or goes narrows or widens the label, and its
    // text wraps anew: measure again until the height holds (a bar that
    // would come and go for ever settles after a few rounds).
    for (int round = 0; round < 4; ++round) {
        const bool changed = setLabelHeight(*label, wholeLines(textHeight(*label)));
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
