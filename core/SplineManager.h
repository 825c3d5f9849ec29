#pragma once
// The engine's registry of splines by name, with the console command
// "SPL_reload".

#include "core/ConsoleCommand.h"

#include <string>
#include <vector>

namespace Ostrel {

class Spline;

class SplineManager : public ConsoleCommandReceiver {
public:
    SplineManager();
    ~SplineManager() override;

    // Keeps one reference.
    void addSpline(Spline* spline);
    // The first spline of exactly that name, or null.
    Spline* findSpline(const std::wstring& name) const;
    const std::vector<Spline*>& getSplines() const { return m_splines; }

    void handleCommand(ConsoleCommand& command, TypedConsoleCommand& line) override;
    void completeArguments(const TypedConsoleCommand& line, std::vector<std::wstring>& texts) override;

private:
    std::vector<Spline*> m_splines;
};

} // namespace Ostrel
