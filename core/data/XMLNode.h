#pragma once
// The in-memory tree of the tagged data format that every data file, the
// configuration and the profiles use. Values are wide text; typed values are
// converted on every read and write, and reads are lenient: text that cannot
// be read gives 0, a missing key gives null. Lookups are exact and in order.
//
// Const is shallow: a const node hands out its owned items as plain pointers,
// as the loaders walk trees they were given by reference.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace Ostrel {

class XMLSplitList;

// The unit between the tokenizer and the tree builder.
struct XMLToken {
    static constexpr int32_t Tag = 0;            // opening or closing tag
    static constexpr int32_t TextItem = 1;       // "|...|"
    static constexpr int32_t Attribute = 2;      // name="value"
    static constexpr int32_t SelfClosingTag = 5; // <name ... />

    std::wstring text;
    int32_t type = Tag;
};

using XMLTokenList = std::vector<XMLToken>;

// A text item of a node, and the value part of an attribute.
class XMLProperty {
public:
    XMLProperty() = default;
    explicit XMLProperty(const std::wstring& value) : m_value(value) {}
    explicit XMLProperty(const wchar_t* value) : m_value(value ? value : L"") {}
    explicit XMLProperty(int32_t value) { setInt(value); }
    explicit XMLProperty(uint32_t value) { setUnsigned(value); }
    explicit XMLProperty(float value) { setFloat(value); }
    XMLProperty(float value, int32_t digits) { setFloatDigits(value, digits); }
    explicit XMLProperty(double value) { setDouble(value); }
    explicit XMLProperty(bool value) { setBool(value); }
    virtual ~XMLProperty() = default;

    XMLProperty(const XMLProperty&) = default;
    XMLProperty& operator=(const XMLProperty&) = default;

    // Reader (token of type 1) and writer of the file form.
    virtual bool parse(const XMLTokenList& tokens, uint32_t index);
    virtual bool write(std::ostream& out) const;     // UTF-8, for diagnostics only
    virtual bool writeWide(std::ostream& out) const; // UTF-16LE bytes, as files hold them
    // The item as it stands in a file, without escapes: "|value|".
    virtual std::wstring toString() const;

    const std::wstring& getValue() const { return m_value; }
    std::wstring getValueCopy() const { return m_value; }
    void setValue(const std::wstring& value) { m_value = value; }

    // Lenient reads: leading white space, one optional sign, then digits up to
    // the first character that is not one; no digits gives 0.
    bool asBool() const;                    // asInt() != 0 ("true" is false)
    int32_t asInt() const;                  // base 10, saturating
    int32_t asLong() const;                 // unsigned 32-bit conversion, minus negates mod 2^32
    int32_t asHex() const;                  // as asLong in base 16, optional 0x
    int32_t asLongBase(int32_t base) const; // as asLong in base 2..36
    float asFloat() const;
    double asDouble() const;

    void setBool(bool value);
    void setInt(int32_t value);
    void setUnsigned(uint32_t value);
    void setFloat(float value);                       // %g, 6 significant digits
    void setFloatDigits(float value, int32_t digits); // n significant digits, point kept
    void setDouble(double value);                     // %g, 6 significant digits
    void setHex(uint32_t value);                      // lowercase, no prefix

    // The value seen as a list of words; the separator is separator[0]. The
    // list rewrites this value when it ends, so it must end before this item.
    XMLSplitList split(const std::wstring& separator = L" ");

protected:
    std::wstring m_value;
};

class XMLAttribute : public XMLProperty {
public:
    explicit XMLAttribute(const std::wstring& name) : m_name(name) {}
    XMLAttribute(const std::wstring& name, const std::wstring& value) : XMLProperty(value), m_name(name) {}
    XMLAttribute(const std::wstring& name, const wchar_t* value) : XMLProperty(value), m_name(name) {}
    XMLAttribute(const std::wstring& name, int32_t value) : XMLProperty(value), m_name(name) {}
    XMLAttribute(const std::wstring& name, uint32_t value) : XMLProperty(value), m_name(name) {}
    XMLAttribute(const std::wstring& name, float value) : XMLProperty(value), m_name(name) {}
    XMLAttribute(const std::wstring& name, double value) : XMLProperty(value), m_name(name) {}
    XMLAttribute(const std::wstring& name, bool value) : XMLProperty(value), m_name(name) {}

    bool parse(const XMLTokenList& tokens, uint32_t index) override;
    bool write(std::ostream& out) const override;
    bool writeWide(std::ostream& out) const override;
    // name="value", without escapes.
    std::wstring toString() const override;

