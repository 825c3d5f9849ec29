#include "game/DisplayModeName.h"

#include "engine/display/D3DInterface.h"

namespace Solitaire {

std::wstring displayModeName(const Ostrel::D3DInterface& d3d, const D3DDISPLAYMODE& mode) {
    if (mode.RefreshRate != 0)
        return d3d.getDisplayModeText(mode, L" ");
    // The rate follows the separator: a line break marks where it starts.
    const std::wstring text = d3d.getDisplayModeText(mode, L"\n");
    return text.substr(0, text.rfind(L'\n'));
}

} // namespace Solitaire
