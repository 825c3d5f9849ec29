#pragma once
// The base of every mini-game: the common keys of its entry, its main and
// foreground windows, its timer bars, the help and cancel buttons, the time
// limit and the delay between solving and reporting the end. A game never
// ends itself: it marks itself solved, and the end goes out through the
// manager's signals.

#include "core/NamedObject.h"
#include "core/Sigslot.h"

#include <string>
#include <vector>

namespace Ostrel {
class GUIButton;
class GUIProgressBar;
class GUIWindow;
class XMLNode;
} // namespace Ostrel

namespace Solitaire {

class Minispiel : public Ostrel::NamedObject {
public:
    // The kind's window word is the middle part of its template names
    // (prefix + word + ending).
    Minispiel(Ostrel::XMLNode& entry, const std::wstring& windowWord);
    ~Minispiel() override;
    Minispiel(const Minispiel&) = delete;
    Minispiel& operator=(const Minispiel&) = delete;

    // --- what the manager calls ----------------------------------------------
    // dt: the frame time of the game clock in seconds. Kinds that override it
    // end with finishDelayStep(dt).
    virtual void update(const double& dt);
    virtual void render() = 0;
    // Kinds build their windows, then call their reset and this base part last.
    virtual void buildGUI();
    virtual void reset();
    // What a fresh start needs: the kind's reset, and whatever that reset
    // keeps on purpose (the right path's tick after a wrong answer).
    virtual void restart() { reset(); }
    // The manager starts the game: every start after the first in a run is
    // a fresh game (the first has the build's reset behind it), whether the
    // last one was solved, skipped or cancelled.
    void prepareStart();
    bool wasStarted() const { return m_started; }
    virtual void show();
    virtual void hide();
    virtual void setFinished();
    // reported true: whether the end has been reported; false: whether solved.
    virtual bool isFinished(const bool& reported) const;
    virtual void skip();
    virtual double getSolutionTime() const { return m_solutionTime; }
    Ostrel::GUIWindow* getWindow() const { return m_window; }
    std::vector<Ostrel::GUIProgressBar*> getTimerBars() const { return m_timerBars; }
    virtual void onWindowEvent(Ostrel::GUIWindow& window, const bool& drawn);

    void onHelpClicked(Ostrel::GUIWindow& button);
    void onCancelClicked(Ostrel::GUIWindow& button);

    // --- state the manager and tests read ------------------------------------
    double getTimeLeft() const { return m_timeLeft; }
    void setTimeLeft(double seconds) { m_timeLeft = seconds; }
    float getFinishDelay() const { return m_finishDelay; }
    float getFinishDelayTime() const { return m_finishDelayTime; }
    const std::wstring& getHelpId() const { return m_helpId; }
    const std::wstring& getPrefix() const { return m_prefix; }
    const std::wstring& getWindowWord() const { return m_windowWord; }
    Ostrel::GUIWindow* getForegroundWindow() const { return m_foregroundWindow; }

protected:
    // Once solved, the finish delay runs down by dt; when it runs out the end
    // is reported with the share of the time limit left at solving.
    void finishDelayStep(const double& dt);
    // A win: solved, and the finish delay starts.
    void markSolved();

    // --- helpers for the kinds' GUI builds -----------------------------------
    // The template prefix + window word + ending, or null.
    Ostrel::GUIWindow* findOwnTemplate(const std::wstring& ending) const;
    // Templates ending + "1", ending + "2", ... up to the first missing number.
    std::vector<Ostrel::GUIWindow*> findNumberedTemplates(const std::wstring& ending) const;
    // The button template prefix + word + ending when it is a button, else null.
    Ostrel::GUIButton* findButtonTemplate(const std::wstring& ending) const;
    // A copy of the cancel ("_CANCEL") and help ("_HILFE") button templates,
    // connected and handed to the foreground window, else the main window.
    void addCancelAndHelpButtons();
    // The window that takes buttons and bars: the foreground window, else the main one.
    Ostrel::GUIWindow* buttonParent() const;

    Ostrel::GUIWindow* m_window = nullptr;
    Ostrel::GUIWindow* m_foregroundWindow = nullptr;
    std::vector<Ostrel::GUIProgressBar*> m_timerBars;
    std::wstring m_helpId;
    std::wstring m_prefix;
    std::wstring m_windowWord;
    double m_solutionTime = 180.0;
    double m_timeLeft = 180.0;
    bool m_solved = false;
    bool m_reported = false;
    float m_finishDelay = 1.0f;
    float m_finishDelayTime = 1.0f;
    bool m_started = false;
};

// A copy of a template with copies of its children (a window's own copy
// carries no children; controls that copy their parts keep them).
// One reference for the caller.
Ostrel::GUIWindow* cloneWindowTree(Ostrel::GUIWindow& templ);

} // namespace Solitaire
