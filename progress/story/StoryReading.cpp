/*
 * Turns attribute text of the story XML into numbers, ranges, colours, rectangles and flags.
 * Fractions and ranges split their text into words and convert each word by itself, and the
 * rectangle reader uses the fraction reader when asked to. The readers that take a key write to
 * their target only when the attribute exists, so a caller puts the default there first. Colours
 * go both ways, from packed ARGB to floats and back to bytes. Nothing is kept between calls.
 */
#include "progress/story/StoryReading.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"

namespace Solitaire {

using Ostrel::XMLAttribute;
using Ostrel::XMLNode;
using Ostrel::XMLProperty;

std::vector<std::wstring> splitStoryWords(const std::wstring& text) {
    std::vector<std::wstring> words;
    std::wstring word;
    for (wchar_t c : text) {
        if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') {
            // Runs of blanks and leading blanks give no empty words, so "  3   4 " yields just "3"
            // and "4".
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no blank after it to close it, so it is added here.
    if (!word.empty())
        words.push_back(word);
    return words;
}

namespace {

float number(const std::wstring& word) {
    return XMLProperty(word).asFloat();
}

} // namespace

// "3 4" reads as 0.75 and "0.5" as 0.5. Words after the second are ignored, and blank text gives 0
// without a log line.
float readStoryFraction(const std::wstring& text, const wchar_t* key) {
    const std::vector<std::wstring> words = splitStoryWords(text);
    if (words.empty())
        return 0.0f;
    const float numerator = number(words[0]);
    if (words.size() == 1)
        return numerator;
    const float denominator = number(words[1]);
    if (denominator == 0.0f) {
        Ostrel::logError(L"story: the fraction \"" + text + L"\" of \"" + key +
                         L"\" divides by zero; it reads as 0");
        return 0.0f;
    }
    return numerator / denominator;
}

void readStoryRange(const XMLAttribute* attribute, float& minimum, float& maximum) {
    if (!attribute)
        return;
    const std::vector<std::wstring> words = splitStoryWords(attribute->getValue());
    if (words.empty())
        return;
    minimum = number(words[0]);
    // "2 5" gives 2 and 5, "3" gives 3 and 3. The two ends are taken as written and not sorted.
    maximum = words.size() > 1 ? number(words[1]) : minimum;
}

D3DXCOLOR storyColorFromArgb(uint32_t argb) {
    constexpr float scale = 0.003921569f;
    // The packed number has alpha on top while D3DXCOLOR takes it last: 0x80FF0000 becomes red 1
    // with alpha of about 0.5.
    return D3DXCOLOR(float((argb >> 16) & 0xFF) * scale, float((argb >> 8) & 0xFF) * scale,
                     float(argb & 0xFF) * scale, float((argb >> 24) & 0xFF) * scale);
}

D3DXCOLOR readStoryHexColor(const std::wstring& text) {
    return storyColorFromArgb(static_cast<uint32_t>(XMLProperty(text).asHex()));
}

namespace {

// Both limits are tested before the conversion, because casting a float outside the integer's
// range is undefined. In between, adding 0.5 rounds: 0.5 becomes 128.
uint32_t channelByte(float c) {
    if (c >= 1.0f)
        return 255;
    if (!(c > 0.0f)) // not-a-number counts as 0
        return 0;
    return uint32_t(c * 255.0f + 0.5f);
}

} // namespace

uint32_t storyColorToArgb(const D3DXCOLOR& colour) {
    return (channelByte(colour.a) << 24) | (channelByte(colour.r) << 16) | (channelByte(colour.g) << 8) |
           channelByte(colour.b);
}

D3DXVECTOR4 readStoryRect(const XMLNode& node, const D3DXVECTOR4& start, bool fractions, bool sizesFromSetEdges) {
    D3DXVECTOR4 r = start;
    // Tells whether the key was present, which the sizes below need to choose the edge they count
    // from.
    auto read = [&](const wchar_t* key, float& out) {
        const XMLAttribute* a = node.findAttribute(key);
        if (!a)
            return false;
        out = fractions ? readStoryFraction(a->getValue(), key) : a->asFloat();
        return true;
    };
    read(L"L", r.x);
    read(L"T", r.y);
    const bool rightSet = read(L"R", r.z);
    const bool bottomSet = read(L"B", r.w);
    float size = 0.0f;
    // Sizes must follow the edges. With start (0, 0, 1, 1), R 0.8 and W 0.2, counting from set
    // edges moves left to 0.6; otherwise W replaces the given right edge with 0.2.
    if (read(L"W", size)) {
        if (sizesFromSetEdges && rightSet)
            r.x = r.z - size;
        else
            r.z = r.x + size;
    }
    if (read(L"H", size)) {
        if (sizesFromSetEdges && bottomSet)
            r.y = r.w - size;
        else
            r.w = r.y + size;
    }
    return r;
}

void appendStoryTextItems(const XMLNode* node, std::vector<std::wstring>& out) {
    if (!node)
        return;
    for (const XMLProperty* item : node->getProperties())
        out.push_back(item->getValue());
}

// As in the three readers below, the result says whether the key was present, not whether its
// value made sense.
bool readStoryText(const XMLNode& node, const wchar_t* key, std::wstring& out) {
    const XMLAttribute* a = node.findAttribute(key);
    if (a)
        out = a->getValue();
    return a != nullptr;
}

bool readStoryFlag(const XMLNode& node, const wchar_t* key, bool& out) {
    const XMLAttribute* a = node.findAttribute(key);
    if (a)
        out = a->asBool();
    return a != nullptr;
}

bool readStoryInt(const XMLNode& node, const wchar_t* key, int32_t& out) {
    const XMLAttribute* a = node.findAttribute(key);
    if (a)
        out = a->asInt();
    return a != nullptr;
}

bool readStoryFloat(const XMLNode& node, const wchar_t* key, float& out) {
    const XMLAttribute* a = node.findAttribute(key);
    if (a)
        out = a->asFloat();
    return a != nullptr;
}

} // namespace Solitaire