    const std::wstring& getName() const { return m_name; }

private:
    std::wstring m_name;
};

// A value seen as a list of words. Made only by XMLProperty::split; joins the
// items back into the source value (one separator between neighbours) when it
// ends, so reading a list through it normalises the source.
class XMLSplitList {
public:
    XMLSplitList(XMLProperty& source, const std::wstring& separator);
    ~XMLSplitList();
    XMLSplitList(const XMLSplitList&) = delete;
    XMLSplitList& operator=(const XMLSplitList&) = delete;

    // Null when the index is not below the count.
    XMLProperty* get(const uint32_t& index) const;
    // Takes ownership; inserts before index, or appends when it is past the end.
    void insert(XMLProperty* item, uint32_t index);
    uint32_t getCount() const { return static_cast<uint32_t>(m_items.size()); }
    void join();

private:
    std::vector<XMLProperty*> m_items;
    wchar_t m_separator;
    XMLProperty& m_source;
};

class XMLNode {
public:
    XMLNode() = default;
    explicit XMLNode(const std::wstring& name) : m_name(name) {}
    XMLNode(const XMLNode& other);
    XMLNode(XMLNode&& other) noexcept;
    XMLNode& operator=(const XMLNode& other);
    XMLNode& operator=(XMLNode&& other) noexcept;
    ~XMLNode();

    // Deletes everything the node owns; the name becomes empty.
    void clear();

    const std::wstring& getName() const { return m_name; }
    void setName(const std::wstring& name) { m_name = name; }

    // Each appends and takes ownership; returns its argument.
    XMLAttribute* addAttribute(XMLAttribute* attribute);
    XMLProperty* addProperty(XMLProperty* item);
    XMLNode* addChild(XMLNode* child);

    // First attribute of exactly that name, or null.
    XMLAttribute* findAttribute(const std::wstring& name) const;
    // The child at which the count of children named `name` exceeds
    // `occurrence` (0 or below: the first); with an empty name, the child at
    // that position. Null when there is none.
    XMLNode* findChild(const std::wstring& name, int32_t occurrence = 0) const;
    // Children of that name; an empty name counts all.
    uint32_t countChildren(const std::wstring& name) const;

    XMLProperty* getProperty(uint32_t index) const;
    uint32_t getPropertyCount() const { return static_cast<uint32_t>(m_properties.size()); }
    XMLAttribute* getAttribute(uint32_t index) const;
    uint32_t getAttributeCount() const { return static_cast<uint32_t>(m_attributes.size()); }
    XMLNode* getChild(uint32_t index) const;
    uint32_t getChildCount() const { return static_cast<uint32_t>(m_children.size()); }
    const std::vector<XMLAttribute*>& getAttributes() const { return m_attributes; }
    const std::vector<XMLProperty*>& getProperties() const { return m_properties; }
    const std::vector<XMLNode*>& getChildren() const { return m_children; }

    // No child, no text item and no attribute (the name is not looked at).
    bool isEmpty() const;

    // Mode 0: `source` names a file opened through the search order
    // "DEFAULT"; mode 1: `source` is the text. The node is not cleared: the
    // root's name replaces its name and the root's content is appended. False
    // (node unchanged, a log line) when nothing could be read.
    bool load(const std::wstring& source, int32_t mode = 0);
    // Writes the tree as UTF-16LE with the mark FF FE, whatever `unicode`
    // says; atomically (a temporary file renamed over the old one).
    bool save(const std::wstring& fileName, bool unicode = true) const;

    // One element and its subtree as UTF-16LE bytes, tab-indented to `depth`.
    bool writeWide(std::ostream& out, uint32_t depth = 0) const;
    // The same layout as UTF-8, for diagnostics.
    bool write(std::ostream& out, uint32_t depth = 0) const;

    // Builds this node from the tag token at `index`; leaves `index` at the
    // token that ended the element.
    bool buildFromTokens(const XMLTokenList& tokens, uint32_t& index);

private:
    bool buildFromTokens(const XMLTokenList& tokens, uint32_t& index, uint32_t depth, bool& tooDeep);
    void copyFrom(const XMLNode& other);
    void appendContentOf(XMLNode& other);

    std::wstring m_name;
    std::vector<XMLAttribute*> m_attributes;
    std::vector<XMLProperty*> m_properties;
    std::vector<XMLNode*> m_children;
};

} // namespace Ostrel
