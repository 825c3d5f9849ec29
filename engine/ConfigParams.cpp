// The "ENGINE_PARAMS" section of "config.cfg": one element per block of the
// start parameters, in a fixed order.

#include "core/data/XMLNode.h"
#include "engine/EngineParams.h"
#include "graphics2d/TexInitParams.h"

namespace Ostrel {

// A missing element leaves its block as it was, so an older or shorter file keeps the defaults.
// The result is true whatever the blocks answer.
bool EngineParams::read(XMLNode& node) {
    if (XMLNode* d3d = node.findChild(L"D3DINITPARAMS"))
        m_d3d.read(*d3d);
    if (XMLNode* sound = node.findChild(L"SOUNDINITPARAMS"))
        m_sound.read(*sound);
    if (XMLNode* input = node.findChild(L"DINPUTINITPARAMS"))
        m_dinput.read(*input);
    if (XMLNode* tex = node.findChild(L"TEXINITPARAMS"); tex && m_tex)
        m_tex->read(*tex);
    return true;
}

// All four elements are written in any case; without a texture block TEXINITPARAMS is simply
// empty. Names must match those in read, which finds elements by name and not by position.
bool EngineParams::write(XMLNode& node) {
    XMLNode* d3d = new XMLNode(L"D3DINITPARAMS");
    m_d3d.write(*d3d);
    node.addChild(d3d);
    XMLNode* sound = new XMLNode(L"SOUNDINITPARAMS");
    m_sound.write(*sound);
    node.addChild(sound);
    XMLNode* input = new XMLNode(L"DINPUTINITPARAMS");
    m_dinput.write(*input);
    node.addChild(input);
    XMLNode* tex = new XMLNode(L"TEXINITPARAMS");
    if (m_tex)
        m_tex->write(*tex);
    node.addChild(tex);
    return true;
}

} // namespace Ostrel
