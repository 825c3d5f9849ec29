// The effect language without a device: preprocessor, parser, error texts
// and the compiled form.

#include "platform/d3dx9/Effect.h"
#include "platform/d3dx9/EffectFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace d3dx::fx;

namespace {

// Include files from a table; counts what is open.
class TableInclude : public ID3DXInclude {
public:
    // The name is matched exactly against the table, and the include type and parent data are
    // ignored. The data handed out points straight into the string held by files, so the table
    // must not be changed while an include is open.
    HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data, UINT* bytes) override {
        auto it = files.find(name);
        if (it == files.end()) {
            return E_FAIL;
        }
        // Counted on success alone, so a failed Open needs no matching Close.
        ++open;
        *data = it->second.data();
        *bytes = UINT(it->second.size());
        return S_OK;
    }
    // Nothing is freed here because the text still belongs to files. The count just goes down,
    // which lets the tests see whether opens and closes balance.
    HRESULT Close(const void*) override {
        --open;
        return S_OK;
    }
    std::map<std::string, std::string> files;
    // Zero means the preprocessor closed whatever it opened. The tests check this after failed
    // runs too, where an early return could leave an include open.
    int open = 0;
};

// Runs the preprocessor on one text under the name test.fx, which is the name the expected
// messages and line markers contain. Failure comes back as a marker string, so one string
// comparison covers both the text and the success flag.
std::string pp(const std::string& source, const D3DXMACRO* defines = nullptr, ID3DXInclude* include = nullptr,
               std::string* errors = nullptr) {
    std::string out, err;
    const bool ok = preprocess(source, "test.fx", defines, include, out, err);
    // Written after success as well, so the caller's old text is replaced either way.
    if (errors) {
        *errors = err;
    }
    return ok ? out : "<failed>";
}

// The preprocessed text without line markers and blank lines, words separated by one blank.
std::string words(const std::string& text) {
    // For example, a line "a", an empty line and a line "  b" with a trailing tab give "a b": the
    // line end after a adds one blank, the empty line and the indentation add none, and the blank
    // left by the tab is removed at the end.
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The last line may lack a newline. It then ends with the text, and pos moves one past the
        // size, which ends the loop.
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.compare(0, 5, "#line") == 0) {
            continue;
        }
        for (char c : line) {
            if (c == ' ' || c == '\t') {
                // Runs of blanks shrink to one and leading blanks vanish. This holds inside quoted
                // strings too, so a comparison made through this helper does not show how many
                // blanks in a row a string literal contains.
                if (!out.empty() && out.back() != ' ') {
                    out += ' ';
                }
            } else {
                out += c;
            }
        }
        // A line end counts as a blank. Without it, words on neighbouring lines would run together
        // and a multi-line result could match a wrong expectation.
        if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

