#pragma once
// The file layer's one way to report bad input.

#include <string>

namespace Ostrel {

void logFileProblem(const std::wstring& text);

} // namespace Ostrel
