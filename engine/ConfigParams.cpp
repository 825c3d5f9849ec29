// The "ENGINE_PARAMS" section of "config.cfg": one element per block of the
// start parameters, in a fixed order.

#include "core/XMLNode.h"
#include "engine/EngineParams.h"

namespace Ostrel {

bool EngineParams::read(XMLNode& node) {
    if (XMLNode* d3d = node.findChild(L"D3DINITPARAMS"))
        m_d3d.read(*d3d);
    return true;
}

bool EngineParams::write(XMLNode& node) {
    XMLNode* d3d = new XMLNode(L"D3DINITPARAMS");
    m_d3d.write(*d3d);
    node.addChild(d3d);
    node.addChild(new XMLNode(L"SOUNDINITPARAMS"));
    node.addChild(new XMLNode(L"DINPUTINITPARAMS"));
    node.addChild(new XMLNode(L"TEXINITPARAMS"));
    return true;
}

} // namespace Ostrel