TEST(EffectPreprocessor, MacrosAndConditions) {
    // The entry with null members ends the list, as D3DXMACRO arrays carry no count. These macros
    // are defined for every case below, so a case that tests an undefined name has to use another
    // one, such as NONE.
    const D3DXMACRO defines[] = {{"SHADOW", "1"}, {"QUALITY", "2"}, {"EMPTY", ""}, {nullptr, nullptr}};
    struct Case {
        const char* source;
        const char* expected;
    };
    // Some cases hide more than one rule. In the #elif chain QUALITY == 2 selects b, and the later
    // #elif 1 must stay skipped although it is true. In the #ifndef case the inner #if 1 lies in a
    // skipped group, so it must not switch output on, and its #endif must not close the outer
    // condition. In the last case 1e5f is a single number, so the macro E is replaced in E.x but
    // not inside it.
    const Case cases[] = {
        {"#define A 3\nA + A", "3 + 3"},
        {"#define SQ(x) ((x) * (x))\nSQ(1 + 2)", "((1 + 2) * (1 + 2))"},
        {"#define F(a, b) a##b\nF(1, 2)", "12"},
        {"#define A A\nA", "A"},                   // no endless expansion
        {"#define A B\n#define B A\nA B", "A B"},
        {"#define A 1\n#undef A\nA", "A"},
        {"SHADOW QUALITY", "1 2"},
        {"#if SHADOW && QUALITY > 1\nyes\n#else\nno\n#endif", "yes"},
        {"#if defined(EMPTY) && !defined NONE\nyes\n#endif", "yes"},
        {"#ifdef NONE\na\n#elif QUALITY == 2\nb\n#elif 1\nc\n#else\nd\n#endif", "b"},
        {"#ifndef SHADOW\na\n#if 1\nb\n#endif\n#else\nc\n#endif", "c"},
        {"#if (0x10 >> 2) == 4 && 7 % 4 == 3 && -1 < 0 && (1 ? 5 : 6) == 5\nyes\n#endif", "yes"},
        {"#define LONG 1 \\\n + 2\nLONG", "1 + 2"},
        {"a // comment\nb /* two\nlines */ c", "a b c"},
        {"\"// not a comment\"", "\"// not a comment\""},
        {"#define E 5\n1e5f E.x", "1e5f 5.x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(words(pp(c.source, defines)), c.expected) << c.source;
    }
}

// # and ## as C has them: operands are taken as written, the rest expanded,
// and the pasted token is scanned again.
TEST(EffectPreprocessor, StringizingAndPasting) {
    struct Case {
        const char* source;
        const char* expected;
    };
    // In J(q) the first a is an ordinary use, so q expands to 1, while the a beside ## is taken as
    // written and gives q_x. In D(S(a b)) the argument is expanded before it is inserted, so D
    // receives a finished string. In the quoting case the inner quotes each gain a backslash and
    // the two backslashes become four.
    const Case cases[] = {
        {"#define S(x) #x\nS(abc)", "\"abc\""},
        {"#define S(x) #x\nS(  a   +\tb  )", "\"a + b\""},
        {"#define S(x) #x\nS(\"q\\\\n\")", "\"\\\"q\\\\\\\\n\\\"\""},
        {"#define S(x) # x\n#define V 7\nS(V)", "\"V\""}, // the operand is not expanded
        {"#define P(a, b) a ## b\nP(g_Vec4_Param, 3)", "g_Vec4_Param3"},
        {"#define P(a, b) a##b\n#define V 7\nP(V, V)", "VV"},
        {"#define P(a, b) a##b\n#define VV 9\n#define V 7\nP(V, V)", "9"}, // rescanned
        {"#define NAME(n) shadowMapDir_##n\nNAME(1) NAME(4)", "shadowMapDir_1 shadowMapDir_4"},
        {"#define J(a) a + a##_x\n#define q 1\nJ(q)", "1 + q_x"},
        {"#define O tex ## Coord\nO", "texCoord"},
        {"#define D(x) x\n#define S(x) #x\nD(S(a b))", "\"a b\""},
        {"#define H # x\nH", "# x"}, // # in an object-like macro is no operator
    };
    for (const Case& c : cases) {
        EXPECT_EQ(words(pp(c.source)), c.expected) << c.source;
    }
}

TEST(EffectPreprocessor, LineNumbersSurviveDirectivesAndIncludes) {
    TableInclude inc;
    inc.files["a.fxh"] = "alpha\n#include \"b.fxh\"\nomega\n";
    inc.files["b.fxh"] = "beta\n";
    const std::string out = pp("#define X 1\nfirst\n#include \"a.fxh\"\nlast\n", nullptr, &inc);
    EXPECT_EQ(inc.open, 0) << "every include is closed";
    EXPECT_NE(out.find("#line 1 \"a.fxh\"\nalpha\n"), std::string::npos) << out;
    // Coming back from b.fxh restores both the name and the line after the #include, not just the
    // line.
    EXPECT_NE(out.find("#line 3 \"a.fxh\"\nomega"), std::string::npos) << out;
    EXPECT_NE(out.find("#line 4 \"test.fx\"\nlast"), std::string::npos) << out;
    // "first" stays on line 2 of the main file.
    EXPECT_NE(out.find("#line 1 \"test.fx\"\n\nfirst\n"), std::string::npos) << out;
}

// The text is built as little-endian UTF-16 with its byte order mark. The character above 0x7F
// stands in a comment, so it has to be read without an error but does not appear in the expected
// output.
TEST(EffectPreprocessor, IncludedTextIn16BitUnicodeIsRead) {
    TableInclude inc;
    const std::string ascii = "float g_Umlaut; // \xE4\n";
    std::string utf16("\xFF\xFE", 2);
    // The low byte goes first and a zero high byte follows, so f becomes 66 00. This widening is
    // right only for characters below 0x100, which holds for the whole test text.
    for (char c : ascii) {
        utf16 += c;
        utf16 += '\0';
    }
    inc.files["u.fxh"] = utf16;
    EXPECT_EQ(words(pp("#include \"u.fxh\"\n", nullptr, &inc)), "float g_Umlaut;");
}

TEST(EffectPreprocessor, ErrorsNameFileAndLine) {
    TableInclude inc;
    // self.fxh would nest without end. twice.fxh names itself two times, so a preprocessor that
    // carried on after reaching the depth limit would face a number of opens that doubles with
    // each level.
    inc.files["self.fxh"] = "#include \"self.fxh\"\n";
    inc.files["twice.fxh"] = "#include \"twice.fxh\"\n#include \"twice.fxh\"\n";
    inc.files["bad.fxh"] = "ok\n#if\n#endif\n";
    struct Case {
        const char* source;
        const char* message;
    };
    // An unclosed #if is reported at the line of the #if, not at the end of the file, and an error
    // inside an include names that include. Division by zero in a condition counts as an invalid
    // expression.
    const Case cases[] = {
        {"a\n#if 1\n", "test.fx(2): error: #if without #endif"},
        {"#endif\n", "test.fx(1): error: #endif without #if"},
        {"#else\n", "#else without #if"},
        {"#if 1\n#else\n#else\n#endif\n", "test.fx(3): error: #else without #if"},
        {"\n#include \"missing.fxh\"\n", "test.fx(2): error: cannot open include file 'missing.fxh'"},
        {"#include \"self.fxh\"\n", "nested too deeply"},
        {"#include \"twice.fxh\"\n", "nested too deeply"},
        {"#include \"bad.fxh\"\n", "bad.fxh(2): error: invalid expression"},
        {"#if 1 / 0\n#endif\n", "invalid expression"},
        {"#error stop here\n", "test.fx(1): error: #error stop here"},
        {"#frobnicate\n", "unknown directive #frobnicate"},
        {"#define\n", "#define without a macro name"},
    };
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_EQ(pp(c.source, nullptr, &inc, &errors), "<failed>") << c.source;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.source << " gave: " << errors;
        // Includes that were open when the error occurred must be closed on the way out. The same
        // table serves all cases, so a leak would also show in the cases that follow.
        EXPECT_EQ(inc.open, 0);
    }
    // Macros passed in by the caller are checked like those in the source; a name must not begin
    // with a digit.
    const D3DXMACRO bad[] = {{"1X", "0"}, {nullptr, nullptr}};
    std::string errors;
    EXPECT_EQ(pp("x", bad, nullptr, &errors), "<failed>");
    EXPECT_NE(errors.find("invalid macro name '1X'"), std::string::npos);
}

