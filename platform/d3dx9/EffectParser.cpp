// The effect parser: preprocessed text to an EffectDescription.

#include "platform/d3d9/DeviceState.h"
#include "platform/d3dx9/EffectFormat.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace d3dx::fx {

namespace {

// The casts to unsigned char are needed because tolower is undefined for negative values, which a
// plain char above 127 can have.
bool equalsNoCase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// One spelling of a state value and the number stored for it. The tables below are searched
// without regard to case, and the number goes unchanged into StateAssignment::value.
struct EnumValue {
    const char* name;
    uint32_t value;
};

// Tells stateValue how to read the value of a state. Bool, Int and Float have no name table, so
// enumValue answers false for them; the other kinds each have one.
enum class Kind {
    Bool,
    Int,
    Float,
    Blend,
    BlendOp,
    Cmp,
    Cull,
    Fill,
    Shade,
    StencilOp,
    ZBuffer,
    MaterialSource,
    Address,
    Filter
};

// The same word can stand for different numbers in different tables: "Zero" is 1 as a blend factor
// but 2 as a stencil operation. A name therefore has to be looked up with the kind of its state.
const EnumValue kBlend[] = {{"Zero", 1},
                            {"One", 2},
                            {"SrcColor", 3},
                            {"InvSrcColor", 4},
                            {"SrcAlpha", 5},
                            {"InvSrcAlpha", 6},
                            {"DestAlpha", 7},
                            {"InvDestAlpha", 8},
                            {"DestColor", 9},
                            {"InvDestColor", 10},
                            {"SrcAlphaSat", 11},
                            {"BothSrcAlpha", 12},
                            {"BothInvSrcAlpha", 13},
                            {"BlendFactor", 14},
                            {"InvBlendFactor", 15}};
const EnumValue kBlendOp[] = {{"Add", 1}, {"Subtract", 2}, {"RevSubtract", 3}, {"Min", 4}, {"Max", 5}};
const EnumValue kCmp[] = {{"Never", 1},   {"Less", 2},     {"Equal", 3},        {"LessEqual", 4},
                          {"Greater", 5}, {"NotEqual", 6}, {"GreaterEqual", 7}, {"Always", 8}};
const EnumValue kCull[] = {{"None", 1}, {"CW", 2}, {"CCW", 3}};
const EnumValue kFill[] = {{"Point", 1}, {"Wireframe", 2}, {"Solid", 3}};
const EnumValue kShade[] = {{"Flat", 1}, {"Gouraud", 2}, {"Phong", 3}};
const EnumValue kStencilOp[] = {{"Keep", 1},    {"Zero", 2},   {"Replace", 3}, {"IncrSat", 4},
                                {"DecrSat", 5}, {"Invert", 6}, {"Incr", 7},    {"Decr", 8}};
// One name is enough here, since stateValue turns true and false into 1 and 0 before it asks the
// tables. ZEnable = true gives 1 and ZEnable = UseW gives 2.
const EnumValue kZBuffer[] = {{"UseW", 2}};
const EnumValue kMaterialSource[] = {{"Material", 0}, {"Color1", 1}, {"Color2", 2}};
const EnumValue kAddress[] = {{"Wrap", 1}, {"Mirror", 2}, {"Clamp", 3}, {"Border", 4}, {"MirrorOnce", 5}};
const EnumValue kFilter[] = {{"None", 0}, {"Point", 1}, {"Linear", 2}, {"Anisotropic", 3}};

// Taking the table by reference to an array lets the compiler supply its length. out is left
// untouched when no name matches.
template <size_t N> bool findEnum(const EnumValue (&table)[N], const std::string& name, uint32_t& out) {
    for (const EnumValue& e : table) {
        if (equalsNoCase(name, e.name)) {
            out = e.value;
            return true;
        }
    }
    return false;
}

bool enumValue(Kind kind, const std::string& name, uint32_t& out) {
    switch (kind) {
    case Kind::Blend:
        return findEnum(kBlend, name, out);
    case Kind::BlendOp:
        return findEnum(kBlendOp, name, out);
    case Kind::Cmp:
        return findEnum(kCmp, name, out);
    case Kind::Cull:
        return findEnum(kCull, name, out);
    case Kind::Fill:
        return findEnum(kFill, name, out);
    case Kind::Shade:
        return findEnum(kShade, name, out);
    case Kind::StencilOp:
        return findEnum(kStencilOp, name, out);
    case Kind::ZBuffer:
        return findEnum(kZBuffer, name, out);
    case Kind::MaterialSource:
        return findEnum(kMaterialSource, name, out);
    case Kind::Address:
        return findEnum(kAddress, name, out);
    case Kind::Filter:
        return findEnum(kFilter, name, out);
    default:
        return false;
    }
}

// Connects a state's name in the source with its Direct3D number and with the way its value is
// written.
struct StateInfo {
    const char* name;
    uint32_t id;
    Kind kind;
};

// The states a pass may set; a name not listed here is an error in pass. To add a state, add a
// row: the kind decides whether names, whole numbers or fractions are accepted. States of kind
// Int, such as FogTableMode, take no enumeration names.
const StateInfo kRenderStates[] = {
    {"ZEnable", D3DRS_ZENABLE, Kind::ZBuffer},
    {"FillMode", D3DRS_FILLMODE, Kind::Fill},
    {"ShadeMode", D3DRS_SHADEMODE, Kind::Shade},
    {"ZWriteEnable", D3DRS_ZWRITEENABLE, Kind::Bool},
    {"AlphaTestEnable", D3DRS_ALPHATESTENABLE, Kind::Bool},
    {"LastPixel", D3DRS_LASTPIXEL, Kind::Bool},
    {"SrcBlend", D3DRS_SRCBLEND, Kind::Blend},
    {"DestBlend", D3DRS_DESTBLEND, Kind::Blend},
    {"CullMode", D3DRS_CULLMODE, Kind::Cull},
    {"ZFunc", D3DRS_ZFUNC, Kind::Cmp},
    {"AlphaRef", D3DRS_ALPHAREF, Kind::Int},
    {"AlphaFunc", D3DRS_ALPHAFUNC, Kind::Cmp},
    {"DitherEnable", D3DRS_DITHERENABLE, Kind::Bool},
    {"AlphaBlendEnable", D3DRS_ALPHABLENDENABLE, Kind::Bool},
    {"FogEnable", D3DRS_FOGENABLE, Kind::Bool},
    {"SpecularEnable", D3DRS_SPECULARENABLE, Kind::Bool},
    {"FogColor", D3DRS_FOGCOLOR, Kind::Int},
    {"FogTableMode", D3DRS_FOGTABLEMODE, Kind::Int},
    {"FogStart", D3DRS_FOGSTART, Kind::Float},
    {"FogEnd", D3DRS_FOGEND, Kind::Float},
    {"FogDensity", D3DRS_FOGDENSITY, Kind::Float},
    {"RangeFogEnable", D3DRS_RANGEFOGENABLE, Kind::Bool},
    {"StencilEnable", D3DRS_STENCILENABLE, Kind::Bool},
    {"StencilFail", D3DRS_STENCILFAIL, Kind::StencilOp},
    {"StencilZFail", D3DRS_STENCILZFAIL, Kind::StencilOp},
    {"StencilPass", D3DRS_STENCILPASS, Kind::StencilOp},
    {"StencilFunc", D3DRS_STENCILFUNC, Kind::Cmp},
    {"StencilRef", D3DRS_STENCILREF, Kind::Int},
    {"StencilMask", D3DRS_STENCILMASK, Kind::Int},
    {"StencilWriteMask", D3DRS_STENCILWRITEMASK, Kind::Int},
    {"TextureFactor", D3DRS_TEXTUREFACTOR, Kind::Int},
    {"Wrap0", D3DRS_WRAP0, Kind::Int},
    {"Wrap1", D3DRS_WRAP1, Kind::Int},
    {"Wrap2", D3DRS_WRAP2, Kind::Int},
    {"Wrap3", D3DRS_WRAP3, Kind::Int},
    {"Wrap4", D3DRS_WRAP4, Kind::Int},
    {"Wrap5", D3DRS_WRAP5, Kind::Int},
    {"Wrap6", D3DRS_WRAP6, Kind::Int},
    {"Wrap7", D3DRS_WRAP7, Kind::Int},
    {"Clipping", D3DRS_CLIPPING, Kind::Bool},
    {"Lighting", D3DRS_LIGHTING, Kind::Bool},
    {"Ambient", D3DRS_AMBIENT, Kind::Int},
    {"FogVertexMode", D3DRS_FOGVERTEXMODE, Kind::Int},
    {"ColorVertex", D3DRS_COLORVERTEX, Kind::Bool},
    {"LocalViewer", D3DRS_LOCALVIEWER, Kind::Bool},
    {"NormalizeNormals", D3DRS_NORMALIZENORMALS, Kind::Bool},
    {"DiffuseMaterialSource", D3DRS_DIFFUSEMATERIALSOURCE, Kind::MaterialSource},
    {"SpecularMaterialSource", D3DRS_SPECULARMATERIALSOURCE, Kind::MaterialSource},
    {"AmbientMaterialSource", D3DRS_AMBIENTMATERIALSOURCE, Kind::MaterialSource},
    {"EmissiveMaterialSource", D3DRS_EMISSIVEMATERIALSOURCE, Kind::MaterialSource},
    {"VertexBlend", D3DRS_VERTEXBLEND, Kind::Int},
    {"ClipPlaneEnable", D3DRS_CLIPPLANEENABLE, Kind::Int},
    {"PointSize", D3DRS_POINTSIZE, Kind::Float},
    {"PointSpriteEnable", D3DRS_POINTSPRITEENABLE, Kind::Bool},
    {"PointScaleEnable", D3DRS_POINTSCALEENABLE, Kind::Bool},
    {"MultiSampleAntialias", D3DRS_MULTISAMPLEANTIALIAS, Kind::Bool},
    {"MultiSampleMask", D3DRS_MULTISAMPLEMASK, Kind::Int},
    {"IndexedVertexBlendEnable", D3DRS_INDEXEDVERTEXBLENDENABLE, Kind::Bool},
    {"ColorWriteEnable", D3DRS_COLORWRITEENABLE, Kind::Int},
    {"BlendOp", D3DRS_BLENDOP, Kind::BlendOp},
    {"ScissorTestEnable", D3DRS_SCISSORTESTENABLE, Kind::Bool},
    {"SlopeScaleDepthBias", D3DRS_SLOPESCALEDEPTHBIAS, Kind::Float},
    {"AntialiasedLineEnable", D3DRS_ANTIALIASEDLINEENABLE, Kind::Bool},
    {"EnableAdaptiveTessellation", D3DRS_ENABLEADAPTIVETESSELLATION, Kind::Bool},
    {"TwoSidedStencilMode", D3DRS_TWOSIDEDSTENCILMODE, Kind::Bool},
    {"CCW_StencilFail", D3DRS_CCW_STENCILFAIL, Kind::StencilOp},
    {"CCW_StencilZFail", D3DRS_CCW_STENCILZFAIL, Kind::StencilOp},
    {"CCW_StencilPass", D3DRS_CCW_STENCILPASS, Kind::StencilOp},
    {"CCW_StencilFunc", D3DRS_CCW_STENCILFUNC, Kind::Cmp},
    {"ColorWriteEnable1", D3DRS_COLORWRITEENABLE1, Kind::Int},
    {"ColorWriteEnable2", D3DRS_COLORWRITEENABLE2, Kind::Int},
    {"ColorWriteEnable3", D3DRS_COLORWRITEENABLE3, Kind::Int},
    {"BlendFactor", D3DRS_BLENDFACTOR, Kind::Int},
    {"SRGBWriteEnable", D3DRS_SRGBWRITEENABLE, Kind::Bool},
    {"DepthBias", D3DRS_DEPTHBIAS, Kind::Float},
    {"SeparateAlphaBlendEnable", D3DRS_SEPARATEALPHABLENDENABLE, Kind::Bool},
    {"SrcBlendAlpha", D3DRS_SRCBLENDALPHA, Kind::Blend},
    {"DestBlendAlpha", D3DRS_DESTBLENDALPHA, Kind::Blend},
    {"BlendOpAlpha", D3DRS_BLENDOPALPHA, Kind::BlendOp},
};

// The states accepted inside sampler_state. "Texture" is not among them, because samplerState
// handles it before it looks here.
const StateInfo kSamplerStates[] = {
    {"AddressU", D3DSAMP_ADDRESSU, Kind::Address},    {"AddressV", D3DSAMP_ADDRESSV, Kind::Address},
    {"AddressW", D3DSAMP_ADDRESSW, Kind::Address},    {"BorderColor", D3DSAMP_BORDERCOLOR, Kind::Int},
    {"MagFilter", D3DSAMP_MAGFILTER, Kind::Filter},   {"MinFilter", D3DSAMP_MINFILTER, Kind::Filter},
    {"MipFilter", D3DSAMP_MIPFILTER, Kind::Filter},   {"MipMapLodBias", D3DSAMP_MIPMAPLODBIAS, Kind::Float},
    {"MaxMipLevel", D3DSAMP_MAXMIPLEVEL, Kind::Int},  {"MaxAnisotropy", D3DSAMP_MAXANISOTROPY, Kind::Int},
    {"SRGBTexture", D3DSAMP_SRGBTEXTURE, Kind::Bool},
};

// Gives a pointer into the static table, valid for the whole run of the program, or null for an
// unknown name.
template <size_t N> const StateInfo* findState(const StateInfo (&table)[N], const std::string& name) {
    for (const StateInfo& s : table) {
        if (equalsNoCase(name, s.name)) {
            return &s;
        }
    }
    return nullptr;
}

// The parser's unit of input. Punct is a single character. String holds the text without its
// quotes and with escapes resolved, and Number still carries its suffix. End marks the end of the
// text and also the state after an error.
struct Token {
    enum Type { End, Ident, Number, String, Punct };
    Type type = End;
    std::string text;
    uint32_t line = 0;
};

// A recursive-descent parser that looks one token ahead. m_tok is the current token and m_p stands
// just behind it; a method starts with its first token current and, on success, leaves the token
// after its construct current. topLevel picks a method per declaration, each appends its result to
// m_d, and validate checks the names afterwards. The source text is held by reference and must
// outlive the parser.
class Parser {
public:
    Parser(const std::string& text, EffectDescription& out, std::string& errors)
        : m_s(text), m_d(out), m_errors(errors) {
        // The methods expect a current token, so the first one is read here. An error in it
        // already clears m_ok, and run then returns false without parsing.
        advance();
    }

