/*
 * Holds a list of splines, with one reference kept per entry, and serves a console command that
 * reloads one of them by name. The constructor registers the command; handleCommand() finds the
 * spline and reloads it, while completeArguments() offers names for its argument.
 */
#include "core/SplineManager.h"

#include "core/Spline.h"

namespace Ostrel {

namespace {
const wchar_t* const kReloadCommand = L"SPL_reload";
}

SplineManager::SplineManager() {
    registerCommand(new ConsoleCommand(kReloadCommand, 1, L"SPL_reload Name; l\u00e4dt das Objekt erneut"));
}

SplineManager::~SplineManager() {
    for (Spline* spline : m_splines)
        spline->release();
    m_splines.clear();
}

void SplineManager::addSpline(Spline* spline) {
    if (spline == nullptr)
        return;
    // Balanced by the release() in the destructor; a spline added twice is listed twice and holds
    // two references.
    spline->addRef();
    m_splines.push_back(spline);
}

Spline* SplineManager::findSpline(const std::wstring& name) const {
    for (Spline* spline : m_splines) {
        if (spline->getName() == name)
            return spline;
    }
    return nullptr;
}

void SplineManager::handleCommand(ConsoleCommand& command, TypedConsoleCommand& line) {
    if (!command.isNamed(kReloadCommand))
        return;
    // An unknown name leaves the reply as it was.
    if (Spline* spline = findSpline(line.getArg(0))) {
        spline->reload();
        line.m_reply = L"Spline reloaded!";
    }
}

void SplineManager::completeArguments(const TypedConsoleCommand& line, std::vector<std::wstring>& texts) {
    if (!line.isNamed(kReloadCommand))
        return;
    const std::wstring typed = line.getArg(0);
    for (const Spline* spline : m_splines) {
        // Prefix test: an empty argument matches each name, and a name shorter than the typed text
        // does not match.
        if (spline->getName().compare(0, typed.size(), typed) == 0)
            texts.push_back(spline->getName());
    }
}

} // namespace Ostrel