// Each macro consists of two uses of the one before it, so M40 would expand to 2^40 copies of M0,
// about 1.1 million million words, from only forty short lines. The size has to be checked during
// expansion, since memory would run out long before the end.
TEST(EffectPreprocessor, RunawayExpansionIsRefused) {
    std::string source;
    for (int i = 0; i < 40; ++i) {
        source +=
            "#define M" + std::to_string(i + 1) + " M" + std::to_string(i) + " M" + std::to_string(i) + "\n";
    }
    source += "M40\n";
    std::string errors;
    EXPECT_EQ(pp(source, nullptr, nullptr, &errors), "<failed>");
    EXPECT_NE(errors.find("too large"), std::string::npos) << errors;
}

const char* kEffect = R"(
#include "cam.fxh"
float4 g_Color : DIFFUSE < string UIName = "Farbe"; float UIMin = -1.5; > = {1, 0.5, 0, 1};
float g_Weights[3] = {0.25, 0.5, 0.25};
int g_Count = 3;
bool g_On = true;
float4x3 g_Bones[2];
string g_Note = "hallo";
shared float g_Time;
texture g_Tex;
sampler2D s_Tex = sampler_state { Texture = <g_Tex>; MinFilter = Point; AddressU = Clamp; BorderColor = 0xFF00FF00; MipMapLodBias = -0.5; };
float g_Ref = 128;
glsl { float helper(float x) { return x * 2.0; } }
vertexshader VS { void main() { gl_Position = vec4(0.0); } }
pixelshader PS { void main() { COLOR0 = vec4(helper(0.5)); } }
technique T1 < int TEX_COUNT = 8; string Mode = "2D"; > {
    pass P0 < float fScaleX = 0.5; > {
        AlphaBlendEnable = TRUE; SrcBlend = SrcAlpha; DestBlend = D3DBLEND_INVSRCALPHA; CullMode = ccw;
        ZFunc = LessEqual; AlphaRef = <g_Ref>; DepthBias = -0.25; ColorWriteEnable = 0xF;
        VertexShader = VS; PixelShader = PS;
    }
    pass { FillMode = Wireframe; }
}
technique T2 { pass Only { StencilPass = Replace; StencilFunc = Always; } }
)";