    bool run() {
        while (m_ok && m_tok.type != Token::End) {
            topLevel();
        }
        if (m_ok) {
            // References are checked after the whole text is read, so a pass may name a shader and
            // a sampler a texture that is declared further down.
            validate();
        }
        return m_ok;
    }

private:
    // ---- tokens -----------------------------------------------------------
    void error(const std::string& message, uint32_t line = 0) {
        // Just the first error is reported, since later ones would mostly follow from it. Making
        // the current token End stops loops that wait for a closing character and makes further
        // expect and ident calls fail. A later advance could load a token again, so the loops test
        // m_ok too.
        if (m_ok) {
            m_errors +=
                m_file + "(" + std::to_string(line ? line : m_tok.line) + "): error: " + message + "\n";
        }
        m_ok = false;
        m_tok.type = Token::End;
    }

    // A "#line N "file"" line sets where the following line comes from; other
    // directives mean nothing outside shader code.
    void directiveLine() {
        size_t end = m_s.find('\n', m_p);
        if (end == std::string::npos) {
            end = m_s.size();
        }
        const std::string text = m_s.substr(m_p + 1, end - m_p - 1);
        // m_p is left on the newline, not behind it, so that skipSpace counts it and marks the
        // start of the next line.
        m_p = end;
        size_t i = 0;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        if (text.compare(i, 4, "line") == 0) {
            i += 4;
            char* endp = nullptr;
            const unsigned long n = std::strtoul(text.c_str() + i, &endp, 10);
            if (endp != text.c_str() + i) {
                m_line = uint32_t(std::min<unsigned long>(n, 0x7FFFFFFF)) - 1; // the newline adds one
                const size_t q1 = text.find('"');
                const size_t q2 = q1 == std::string::npos ? q1 : text.find('"', q1 + 1);
                if (q2 != std::string::npos) {
                    m_file = text.substr(q1 + 1, q2 - q1 - 1);
                }
            }
        }
    }

