/*
 * Fills a control point from an XML node and gives access by number to its fifteen floats.
 * Component k, bit k of a slot mask and axis k % 3 of vector k / 3 all name the same float, and
 * the code relies on that shared order. The constructor leaves a usable point with one linear
 * slot; load() then lays the node's values over it, turning keywords into masks and interpolator
 * functions through two tables and interpolatorFor(). Slots are filled from 0 without gaps,
 * because the first slot without a function ends the list.
 */
#include "core/SplineControlPoint.h"

#include "core/Logger.h"
#include "core/Spline.h"
#include "core/data/XMLNode.h"

#include <string>

namespace Ostrel {

namespace {

// Returns a reference so that setComponent() and readVector() can assign through it; an index
// other than 0 or 1 selects z.
float& componentOf(D3DXVECTOR3& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}
float componentOf(const D3DXVECTOR3& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

struct MaskWord {
    const wchar_t* text;
    uint32_t bits;
};

// Words are matched whole, so POS and POS_X cannot be confused and the order of entries does not
// matter. Several words on one slot are combined: POS_X and POS_Z give 0x1 | 0x4 = 0x5.
const MaskWord kMaskWords[] = {
    {L"POS_X", SplineControlPoint::POS_X},           {L"POS_Y", SplineControlPoint::POS_Y},
    {L"POS_Z", SplineControlPoint::POS_Z},           {L"POS", SplineControlPoint::POS},
    {L"DIR_X", SplineControlPoint::DIR_X},           {L"DIR_Y", SplineControlPoint::DIR_Y},
    {L"DIR_Z", SplineControlPoint::DIR_Z},           {L"DIR", SplineControlPoint::DIR},
    {L"NORM_X", SplineControlPoint::NORM_X},         {L"NORM_Y", SplineControlPoint::NORM_Y},
    {L"NORM_Z", SplineControlPoint::NORM_Z},         {L"NORM", SplineControlPoint::NORM},
    {L"BINORM_X", SplineControlPoint::BINORM_X},     {L"BINORM_Y", SplineControlPoint::BINORM_Y},
    {L"BINORM_Z", SplineControlPoint::BINORM_Z},     {L"BINORM", SplineControlPoint::BINORM},
    {L"USERDATA_X", SplineControlPoint::USERDATA_X}, {L"USERDATA_Y", SplineControlPoint::USERDATA_Y},
    {L"USERDATA_Z", SplineControlPoint::USERDATA_Z}, {L"USERDATA", SplineControlPoint::USERDATA},
};

struct TypeWord {
    const wchar_t* text;
    uint32_t type;
};

const TypeWord kTypeWords[] = {
    {L"LINEAR", SplineControlPoint::LINEAR},   {L"LINEAR+", SplineControlPoint::LINEAR_PLUS},
    {L"CATMULL", SplineControlPoint::CATMULL}, {L"CATMULL+", SplineControlPoint::CATMULL_PLUS},
    {L"NONE", SplineControlPoint::NONE},
};

// Each present attribute X, Y, Z of the child sets that component.
void readVector(const XMLNode& node, const wchar_t* childName, D3DXVECTOR3& v) {
    const XMLNode* child = node.findChild(childName);
    if (child == nullptr)
        return;
    const wchar_t* const keys[3] = {L"X", L"Y", L"Z"};
    // An attribute that is absent leaves its axis alone, so a child with just Y changes y and
    // keeps the x and z the point had before.
    for (int i = 0; i < 3; ++i) {
        if (const XMLAttribute* a = child->findAttribute(keys[i]))
            componentOf(v, i) = static_cast<float>(a->asDouble());
    }
}

} // namespace

SplineControlPoint::SplineControlPoint()
    : m_position(0.0f, 0.0f, 0.0f), m_direction(0.0f, 0.0f, 1.0f), m_normal(0.0f, 1.0f, 0.0f),
      m_binormal(1.0f, 0.0f, 0.0f), m_userData(1.0f, 1.0f, 1.0f) {
    // The slot arrays have no initialisers of their own, so each entry is set here; a null
    // function marks the slot as unused.
    for (int s = 0; s < kSlotCount; ++s) {
        m_functions[s] = nullptr;
        m_types[s] = NONE;
        m_masks[s] = 0;
        m_params[s] = 0.0f;
    }
    m_functions[0] = &Spline::interpolateLinear;
    m_masks[0] = kAllComponents;
}

float SplineControlPoint::getComponent(int k) const {
    // The quotient picks the vector and the remainder the axis: k = 7 gives 2 and 1, the y of the
    // normal, matching NORM_Y = 0x80 = 1 << 7. There is no range check; the default branch takes
    // 12 to 14.
    switch (k / 3) {
    case 0:
        return componentOf(m_position, k % 3);
    case 1:
        return componentOf(m_direction, k % 3);
    case 2:
        return componentOf(m_normal, k % 3);
    case 3:
        return componentOf(m_binormal, k % 3);
    default:
        return componentOf(m_userData, k % 3);
    }
}

void SplineControlPoint::setComponent(int k, float value) {
    switch (k / 3) {
    case 0:
        componentOf(m_position, k % 3) = value;
        break;
    case 1:
        componentOf(m_direction, k % 3) = value;
        break;
    case 2:
        componentOf(m_normal, k % 3) = value;
        break;
    case 3:
        componentOf(m_binormal, k % 3) = value;
        break;
    default:
        componentOf(m_userData, k % 3) = value;
        break;
    }
}

SplineInterpolator SplineControlPoint::interpolatorFor(uint32_t type) {
    switch (type) {
    case NONE:
        return &Spline::interpolateNone;
    case LINEAR:
        return &Spline::interpolateLinear;
    case LINEAR_PLUS:
        return &Spline::interpolateLinearAhead;
    case CATMULL:
        return &Spline::interpolateCatmull;
    case CATMULL_PLUS:
        return &Spline::interpolateCatmullAhead;
    default:
        return nullptr;
    }
}

void SplineControlPoint::load(const XMLNode& node) {
    readVector(node, L"POSITION", m_position);
    readVector(node, L"USERDATA", m_userData);
    if (XMLNode* flags = node.findChild(L"FLAG"))
        m_flags = FlagSet(*flags);

    int slot = 0;
    // Children with other names do not use up a slot, so slot numbers follow the order of the
    // INTERPOL_TYPE children alone.
    for (const XMLNode* child : node.getChildren()) {
        if (child->getName() != L"INTERPOL_TYPE")
            continue;
        // Tested before any array is written: the sixteenth entry would index past the end, so it
        // logs once and stops the loop.
        if (slot >= kSlotCount) {
            logWarning(L"Spline control point: more than 15 INTERPOL_TYPE entries, the rest are ignored");
            break;
        }
        // Set before the lookup so that a TYPE matching no keyword still leaves a function here; a
        // null one would end the slot list and hide the slots after it.
        m_functions[slot] = &Spline::interpolateLinear;
        const XMLAttribute* typeAttr = child->findAttribute(L"TYPE");
        const std::wstring type = typeAttr ? typeAttr->getValue() : std::wstring(L"LINEAR");
        for (const TypeWord& w : kTypeWords) {
            if (type == w.text) {
                m_functions[slot] = interpolatorFor(w.type);
                m_types[slot] = w.type;
                break;
            }
        }
        if (const XMLAttribute* param = child->findAttribute(L"PARAM"))
            m_params[slot] = param->asFloat();
        // Starts from zero instead of the stored mask, so the first entry replaces slot 0's
        // default of all components. Values matching no mask word add no bits.
        uint32_t mask = 0;
        for (const XMLProperty* item : child->getProperties()) {
            for (const MaskWord& w : kMaskWords) {
                if (item->getValue() == w.text) {
                    mask |= w.bits;
                    break;
                }
            }
        }
        m_masks[slot] = mask;
        ++slot;
    }
}

} // namespace Ostrel