// Compiles a source that is expected to be valid. EXPECT is used because a fatal assertion cannot
// return from a function with a result, so after a failure the caller gets whatever was filled in
// and should check the sizes before indexing.
EffectDescription parseEffect(const std::string& source, std::string* errors = nullptr) {
    TableInclude inc;
    inc.files["cam.fxh"] = "float4x4 g_View : VIEW;\n";
    EffectDescription d;
    std::string err;
    EXPECT_TRUE(compileSource(source, "test.fx", nullptr, &inc, d, err)) << err;
    if (errors) {
        *errors = err;
    }
    return d;
}

TEST(EffectParser, DeclarationsTechniquesAndPasses) {
    const EffectDescription d = parseEffect(kEffect);
    // Ten parameters are declared in the effect itself and g_View comes first through the include.
    // The indices used further down depend on this order.
    ASSERT_EQ(d.parameters.size(), 11u);
    struct Expect {
        const char* name;
        D3DXPARAMETER_CLASS cls;
        D3DXPARAMETER_TYPE type;
        uint32_t rows, columns, elements;
    };
    const Expect expect[] = {
        {"g_View", D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT, 4, 4, 0},
        {"g_Color", D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 0},
        {"g_Weights", D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1, 3},
        {"g_Count", D3DXPC_SCALAR, D3DXPT_INT, 1, 1, 0},
        {"g_On", D3DXPC_SCALAR, D3DXPT_BOOL, 1, 1, 0},
        {"g_Bones", D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT, 4, 3, 2},
        {"g_Note", D3DXPC_OBJECT, D3DXPT_STRING, 1, 1, 0},
        {"g_Time", D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1, 0},
        {"g_Tex", D3DXPC_OBJECT, D3DXPT_TEXTURE, 1, 1, 0},
        {"s_Tex", D3DXPC_OBJECT, D3DXPT_SAMPLER2D, 1, 1, 0},
        {"g_Ref", D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1, 0},
    };
    for (size_t i = 0; i < std::size(expect); ++i) {
        const Variable& v = d.parameters[i];
        EXPECT_EQ(v.name, expect[i].name);
        EXPECT_EQ(v.cls, expect[i].cls) << v.name;
        EXPECT_EQ(v.type, expect[i].type) << v.name;
        EXPECT_EQ(v.rows, expect[i].rows) << v.name;
        EXPECT_EQ(v.columns, expect[i].columns) << v.name;
        EXPECT_EQ(v.elements, expect[i].elements) << v.name;
        // Numeric values take one 32-bit word per component: g_Bones has 4 * 3 * 2 = 24. A
        // parameter with elements 0 is no array but still has one value, so count() has to give 1
        // there. g_Time shows that words exist without an initialiser too.
        if (v.isNumeric()) {
            EXPECT_EQ(v.data.size(), size_t(v.rows * v.columns * v.count())) << v.name;
        }
    }
    const Variable& color = d.parameters[1];
    EXPECT_EQ(color.semantic, "DIFFUSE");
    ASSERT_EQ(color.annotations.size(), 2u);
    EXPECT_EQ(color.annotations[0].text, "Farbe");
    float f = 0;
    // The words hold raw bits, so a float is copied out bytewise instead of being converted from
    // an integer.
    std::memcpy(&f, &color.annotations[1].data[0], 4);
    EXPECT_EQ(f, -1.5f);
    std::memcpy(&f, &color.data[1], 4);
    EXPECT_EQ(f, 0.5f);
    // Int and bool values are stored as integers, not as float bits; the float 3 would be
    // 0x40400000 here.
    EXPECT_EQ(d.parameters[3].data[0], 3u);
    EXPECT_EQ(d.parameters[4].data[0], 1u);
    EXPECT_EQ(d.parameters[6].text, "hallo");
    EXPECT_TRUE(d.parameters[7].shared);
    const Variable& sampler = d.parameters[9];
    // The sampler's states keep the order in which they are written, so index 3 is BorderColor and
    // index 4 is MipMapLodBias, whose value is stored as float bits.
    ASSERT_EQ(sampler.samplerStates.size(), 5u);
    EXPECT_EQ(sampler.samplerStates[0].kind, StateAssignment::SamplerTexture);
    EXPECT_EQ(sampler.samplerStates[0].ref, "g_Tex");
    EXPECT_EQ(sampler.samplerStates[1].state, uint32_t(D3DSAMP_MINFILTER));
    EXPECT_EQ(sampler.samplerStates[1].value, uint32_t(D3DTEXF_POINT));
    EXPECT_EQ(sampler.samplerStates[3].value, 0xFF00FF00u);
    std::memcpy(&f, &sampler.samplerStates[4].value, 4);
    EXPECT_EQ(f, -0.5f);

    ASSERT_EQ(d.techniques.size(), 2u);
    const Technique& t1 = d.techniques[0];
    EXPECT_EQ(t1.name, "T1");
    ASSERT_EQ(t1.annotations.size(), 2u);
    EXPECT_EQ(t1.annotations[0].name, "TEX_COUNT");
    EXPECT_EQ(t1.annotations[0].data[0], 8u);
    ASSERT_EQ(t1.passes.size(), 2u);
    const Pass& p0 = t1.passes[0];
    EXPECT_EQ(p0.vertexShader, "VS");
    EXPECT_EQ(p0.pixelShader, "PS");
    EXPECT_EQ(t1.passes[1].name, "P1"); // unnamed passes are numbered
    EXPECT_TRUE(t1.passes[1].vertexShader.empty());
    // VertexShader and PixelShader are kept apart and do not count as states. AlphaRef has the
    // value 0 because its number comes from g_Ref, named in ref. DepthBias is stored as float
    // bits: -0.25 is 0xBE800000. The source mixes short names, a full D3DBLEND_ name and lower
    // case on purpose, and all must be understood.
    const std::pair<uint32_t, uint32_t> states[] = {{D3DRS_ALPHABLENDENABLE, 1},
                                                    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                                                    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
                                                    {D3DRS_CULLMODE, D3DCULL_CCW},
                                                    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
                                                    {D3DRS_ALPHAREF, 0},
                                                    {D3DRS_DEPTHBIAS, 0xBE800000u},
                                                    {D3DRS_COLORWRITEENABLE, 0xF}};
    ASSERT_EQ(p0.states.size(), std::size(states));
    for (size_t i = 0; i < std::size(states); ++i) {
        EXPECT_EQ(p0.states[i].state, states[i].first) << i;
        EXPECT_EQ(p0.states[i].value, states[i].second) << i;
    }
    EXPECT_EQ(p0.states[5].ref, "g_Ref");
    EXPECT_NE(d.commonCode.find("helper"), std::string::npos);
    ASSERT_EQ(d.shaders.size(), 2u);
    EXPECT_EQ(d.shaders[0].line, 14u) << "shader code knows its line in the source";
}