    // Leaves m_p on the next character that belongs to a token. Comments are not skipped: a '/'
    // would become a Punct token, so the text must have been freed of them before.
    void skipSpace() {
        for (;;) {
            if (m_p >= m_s.size()) {
                return;
            }
            const char c = m_s[m_p];
            if (c == '\n') {
                ++m_line;
                ++m_p;
                m_lineStart = true;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++m_p;
            } else if (c == '#' && m_lineStart) {
                directiveLine();
            } else {
                return;
            }
        }
    }

    // Reads the next token into m_tok. At the end of the text the fresh Token stays End, so
    // calling this again there does no harm.
    void advance() {
        skipSpace();
        m_tok = Token();
        // Taken after the blanks are skipped, so this is the line on which the token itself
        // starts.
        m_tok.line = m_line;
        if (m_p >= m_s.size()) {
            return;
        }
        m_lineStart = false;
        const char c = m_s[m_p];
        const size_t start = m_p;
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            while (m_p < m_s.size() &&
                   (std::isalnum(static_cast<unsigned char>(m_s[m_p])) || m_s[m_p] == '_')) {
                ++m_p;
            }
            m_tok.type = Token::Ident;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && m_p + 1 < m_s.size() &&
                    std::isdigit(static_cast<unsigned char>(m_s[m_p + 1])))) {
            // Letters and dots are taken freely, and numberValue decides later whether the result
            // is a number. A sign belongs to it only after an exponent letter outside hexadecimal:
            // "1e-3" is one token, but "0x1E-3" gives "0x1E", "-" and "3".
            ++m_p;
            while (m_p < m_s.size() &&
                   (std::isalnum(static_cast<unsigned char>(m_s[m_p])) || m_s[m_p] == '.' ||
                    ((m_s[m_p] == '+' || m_s[m_p] == '-') && (m_s[m_p - 1] == 'e' || m_s[m_p - 1] == 'E') &&
                     !(m_s[start] == '0' && m_p > start + 1 &&
                       (m_s[start + 1] == 'x' || m_s[start + 1] == 'X'))))) {
                ++m_p;
            }
            m_tok.type = Token::Number;
        } else if (c == '"') {
            ++m_p;
            std::string text;
            while (m_p < m_s.size() && m_s[m_p] != '"' && m_s[m_p] != '\n') {
                // \n and \t become control characters; any other escaped character stands for
                // itself, so \" does not end the string. A string cannot run over the end of its
                // line.
                if (m_s[m_p] == '\\' && m_p + 1 < m_s.size() && m_s[m_p + 1] != '\n') {
                    ++m_p;
                    const char e = m_s[m_p];
                    text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    text += m_s[m_p];
                }
                ++m_p;
            }
            if (m_p >= m_s.size() || m_s[m_p] != '"') {
                error("unterminated string");
                return;
            }
            ++m_p;
            m_tok.type = Token::String;
            m_tok.text = text;
            return;
        } else {
            // Operators of several characters are not joined. The grammar needs none, and a '>'
            // can close an annotation list whatever follows it.
            ++m_p;
            m_tok.type = Token::Punct;
        }
        m_tok.text = m_s.substr(start, m_p - start);
    }

    bool isPunct(const char* p) const { return m_tok.type == Token::Punct && m_tok.text == p; }
    bool isIdent(const char* word) const { return m_tok.type == Token::Ident && m_tok.text == word; }
    bool isIdentNoCase(const char* word) const {
        return m_tok.type == Token::Ident && equalsNoCase(m_tok.text, word);
    }

    // Checks the current token and moves past it. True does not prove that the next token was read
    // without error, since advance may have failed; that shows in m_ok.
    bool expect(const char* p) {
        if (!isPunct(p)) {
            error(std::string("expected '") + p + "'" + near());
            return false;
        }
        advance();
        return true;
    }
    // Has to be called while the offending token is still current. In the calls to error it is
    // part of the argument, so it is evaluated before error sets the token to End.
    std::string near() const {
        if (m_tok.type == Token::End) {
            return " at the end of the file";
        }
        return " before '" + m_tok.text + "'";
    }
    // Takes any identifier, keywords included. out keeps its old value on failure.
    bool ident(std::string& out, const char* what) {
        if (m_tok.type != Token::Ident) {
            error(std::string("expected ") + what + near());
            return false;
        }
        out = m_tok.text;
        advance();
        return true;
    }

    // The text from just after the current '{' to its matching '}'; the
    // token after the block becomes current. "#line N "file"" inside is
    // turned into GLSL's "#line N".
    bool rawBlock(std::string& code, uint32_t& line) {
        if (!isPunct("{")) {
            error("expected '{'" + near());
            return false;
        }
        // The brace is the current token and one character long, so m_p already stands on the
        // first character of the code. From here the text is copied raw, because GLSL does not
        // follow this file's token rules.
        line = m_line;
        int depth = 1;
        size_t i = m_p;
        std::string out;
        // What follows the '{' on its own line is not the start of a line, so a '#' there is
        // copied like any other character.
        bool lineStart = false;
        while (i < m_s.size()) {
            const char c = m_s[i];
            if (c == '#' && lineStart) {
                size_t end = m_s.find('\n', i);
                if (end == std::string::npos) {
                    end = m_s.size();
                }
                std::string text = m_s.substr(i, end - i);
                if (text.compare(0, 5, "#line") == 0) {
                    char* endp = nullptr;
                    const unsigned long n = std::strtoul(text.c_str() + 5, &endp, 10);
                    if (endp != text.c_str() + 5) {
                        // Keeps m_line and m_file right for messages about what comes after the
                        // block. As in directiveLine, the newline still to be read adds the
                        // missing one.
                        m_line = uint32_t(std::min<unsigned long>(n, 0x7FFFFFFF)) - 1;
                    }
                    const size_t q = text.find('"');
                    if (q != std::string::npos) {
                        const size_t q2 = text.find('"', q + 1);
                        if (q2 != std::string::npos) {
                            m_file = text.substr(q + 1, q2 - q - 1);
                        }
                        // The file name is cut off because GLSL's #line takes numbers only. Other
                        // directives, such as #if, reach the code unchanged.
                        text = text.substr(0, q);
                    }
                }
                out += text;
                // The directive was copied whole, so braces in it are not counted. Its newline
                // goes through the normal path below.
                i = end;
                continue;
            }
            if (c == '\n') {
                ++m_line;
                lineStart = true;
            } else if (!std::isspace(static_cast<unsigned char>(c))) {
                lineStart = false;
            }
            if (c == '{') {
                ++depth;
            } else if (c == '}') {
                // Leaves the loop with i on the closing brace, before it is copied, so the code
                // holds the inner braces but not the outer pair.
                if (--depth == 0) {
                    break;
                }
            }
            out += c;
            ++i;
        }
        if (depth != 0) {
            error("'{' without its '}'", line);
            return false;
        }
        code = out;
        // Goes on behind the closing brace. m_lineStart is cleared because that brace stands
        // before whatever follows on the line.
        m_p = i + 1;
        m_lineStart = false;
        advance();
        return true;
    }

    // ---- declarations -----------------------------------------------------
    static bool typeFromName(const std::string& w, Variable& v) {
        v.rows = v.columns = 1;
        v.cls = D3DXPC_SCALAR;
        // Splits the word into a base and a size. Nothing after the base is a scalar, one digit a
        // vector, and digit, x, digit a matrix. Digits outside 1 to 4 match nothing, so "float5"
        // ends up as an unknown type.
        auto numeric = [&](const char* base, D3DXPARAMETER_TYPE type) {
            const size_t n = std::strlen(base);
            if (w.compare(0, n, base) != 0) {
                return false;
            }
            const std::string rest = w.substr(n);
            v.type = type;
            if (rest.empty()) {
                return true;
            }
            if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4') {
                v.columns = uint32_t(rest[0] - '0');
                v.cls = D3DXPC_VECTOR;
                return true;
            }
            if (rest.size() == 3 && rest[0] >= '1' && rest[0] <= '4' && rest[1] == 'x' && rest[2] >= '1' &&
                rest[2] <= '4') {
                v.rows = uint32_t(rest[0] - '0');
                v.columns = uint32_t(rest[2] - '0');
                v.cls = D3DXPC_MATRIX_ROWS;
                return true;
            }
            return false;
        };
        if (w == "matrix") {
            v.type = D3DXPT_FLOAT;
            v.rows = v.columns = 4;
            v.cls = D3DXPC_MATRIX_ROWS;
            return true;
        }
        if (w == "vector") {
            v.type = D3DXPT_FLOAT;
            v.columns = 4;
            v.cls = D3DXPC_VECTOR;
            return true;
        }
        if (numeric("float", D3DXPT_FLOAT) || numeric("half", D3DXPT_FLOAT) ||
            numeric("double", D3DXPT_FLOAT) || numeric("int", D3DXPT_INT) || numeric("bool", D3DXPT_BOOL)) {
            return true;
        }
        if (w == "dword") {
            v.type = D3DXPT_INT;
            return true;
        }
        struct Obj {
            const char* name;
            D3DXPARAMETER_TYPE type;
        };
        // Compared with case, unlike state names, which is why the CUBE and Cube spellings both
        // have a row.
        static const Obj objects[] = {
            {"string", D3DXPT_STRING},           {"texture", D3DXPT_TEXTURE},
            {"texture1D", D3DXPT_TEXTURE1D},     {"texture2D", D3DXPT_TEXTURE2D},
            {"texture3D", D3DXPT_TEXTURE3D},     {"textureCUBE", D3DXPT_TEXTURECUBE},
            {"textureCube", D3DXPT_TEXTURECUBE}, {"sampler", D3DXPT_SAMPLER},
            {"sampler1D", D3DXPT_SAMPLER1D},     {"sampler2D", D3DXPT_SAMPLER2D},
            {"sampler3D", D3DXPT_SAMPLER3D},     {"samplerCUBE", D3DXPT_SAMPLERCUBE},
            {"samplerCube", D3DXPT_SAMPLERCUBE}};
        for (const Obj& o : objects) {
            if (w == o.name) {
                v.type = o.type;
                v.cls = D3DXPC_OBJECT;
                return true;
            }
        }
        return false;
    }

    bool numberValue(bool negative, double& value, bool& isInteger) {
        const std::string t = m_tok.text;
        const char* s = t.c_str();
        char* end = nullptr;
        // strtoull and strtod set errno on overflow but do not clear it, so a stale ERANGE would
        // reject a valid number.
        errno = 0;
        // The test for x is needed because a hexadecimal number may contain E as a digit: "0x1E"
        // is whole, "1E3" is not.
        isInteger =
            t.find_first_of(".eE") == std::string::npos || (t.size() > 1 && (t[1] == 'x' || t[1] == 'X'));
        if (isInteger) {
            // Base 0 reads C notation: "0x10" is 16 and "010" is 8. "08" stops after the 0 and is
            // reported as invalid, because 8 is neither an octal digit nor a suffix.
            const unsigned long long v = std::strtoull(s, &end, 0);
            value = double(v);
        } else {
            value = std::strtod(s, &end);
        }
        // Suffixes f, h, u, l are allowed.
        while (end && *end && std::strchr("fFhHuUlL", *end)) {
            ++end;
        }
        if (!end || *end || errno == ERANGE) {
            error("invalid number '" + t + "'");
            return false;
        }
        if (negative) {
            value = -value;
        }
        advance();
        return true;
    }

    // A scalar of an initializer list: number, -number, true, false.
    bool scalar(double& value) {
        bool negative = false;
        if (isPunct("-")) {
            negative = true;
            advance();
        } else if (isPunct("+")) {
            advance();
        }
        if (m_tok.type == Token::Number) {
            bool integer = false;
            return numberValue(negative, value, integer);
        }
        if (!negative && (isIdent("true") || isIdent("TRUE"))) {
            value = 1;
            advance();
            return true;
        }
        if (!negative && (isIdent("false") || isIdent("FALSE"))) {
            value = 0;
            advance();
            return true;
        }
        error("expected a number" + near());
        return false;
    }

    // { a, b, { c, d } } or type(a, b) or a single scalar (which fills every component).
    bool valueList(std::vector<double>& values, bool& single) {
        single = false;
        if (isPunct("{")) {
            advance();
            while (m_ok && !isPunct("}")) {
                bool inner = false;
                if (!valueList(values, inner)) {
                    return false;
                }
                // After a comma the loop tests for the closing brace again, so a trailing comma as
                // in {1, 2,} is accepted.
                if (isPunct(",")) {
                    advance();
                } else if (!isPunct("}")) {
                    error("expected ',' or '}'" + near());
                    return false;
                }
                if (values.size() > 4096) {
                    error("initializer too long");
                    return false;
                }
            }
            return expect("}");
        }
        if (m_tok.type == Token::Ident && !isIdent("true") && !isIdent("false") && !isIdent("TRUE") &&
            !isIdent("FALSE")) {
            // Needed just to ask whether the word is a numeric type. The arguments are added to
            // the list as they are, without comparing their number with that type.
            Variable dummy;
            if (!typeFromName(m_tok.text, dummy) || !dummy.isNumeric()) {
                error("unexpected '" + m_tok.text + "' in a value");
                return false;
            }
            advance();
            if (!expect("(")) {
                return false;
            }
            while (m_ok && !isPunct(")")) {
                bool inner = false;
                if (!valueList(values, inner)) {
                    return false;
                }
                if (isPunct(",")) {
                    advance();
                } else if (!isPunct(")")) {
                    error("expected ',' or ')'" + near());
                    return false;
                }
            }
            return expect(")");
        }
        double v = 0;
        if (!scalar(v)) {
            return false;
        }
        values.push_back(v);
        single = true;
        return true;
    }

    // Reads the default value by the variable's type. For numbers and structures the caller must
    // have sized v.data and filled it with zeros before, since the words are written by index and
    // missing values keep the zero.
    bool initializer(Variable& v) {
        if (v.type == D3DXPT_STRING) {
            if (m_tok.type != Token::String) {
                error("expected a string" + near());
                return false;
            }
            v.text = m_tok.text;
            advance();
            return true;
        }
        if (v.isSampler()) {
            return samplerState(v);
        }
        if (v.isTexture()) {
            error("a texture has no initial value");
            return false;
        }
        std::vector<double> values;
        bool single = false;
        if (!valueList(values, single)) {
            return false;
        }
        const size_t total = size_t(v.componentsPerElement()) * v.count();
        // This check also keeps the index into v.data below within its bounds.
        if (values.size() > total) {
            error("too many values for '" + v.name + "'");
            return false;
        }
        if (single && total > 1) {
            values.assign(total, values[0]);
        }
        // The type of each word: a structure's words follow its members.
        std::vector<D3DXPARAMETER_TYPE> types;
        if (v.isStruct()) {
            for (const Variable& m : v.members) {
                types.insert(types.end(), size_t(m.componentsPerElement()) * m.count(), m.type);
            }
        }
        for (size_t i = 0; i < values.size(); ++i) {
            const double d = values[i];
            const D3DXPARAMETER_TYPE type = types.empty() ? v.type : types[i % types.size()];
            uint32_t w = 0;
            if (type == D3DXPT_FLOAT) {
                const float f = float(d);
                std::memcpy(&w, &f, 4);
            } else if (type == D3DXPT_INT) {
                // Clamped first, because converting a double outside the range of int32_t is
                // undefined. Fractions are cut off, so 2.7 gives 2.
                w = uint32_t(int32_t(std::max(-2147483648.0, std::min(2147483647.0, d))));
            } else {
                w = d != 0 ? 1u : 0u;
            }
            v.data[i] = w;
        }
        return true;
    }

    // A state's value: <param>, (param), true/false, a number or an enumeration name.
    bool stateValue(StateAssignment& a, Kind kind) {
        if (isPunct("<") || isPunct("(")) {
            // Remembered before advance replaces the token, so that '<' is closed by '>' and '('
            // by ')'. Just the name is stored here; validate checks that the parameter exists.
            const bool angle = isPunct("<");
            advance();
            if (!ident(a.ref, "a parameter name")) {
                return false;
            }
            return expect(angle ? ">" : ")");
        }
        if (m_tok.type == Token::Ident) {
            std::string name = m_tok.text;
            const size_t us = name.find('_');
            // Accepts the full Direct3D name by dropping everything up to the first underscore:
            // D3DBLEND_SRCALPHA becomes SRCALPHA, which matches SrcAlpha and gives 5.
            if (name.compare(0, 3, "D3D") == 0 && us != std::string::npos) {
                name = name.substr(us + 1);
            }
            if (equalsNoCase(name, "true")) {
                a.value = 1;
            } else if (equalsNoCase(name, "false")) {
                a.value = 0;
            } else if (!enumValue(kind, name, a.value)) {
                error("'" + m_tok.text + "' is no value of this state");
                return false;
            }
            advance();
            return true;
        }
        bool negative = false;
        if (isPunct("-")) {
            negative = true;
            advance();
        }
        if (m_tok.type != Token::Number) {
            error("expected a state value" + near());
            return false;
        }
        double d = 0;
        bool integer = false;
        if (!numberValue(negative, d, integer)) {
            return false;
        }
        // A Float state stores the bits of the float, so 0.5 becomes 0x3F000000. The other kinds
        // take a whole number, which is not compared with a name table: SrcBlend = 5 means the
        // same as SrcBlend = SrcAlpha.
        if (kind == Kind::Float) {
            a.value = d3d9::asDword(float(d));
        } else {
            if (!integer) {
                error("this state takes a whole number");
                return false;
            }
            // Going through int64_t makes negative numbers defined and keeps all 32 bits of a mask
            // or colour: both -1 and 0xFFFFFFFF give 0xFFFFFFFF.
            a.value = uint32_t(int64_t(d));
        }
        return true;
    }

    // Reads "sampler_state { name = value; ... }" into v.samplerStates in source order. A state
    // given twice is kept twice. The semicolon after the closing brace belongs to the declaration
    // and is read by parameter.
    bool samplerState(Variable& v) {
        if (!isIdent("sampler_state")) {
            error("a sampler is initialised with sampler_state" + near());
            return false;
        }
        advance();
        if (!expect("{")) {
            return false;
        }
        while (m_ok && !isPunct("}")) {
            std::string name;
            const uint32_t line = m_tok.line;
            if (!ident(name, "a sampler state")) {
                return false;
            }
            if (!expect("=")) {
                return false;
            }
            StateAssignment a;
            a.line = line;
            if (equalsNoCase(name, "Texture")) {
                a.kind = StateAssignment::SamplerTexture;
                // A number would pass stateValue and leave ref empty, so an empty ref has to be
                // refused here. If stateValue itself failed, its own message is already recorded.
                if (!stateValue(a, Kind::Int) || a.ref.empty()) {
                    if (m_ok) {
                        error("Texture takes <texture parameter>", line);
                    }
                    return false;
                }
            } else {
                const StateInfo* info = findState(kSamplerStates, name);
                if (!info) {
                    error("unknown sampler state '" + name + "'", line);
                    return false;
                }
                a.kind = StateAssignment::SamplerState;
                a.state = info->id;
                if (!stateValue(a, info->kind)) {
                    return false;
                }
            }
            v.samplerStates.push_back(a);
            if (!expect(";")) {
                return false;
            }
        }
        return expect("}");
    }

    // Annotations are optional: without a '<' nothing is read and the result is true. Each one
    // that is present needs a value and must be a number or a string. It cannot be an array, so
    // its word count is that of one element.
    bool annotations(std::vector<Variable>& out) {
        if (!isPunct("<")) {
            return true;
        }
        advance();
        while (m_ok && !isPunct(">")) {
            Variable a;
            std::string typeName;
            if (!ident(typeName, "an annotation type")) {
                return false;
            }
            if (!typeFromName(typeName, a) || a.isTexture() || a.isSampler()) {
                error("unknown annotation type '" + typeName + "'");
                return false;
            }
            if (!ident(a.name, "an annotation name")) {
                return false;
            }
            if (a.isNumeric()) {
                // initializer writes into these words, so they must exist before it is called.
                a.data.assign(a.componentsPerElement(), 0);
            }
            if (!expect("=") || !initializer(a) || !expect(";")) {
                return false;
            }
            out.push_back(std::move(a));
        }
        return expect(">");
    }

    // The pointer goes into m_d.structs and is valid until another structure is added. parameter
    // copies what it needs from it at once.
    const Variable* findStruct(const std::string& name) const {
        for (const Variable& t : m_d.structs) {
            if (t.name == name) {
                return &t;
            }
        }
        return nullptr;
    }

    // "struct Name { type member[N] [: SEMANTIC]; ... };" with members that are numbers.
    void structure() {
        advance(); // "struct"
        Variable t;
        t.cls = D3DXPC_STRUCT;
        t.type = D3DXPT_VOID;
        const uint32_t line = m_tok.line;
        if (!ident(t.name, "a structure name") || !expect("{")) {
            return;
        }
        if (findStruct(t.name)) {
            error("structure '" + t.name + "' is declared twice", line);
            return;
        }
        while (m_ok && !isPunct("}")) {
            Variable m;
            std::string typeName;
            const uint32_t memberLine = m_tok.line;
            if (!ident(typeName, "a member type")) {
                return;
            }
            if (!typeFromName(typeName, m) || !m.isNumeric()) {
                error("a structure member must be a number, not '" + typeName + "'", memberLine);
                return;
            }
            if (!ident(m.name, "a member name") || !arraySize(m)) {
                return;
            }
            if (isPunct(":")) {
                advance();
                if (!ident(m.semantic, "a semantic")) {
                    return;
                }
            }
            if (!expect(";")) {
                return;
            }
            for (const Variable& other : t.members) {
                if (other.name == m.name) {
                    error("member '" + m.name + "' is declared twice", memberLine);
                    return;
                }
            }
            m.data.assign(size_t(m.componentsPerElement()) * m.count(), 0);
            t.members.push_back(std::move(m));
            // Tested after adding, so 64 members are accepted and the 65th is an error.
            if (t.members.size() > 64) {
                error("too many members in '" + t.name + "'", line);
                return;
            }
        }
        if (!expect("}")) {
            return;
        }
        if (t.members.empty()) {
            error("structure '" + t.name + "' has no members", line);
            return;
        }
        // The semicolon after the closing brace may be left out.
        if (isPunct(";")) {
            advance();
        }
        t.data.assign(t.componentsPerElement(), 0); // a type is kept as a parameter of it would be
        m_d.structs.push_back(std::move(t));
    }

    // "[N]" after a name, when present.
    bool arraySize(Variable& v) {
        if (!isPunct("[")) {
            return true;
        }
        advance();
        double n = 0;
        bool integer = false;
        if (m_tok.type != Token::Number || !numberValue(false, n, integer)) {
            if (m_ok) {
                error("expected an array size");
            }
            return false;
        }
        if (!integer || n < 1 || n > 1024) {
            error("array size out of range (1 to 1024)");
            return false;
        }
        v.elements = uint32_t(n);
        return expect("]");
    }

    // ": register(sN)": the device stage a sampler reads.
    bool samplerRegister(Variable& v, uint32_t line) {
        advance(); // "register"
        if (!expect("(")) {
            return false;
        }
        std::string reg;
        if (!ident(reg, "a sampler register")) {
            return false;
        }
        // The part after the first letter, "10" for s10. The conditions below depend on their
        // order: std::stoi throws on text without a number, so emptiness, length and digits are
        // tested before it is called.
        const std::string number = reg.size() > 1 ? reg.substr(1) : std::string();
        if ((reg[0] != 's' && reg[0] != 'S') || number.empty() || number.size() > 2 ||
            number.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(number) >= int(D3D_MAX_SAMPLERS)) {
            error("expected a sampler register s0 to s" + std::to_string(D3D_MAX_SAMPLERS - 1), line);
            return false;
        }
        if (!v.isSampler()) {
            error("only samplers are bound to a register", line);
            return false;
        }
        v.stage = std::stoi(number);
        return expect(")");
    }

    // Reads one declaration in the order modifiers, type, name, array size, semantic or register,
    // annotations, default value. The variable is added to m_d after the final semicolon and the
    // check for a duplicate name, so a failed declaration leaves no entry.
    void parameter() {
        Variable v;
        for (;;) {
            // The modifiers may come in any order. shared is remembered; the other four are
            // accepted and have no effect.
            if (isIdent("shared")) {
                v.shared = true;
            } else if (!(isIdent("uniform") || isIdent("extern") || isIdent("static") || isIdent("const"))) {
                break;
            }
            advance();
        }
        std::string typeName;
        const uint32_t line = m_tok.line;
        if (!ident(typeName, "a declaration")) {
            return;
        }
        // Structures are looked up before the built-in types. The members are copied into the
        // parameter, so it needs no link back to its type. One row and one column satisfy the
        // range that deserialize demands of every variable.
        if (const Variable* t = findStruct(typeName)) {
            v.cls = D3DXPC_STRUCT;
            v.type = D3DXPT_VOID;
            v.rows = v.columns = 1;
            v.typeName = t->name;
            v.members = t->members;
        } else if (!typeFromName(typeName, v)) {
            error("unknown type '" + typeName + "'", line);
            return;
        }
        if (!ident(v.name, "a parameter name")) {
            return;
        }
        if (isPunct("[")) {
            advance();
            double n = 0;
            bool integer = false;
            if (m_tok.type != Token::Number || !numberValue(false, n, integer)) {
                if (m_ok) {
                    error("expected an array size");
                }
                return;
            }
            if (!integer || n < 1 || n > 1024) {
                error("array size out of range (1 to 1024)");
                return;
            }
            v.elements = uint32_t(n);
            if (!expect("]")) {
                return;
            }
            if (!v.isNumeric() && !v.isStruct()) {
                error("only numbers and structures can be arrays", line);
                return;
            }
        }
        if (isPunct(":")) {
            advance();
            // The colon introduces either a register or a semantic, so a parameter cannot have
            // both.
            if (isIdent("register")) {
                if (!samplerRegister(v, line)) {
                    return;
                }
            } else if (!ident(v.semantic, "a semantic")) {
                return;
            }
        }
        if (!annotations(v.annotations)) {
            return;
        }
        // Has to follow the array size, which count() uses, and precede the default value, which
        // initializer writes into these words. A parameter without a default stays zero.
        if (v.isNumeric() || v.isStruct()) {
            v.data.assign(size_t(v.componentsPerElement()) * v.count(), 0);
        }
        if (isPunct("=")) {
            advance();
            if (!initializer(v)) {
                return;
            }
        }
        if (!expect(";")) {
            return;
        }
        for (const Variable& other : m_d.parameters) {
            if (other.name == v.name) {
                error("'" + v.name + "' is declared twice", line);
                return;
            }
        }
        m_d.parameters.push_back(std::move(v));
    }

    void pass(Technique& t) {
        Pass p;
        advance(); // "pass"
        if (m_tok.type == Token::Ident) {
            p.name = m_tok.text;
            advance();
        } else {
            // The pass is not in the list yet, so the size is its own index: an unnamed first pass
            // becomes P0, an unnamed third one P2.
            p.name = "P" + std::to_string(t.passes.size());
        }
        if (!annotations(p.annotations) || !expect("{")) {
            return;
        }
        while (m_ok && !isPunct("}")) {
            std::string name;
            const uint32_t line = m_tok.line;
            if (!ident(name, "a pass state")) {
                return;
            }
            if (!expect("=")) {
                return;
            }
            // Handled before the table look-up, because shaders are stored by name and are not
            // render states. If one is assigned twice, the last assignment counts.
            if (equalsNoCase(name, "VertexShader") || equalsNoCase(name, "PixelShader")) {
                std::string shader;
                if (!ident(shader, "a shader name")) {
                    return;
                }
                // "null" leaves the name empty, which is the same as not naming a shader. With
                // both empty the pass uses the fixed-function pipeline.
                if (shader == "null" || shader == "NULL") {
                    shader.clear();
                }
                (equalsNoCase(name, "VertexShader") ? p.vertexShader : p.pixelShader) = shader;
            } else {
                const StateInfo* info = findState(kRenderStates, name);
                if (!info) {
                    error("unknown render state '" + name + "'", line);
                    return;
                }
                StateAssignment a;
                a.kind = StateAssignment::RenderState;
                a.state = info->id;
                a.line = line;
                if (!stateValue(a, info->kind)) {
                    return;
                }
                p.states.push_back(a);
            }
            if (!expect(";")) {
                return;
            }
        }
        if (!expect("}")) {
            return;
        }
        t.passes.push_back(std::move(p));
    }

    // Reads the optional name, the annotations and the passes. An unnamed technique keeps an empty
    // name; unlike a pass, it gets no generated one.
    void technique() {
        Technique t;
        advance();
        if (m_tok.type == Token::Ident) {
            t.name = m_tok.text;
            advance();
        }
        if (!annotations(t.annotations) || !expect("{")) {
            return;
        }
        while (m_ok && !isPunct("}")) {
            if (!isIdent("pass")) {
                error("expected 'pass'" + near());
                return;
            }
            pass(t);
        }
        if (!expect("}")) {
            return;
        }
        m_d.techniques.push_back(std::move(t));
    }

    // Chooses by the first word, which is compared with case. Anything that is no keyword goes to
    // parameter, so a misspelt keyword is reported there as an unknown type.
    void topLevel() {
        if (isPunct(";")) {
            advance();
        } else if (isIdent("glsl")) {
            advance();
            std::string code;
            uint32_t line = 0;
            if (rawBlock(code, line)) {
                // commonLine belongs to the first block. The text of every block starts with its
                // own #line, so messages stay right when blocks from different places are joined.
                if (m_d.commonCode.empty()) {
                    m_d.commonLine = line;
                }
                m_d.commonCode += "#line " + std::to_string(line) + "\n" + code + "\n";
            }
        } else if (isIdent("vertexshader") || isIdent("pixelshader")) {
            Shader s;
            // The stage is read from the keyword, so this has to happen before advance replaces
            // it.
            s.stage = isIdent("vertexshader") ? Shader::Vertex : Shader::Pixel;
            advance();
            const uint32_t line = m_tok.line;
            if (!ident(s.name, "a shader name")) {
                return;
            }
            // Names are compared across both stages: a vertex and a pixel shader cannot share one,
            // since findShader searches by name alone.
            if (m_d.findShader(s.name)) {
                error("shader '" + s.name + "' is declared twice", line);
                return;
            }
            if (rawBlock(s.code, s.line)) {
                m_d.shaders.push_back(std::move(s));
            }
        } else if (isIdent("technique") || isIdent("technique9")) {
            technique();
        } else if (isIdent("struct")) {
            structure();
        } else {
            parameter();
        }
    }

    // Names a pass or sampler refers to must exist.
    void validate() {
        auto findParam = [&](const std::string& name) -> const Variable* {
            for (const Variable& v : m_d.parameters) {
                if (v.name == name) {
                    return &v;
                }
            }
            return nullptr;
        };
        for (const Variable& v : m_d.parameters) {
            for (const StateAssignment& a : v.samplerStates) {
                const Variable* r = a.ref.empty() ? nullptr : findParam(a.ref);
                // Sampler states other than Texture may take their value from a parameter too, and
                // for them it is enough that the parameter exists.
                if (!a.ref.empty() &&
                    (!r || (a.kind == StateAssignment::SamplerTexture && !r->isTexture()))) {
                    error("sampler '" + v.name + "' refers to no texture parameter '" + a.ref + "'", a.line);
                    return;
                }
            }
        }
        for (const Technique& t : m_d.techniques) {
            for (const Pass& p : t.passes) {
                for (const StateAssignment& a : p.states) {
                    const Variable* r = a.ref.empty() ? nullptr : findParam(a.ref);
                    if (!a.ref.empty() && (!r || !r->isNumeric())) {
                        error("pass '" + p.name + "' refers to no number parameter '" + a.ref + "'", a.line);
                        return;
                    }
                }
                const Shader* vs = p.vertexShader.empty() ? nullptr : m_d.findShader(p.vertexShader);
                const Shader* ps = p.pixelShader.empty() ? nullptr : m_d.findShader(p.pixelShader);
                if ((!p.vertexShader.empty() && (!vs || vs->stage != Shader::Vertex)) ||
                    (!p.pixelShader.empty() && (!ps || ps->stage != Shader::Pixel))) {
                    error("pass '" + p.name + "' of technique '" + t.name + "' names no such shader");
                    return;
                }
                // True when exactly one of the two names is empty.
                if (p.vertexShader.empty() != p.pixelShader.empty()) {
                    error("pass '" + p.name + "' of technique '" + t.name +
                          "' needs both a vertex and a pixel shader, or neither");
                    return;
                }
            }
        }
    }

    const std::string& m_s;
    EffectDescription& m_d;
    std::string& m_errors;
    size_t m_p = 0;
    // The line at m_p, which can be ahead of the current token's line. Both this and m_file follow
    // the #line directives.
    uint32_t m_line = 1;
    bool m_lineStart = true;
    std::string m_file = "effect";
    Token m_tok;
    bool m_ok = true;
};

} // namespace

// Gives the first shader of that name or null. The pointer goes into the shaders vector and
// becomes invalid when that vector grows.
const Shader* EffectDescription::findShader(const std::string& name) const {
    for (const Shader& s : shaders) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

// out is emptied first, but after a failure it can hold the declarations read before the error, so
// it must not be used then. errors is appended to, not cleared.
bool parse(const std::string& text, EffectDescription& out, std::string& errors) {
    out = EffectDescription();
    Parser p(text, out, errors);
    return p.run();
}

bool compileSource(const std::string& source, const std::string& fileName, const D3DXMACRO* defines,
                   ID3DXInclude* include, EffectDescription& out, std::string& errors) {
    std::string text;
    // When preprocessing fails, parse is not reached, so out keeps whatever it held before the
    // call.
    if (!preprocess(source, fileName, defines, include, text, errors)) {
        return false;
    }
    return parse(text, out, errors);
}

} // namespace d3dx::fx
