/*
 * Translates words from files and the console into the pipeline's numbers, and holds small helpers
 * for boxes and quality indices. Words are compared exactly, case included, and an unmatched one
 * yields a default instead of an error.
 */
#include "render3d/RenderTypes.h"

#include "render3d/SceneInterfaces.h"

namespace Ostrel {

MyQuality qualityFromFileWord(const std::wstring& word) {
    if (word == L"HIGH") {
        return kQualityHigh;
    }
    if (word == L"MEDIUM") {
        return kQualityMedium;
    }
    if (word == L"NONE") {
        return kQualityOff;
    }
    return kQualityLow;
}

MyQuality qualityFromConsoleWord(const std::wstring& word) {
    if (word == L"low") {
        return kQualityLow;
    }
    if (word == L"med") {
        return kQualityMedium;
    }
    if (word == L"high") {
        return kQualityHigh;
    }
    return kQualityOff;
}

int32_t passTechniqueFromWord(const std::wstring& word) {
    // The position in this table is the returned value, so its order must match PassTechnique:
    // T_SHADOW stands at index 4 and has the value 4.
    static const wchar_t* const kWords[] = {L"T_DIFFUSE", L"T_DEPTH",   L"T_DEPTH_LINEAR", L"T_DEPTH_WATER",
                                            L"T_SHADOW",  L"T_SPECIAL", L"T_NORMAL",       L"T_MASK",
                                            L"T_SSOA",    L"T_DEFERRED_3RT", L"T_DEFERRED_1RT", L"T_DISTANCE"};
    for (int32_t i = 0; i < int32_t(std::size(kWords)); ++i) {
        if (word == kWords[i]) {
            return i;
        }
    }
    return T_DIFFUSE;
}

const void* BaseObjekt::s_lastBoundGeometry = nullptr;

// Works per axis without clamping: from 2 to 6, a relative 0.25 gives 3, and 1.5 gives 8, outside
// the box.
void lerpBoundingBox(const BoundingBox& box, D3DXVECTOR3& out, const D3DXVECTOR3& r) {
    out.x = box.m_min.x + (box.m_max.x - box.m_min.x) * r.x;
    out.y = box.m_min.y + (box.m_max.y - box.m_min.y) * r.y;
    out.z = box.m_min.z + (box.m_max.z - box.m_min.z) * r.z;
}

uint32_t toQualityIndex(const uint32_t& quality) {
    // 4 passes through because it is kQualityUnset; a 7 becomes 3.
    return quality == 0 || quality == 1 || quality == 2 || quality == 4 ? quality : 3;
}

} // namespace Ostrel