TEST(EffectParser, ErrorsNameTheLineAndTheProblem) {
    struct Case {
        const char* source;
        const char* message;
    };
    // A reference to a missing parameter and one to a parameter of the wrong type share a message,
    // so both are tried. Naming a vertex shader alone is an error, while a pass with neither
    // shader is allowed, as the second pass of T1 above shows.
    const Case cases[] = {
        {"float a;\nfloat4 b = {1, 2, 3, 4, 5};", "effect.fx(2): error: too many values for 'b'"},
        {"float a;\nfloat a;", "(2): error: 'a' is declared twice"},
        {"\nquaternion q;", "(2): error: unknown type 'quaternion'"},
        {"technique T { pass { Frobnicate = 1; } }", "unknown render state 'Frobnicate'"},
        {"technique T { pass { CullMode = Sideways; } }", "'Sideways' is no value of this state"},
        {"technique T { pass { AlphaRef = 0.5; } }", "this state takes a whole number"},
        {"technique T { pass { AlphaRef = <g_Missing>; } }", "refers to no number parameter 'g_Missing'"},
        {"texture t; technique T { pass { AlphaRef = <t>; } }", "refers to no number parameter 't'"},
        {"float f; sampler2D s = sampler_state { Texture = <f>; };", "refers to no texture parameter 'f'"},
        {"sampler2D s = sampler_state { Colour = Red; };", "unknown sampler state 'Colour'"},
        {"vertexshader V { void main() {} }\ntechnique T { pass { VertexShader = V; } }",
         "needs both a vertex and a pixel shader"},
        {"technique T { pass { VertexShader = Nope; PixelShader = Nope; } }", "names no such shader"},
        {"vertexshader V { void main() {\n", "'{' without its '}'"},
        {"string s = \"open\n;", "unterminated string"},
        {"float a[0];", "array size out of range"},
        {"technique T { pass { ZEnable = true } }", "expected ';'"},
        {"float4 v = float4(1, 2", "expected ',' or ')'"},
        {"technique T {", "expected 'pass' at the end of the file"},
    };
    for (const Case& c : cases) {
        EffectDescription d;
        std::string errors;
        EXPECT_FALSE(compileSource(c.source, "effect.fx", nullptr, nullptr, d, errors)) << c.source;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.source << "\ngave: " << errors;
    }
}

TEST(EffectParser, ScalarInitialiserFillsAVector) {
    // One number fills all three components of v. The constructor form int2(-1, 7) instead gives
    // each component its own value, and -1 is read back through a signed cast because the words
    // are unsigned.
    EffectDescription d = parseEffect("float3 v = 2; int2 i = int2(-1, 7);");
    ASSERT_EQ(d.parameters.size(), 2u);
    for (uint32_t w : d.parameters[0].data) {
        float f = 0;
        std::memcpy(&f, &w, 4);
        EXPECT_EQ(f, 2.f);
    }
    EXPECT_EQ(int32_t(d.parameters[1].data[0]), -1);
    EXPECT_EQ(d.parameters[1].data[1], 7u);
}

TEST(EffectCompiledForm, RoundTripsAndRefusesDamage) {
    const EffectDescription d = parseEffect(kEffect);
    const std::vector<uint8_t> bytes = serialize(d);
    ASSERT_TRUE(isCompiledForm(bytes.data(), bytes.size()));
    EffectDescription back;
    ASSERT_TRUE(deserialize(bytes.data(), bytes.size(), back));
    // Writing the copy out again and comparing bytes covers whatever the form stores, without
    // naming each field.
    EXPECT_EQ(serialize(back), bytes);
    EXPECT_EQ(back.techniques[0].passes[0].states[5].ref, "g_Ref");
    EXPECT_EQ(back.parameters[1].annotations[0].text, "Farbe");

    // Every cut is refused; flipped bytes never crash.
    for (size_t n = 0; n < bytes.size(); ++n) {
        EffectDescription cut;
        EXPECT_FALSE(deserialize(bytes.data(), n, cut)) << n;
    }
    std::vector<uint8_t> longer = bytes;
    // One extra byte must be refused too, so the reader has to end exactly at the end of the data.
    longer.push_back(0);
    EXPECT_FALSE(deserialize(longer.data(), longer.size(), back));
    // The first four bytes are left alone. A step of 7 reaches all positions within a group of
    // four: 4, 11, 18 and 25 leave 0, 3, 2 and 1 when divided by 4.
    for (size_t i = 4; i < bytes.size(); i += 7) {
        std::vector<uint8_t> bad = bytes;
        bad[i] ^= 0xA5;
        EffectDescription any;
        // The result is ignored because a changed byte, such as one inside a name, can still give
        // a valid description. Returning at all is what is tested.
        deserialize(bad.data(), bad.size(), any);
    }
}

TEST(EffectCompiledForm, TheCompilerGivesTheFormAndTextOnFailure) {
    const std::string source = "float4 c = {1, 1, 1, 1};\ntechnique T { pass { ZEnable = false; } }\n";
    ID3DXEffectCompiler* compiler = nullptr;
    ID3DXBuffer* errors = nullptr;
    const D3DXMACRO none[] = {{nullptr, nullptr}};
    ASSERT_EQ(D3DXCreateEffectCompiler(source.c_str(), UINT(source.size()), none, nullptr, 0x1000, &compiler,
                                       &errors),
              D3D_OK);
    // Success must leave the error buffer null, so there is nothing to release here.
    EXPECT_EQ(errors, nullptr);
    D3DXEFFECT_DESC desc;
    ASSERT_EQ(compiler->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Parameters, 1u);
    EXPECT_EQ(desc.Techniques, 1u);
    ID3DXBuffer* compiled = nullptr;
    ASSERT_EQ(compiler->CompileEffect(0x1000, &compiled, &errors), D3D_OK);
    EXPECT_TRUE(isCompiledForm(compiled->GetBufferPointer(), compiled->GetBufferSize()));
    EffectDescription d;
    EXPECT_TRUE(deserialize(compiled->GetBufferPointer(), compiled->GetBufferSize(), d));
    compiled->Release();
    // A count of 0 shows that compiling left no extra reference on the compiler.
    EXPECT_EQ(compiler->Release(), 0u);

    const std::string broken = "float4 c = {1, 1, 1, 1}\n";
    // The variable compiler still holds the pointer released above, so the null check below proves
    // that a failing call writes its output as well.
    EXPECT_LT(D3DXCreateEffectCompiler(broken.c_str(), UINT(broken.size()), nullptr, nullptr, 0, &compiler,
                                       &errors),
              0);
    EXPECT_EQ(compiler, nullptr);
    ASSERT_NE(errors, nullptr);
    EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer()))
                  .find("error: expected ';' at the end of the file"),
              std::string::npos);
    errors->Release();
}

} // namespace

// Structures: a type with number members, parameters and arrays of it, their
// initial values by member type, and the compiled form.
TEST(EffectParser, StructuresAndArraysOfThem) {
    // The initialiser of g_Sun is a flat list dealt out to the members in order: three numbers to
    // direction, four to colour, one to shadows and two to splits, ten in all.
    const char* source = R"(
struct DirLight { float3 direction; float4 colour : COLOR; int shadows; float splits[2]; };
DirLight g_Sun = {0, -1, 0,  1, 0.5, 0.25, 1,  3,  10, 20};
DirLight g_Lights[2];
sampler2D s_Stage2 : register(s2);
)";
    std::string errors;
    const EffectDescription d = parseEffect(source, &errors);
    ASSERT_EQ(d.parameters.size(), 3u) << errors;
    ASSERT_EQ(d.structs.size(), 1u);
    const Variable& sun = d.parameters[0];
    EXPECT_EQ(sun.cls, D3DXPC_STRUCT);
    EXPECT_EQ(sun.typeName, "DirLight");
    ASSERT_EQ(sun.members.size(), 4u);
    EXPECT_EQ(sun.members[1].semantic, "COLOR");
    EXPECT_EQ(sun.componentsPerElement(), 3u + 4u + 1u + 2u);
    // Offsets count words, not bytes: direction takes 3 and colour 4, so shadows starts at word 7.
    EXPECT_EQ(sun.memberOffset(2), 7u);
    ASSERT_EQ(sun.data.size(), 10u);
    float f = 0;
    // Word 5 is the third component of colour, 3 + 2.
    std::memcpy(&f, &sun.data[5], 4);
    EXPECT_EQ(f, 0.25f);
    EXPECT_EQ(int32_t(sun.data[7]), 3) << "an int member's word is an integer";
    std::memcpy(&f, &sun.data[9], 4);
    EXPECT_EQ(f, 20.f);
    EXPECT_EQ(d.parameters[1].elements, 2u);
    EXPECT_EQ(d.parameters[1].data.size(), 20u);
    EXPECT_EQ(d.parameters[2].stage, 2);

    const std::vector<uint8_t> bytes = serialize(d);
    EffectDescription back;
    ASSERT_TRUE(deserialize(bytes.data(), bytes.size(), back));
    EXPECT_EQ(serialize(back), bytes);
    EXPECT_EQ(back.parameters[1].members[3].elements, 2u);
    EXPECT_EQ(back.parameters[2].stage, 2);
    // Structures bring member lists into the form, so the cut test is repeated for an effect that
    // has them.
    for (size_t n = 0; n < bytes.size(); ++n) {
        EffectDescription cut;
        EXPECT_FALSE(deserialize(bytes.data(), n, cut)) << n;
    }

    struct Case {
        const char* source;
        const char* message;
    };
    // Members have to be numbers. The same duplicate message covers two equal members in one
    // structure and two structures of the same name.
    const Case cases[] = {
        {"struct S { texture t; };", "must be a number"},
        {"struct S { float a; float a; };", "declared twice"},
        {"struct S { };", "no members"},
        {"struct S { float a; }; struct S { float b; };", "declared twice"},
        {"struct S { float a; }; S s = {1, 2};", "too many values"},
        {"Unbekannt u;", "unknown type"},
    };
    for (const Case& c : cases) {
        std::string err;
        EffectDescription bad;
        EXPECT_FALSE(compileSource(c.source, "test.fx", nullptr, nullptr, bad, err)) << c.source;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.source << "\n" << err;
    }
}
