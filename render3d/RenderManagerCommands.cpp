// The "RP_" console commands of every render manager.

#include "core/files/AppInfo.h"
#include "render3d/RenderManager.h"
#include "render3d/RenderPaths.h"
#include "render3d/passes/RenderPass.h"

#include <sstream>

namespace Ostrel {

namespace {

struct CommandEntry {
    const wchar_t* name;
    int32_t minArgs;
    const wchar_t* help;
};

// registerCommands feeds this table to the console, while handleCommand picks the action by name,
// so a new entry needs a matching branch there. The number is the least count of arguments after
// the command name: a vector needs 5, the mapping name and four components, and a spot light 11,
// name, colour, two triples, radius, theta and intensity value i.
constexpr CommandEntry kCommands[] = {
    {L"RP_POST_addActiveEffect", 1, L"RP_POST_addActiveEffect Name; fügt Posteffekt hinzu"},
    {L"RP_POST_removeActiveEffect", 1, L"RP_POST_removeActiveEffect Name; entfernt Posteffekt"},
    {L"RP_POST_setParamFloat", 2, L"RP_POST_setParamFloat Name Wert; setzt einen Posteffect Parameter Float"},
    {L"RP_POST_setParamVector", 5, L"RP_POST_setParamVector Name Wert; setzt einen Posteffect Parameter Vector"},
    {L"RP_POST_getParamFloat", 1, L"RP_POST_getParamFloat Name; gibt einen Posteffect Parameter Float"},
    {L"RP_POST_getParamVector", 1, L"RP_POST_getParamVector Name; gibt einen Posteffect Parameter Vector"},
    {L"RP_POST_getAllParamListe", 0, L"RP_POST_getAllParamListe; gibt Liste mit allen Posteffect Parametern"},
    {L"RP_setShadowQuality", 1, L"RP_setShadowQuality OFF/LOW/MED/HIGH; setzt die Schattenqualität"},
    {L"RP_setWaterQuality", 1, L"RP_setWaterQuality OFF/LOW/MED/HIGH; setzt die Wasserqualität"},
    {L"RP_skipPosteffects", 1, L"RP_skipPosteffects 0 - 10; setzt die Posteffektqualität (kleiner ist besser)"},
    {L"RP_printActiveRefCnts", 0, L"RP_printActiveRefCnts; zeigt wie oft auf einen Renderpass verwiesen wird"},
    {L"RP_HDR", 1, L"RP_HDR 0-7; HDR aktivieren"},
    {L"RP_HDR_MiddleGray", 1, L"RP_HDR_MiddleGray 0 - 1; Referenzwert für Tonemapping"},
    {L"RP_HDR_Tonemapping", 1, L"RP_HDR_Tonemapping 0 - 2; Tonemappingoperator 0 = aus"},
    {L"RP_HDR_Blueshift", 1, L"RP_HDR_Blueshift 0 / 1; Blueshift an / aus"},
    {L"RP_HDR_BloomStarScale", 2, L"RP_HDR_BloomStarScale bloom star; Bloom- und StarScale setzen"},
    {L"RP_HDR_GlareType", 1, L"RP_HDR_GlareType type; Glaretype setzen"},
    {L"RP_HDR_MinMaxLuminace", 2, L"RP_HDR_MinMaxLuminace min max; setze die maximal adaptierte Lichtstärke"},
    {L"RP_HDR_BrightPassParams", 2,
     L"RP_HDR_BrightPassParams threshold offset; setze die Parameter für den Brightpass"},
    {L"RP_HDR_SaveAll", 0, L"RP_HDR_SaveAll; speichert alle HDR TexturBuffer"},
    {L"RP_DEF", 1, L"RP_DEF 0/1; aktiviert Deferred Rendering"},
    {L"RP_DEF_SaveAll", 0, L"RP_DEF_SaveAll; speichert alle Deferred TexturBuffer"},
    {L"RP_DEF_addPointLight", 7,
     L"RP_DEF_addPointLight Name color_hex x y z radius i; fügt ein Punktlicht hinzu"},
    {L"RP_DEF_addDirectionalLight", 6,
     L"RP_DEF_addDirectionalLight Name color_hex dx dy dz i; fügt ein Richtungslicht hinzu"},
    {L"RP_DEF_addSpotLight", 11,
     L"RP_DEF_addSpotLight Name color_hex x y z dx dy dz radius theta i; fügt ein Spotlicht hinzu"},
    {L"RP_DEF_removeLight", 1, L"RP_DEF_removeLight Name; löscht ein vorhandenes Licht"},
    {L"RP_DEF_BlurLights", 1, L"RP_DEF_BlurLights 0/1; zeichnet die Lightmap weich an/aus"},
};

// Default wide-stream form: six significant digits, no trailing zeros.
std::wstring number(float v) {
    std::wostringstream s;
    // Large values switch to exponent form: 0.5 gives "0.5", but 1234567 gives "1.23457e+06".
    s << v;
    return s.str();
}

bool startsWith(const std::wstring& text, const std::wstring& prefix) {
    // compare cuts the range at the end of text, so a text shorter than the prefix is simply
    // unequal. An empty prefix matches everything, and case counts: "RP_HDR" does not start with
    // "rp_hdr".
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

const wchar_t* const kReplyDeferredMissing = L"Deferred-Renderer ist nicht vorhanden";
const wchar_t* const kReplyBadFolder = L"ungültiger Ordnername, nur ein einfacher Name ist erlaubt";

// Called from the constructor, so each manager registers a full set of commands of its own.
void RenderManager::registerCommands() {
    for (const CommandEntry& c : kCommands) {
        registerCommand(new ConsoleCommand(c.name, c.minArgs, c.help));
    }
}

// Exact names are tested before the two prefixes at the end; the order matters, because the prefix
// "rp_hdr" would otherwise also catch RP_HDR_SaveAll. The reply is written straight into the typed
// line, and a name that no branch accepts leaves it as it was.
void RenderManager::handleCommand(ConsoleCommand& command, TypedConsoleCommand& line) {
    std::wstring& reply = line.m_reply;
    if (command.isNamed(L"RP_POST_addActiveEffect")) {
        activatePostEffect(findPostEffect(line.getArg(0)));
        reply = L"gesetzt";
    } else if (command.isNamed(L"RP_POST_removeActiveEffect")) {
        deactivatePostEffect(findPostEffect(line.getArg(0)));
        reply = L"entfernt";
    } else if (command.isNamed(L"RP_POST_setParamFloat")) {
        reply = setMappedFloat(line.getArg(0), line.getArgFloat(1)) ? L"gesetzt" : L"Param wurde nicht gefunden";
    } else if (command.isNamed(L"RP_POST_setParamVector")) {
        // Argument 0 is the mapping name, so the components x, y, z and w are arguments 1 to 4.
        const D3DXVECTOR4 v(line.getArgFloat(1), line.getArgFloat(2), line.getArgFloat(3), line.getArgFloat(4));
        reply = setMappedVector(line.getArg(0), v) ? L"gesetzt" : L"Param wurde nicht gefunden";
    } else if (command.isNamed(L"RP_POST_getParamFloat")) {
        float value = 0.f;
        reply = getMappedFloat(line.getArg(0), &value) ? L"Wert: " + number(value) : L"Param wurde nicht gefunden";
    } else if (command.isNamed(L"RP_POST_getParamVector")) {
        D3DXVECTOR4 v(0, 0, 0, 0);
        if (getMappedVector(line.getArg(0), &v)) {
            reply = L"Wert: " + number(v.x) + L" " + number(v.y) + L" " + number(v.z) + L" " + number(v.w) + L" ";
        } else {
            reply = L"Param wurde nicht gefunden";
        }
    } else if (command.isNamed(L"RP_POST_getAllParamListe")) {
        std::wstring text;
        bool first = true;
        for (const PostEffectParamInfo& info : getMappedParamList()) {
            // The break goes in front of every entry but the first, so the list has no trailing
            // newline, and without mappings the reply is empty.
            if (!first) {
                text += L"\n";
            }
            first = false;
            text += info.mappingString + L" Typ: ";
            // Vector and matrix are tested before the numeric range, so neither can be reported as
            // a float. A kind outside 0 to 29 that is neither of them is listed with no type word
            // after "Typ:".
            if (info.kind == PEM_VECTOR) {
                text += L"VECTOR";
            } else if (info.kind == PEM_MATRIX) {
                text += L"MATRIX";
            } else if (info.kind >= 0 && info.kind <= 29) {
                text += L"FLOAT";
            }
        }
        reply = text;
    } else if (command.isNamed(L"RP_setShadowQuality")) {
        // The word is lowered first, so OFF and off are treated alike. The console has its own
        // word parser, separate from the one load uses for the XML attributes.
        setShadowQuality(qualityFromConsoleWord(line.getArgLowerCase(0)));
        reply = L"gesetzt";
    } else if (command.isNamed(L"RP_setWaterQuality")) {
        setWaterQuality(qualityFromConsoleWord(line.getArgLowerCase(0)));
        reply = L"gesetzt";
    } else if (command.isNamed(L"RP_skipPosteffects")) {
        setSkipPostEffects(uint32_t(line.getArgInt(0)));
        reply = L"gesetzt";
    } else if (command.isNamed(L"RP_printActiveRefCnts")) {
        std::wstring text;
        for (RenderPass* p : m_renderPasses) {
            // Walks the named passes only, so the z-buffer pass, which the manager keeps apart, is
            // not listed.
            text += p->getName() + L" " + std::to_wstring(p->getActiveCount()) + L"\n";
        }
        reply = text;
    } else if (command.isNamed(L"RP_HDR_SaveAll") || command.isNamed(L"RP_DEF_SaveAll")) {
        // Dumps go below the user data folder only, into a folder of a plain name.
        std::wstring folder;
        // The folder name is optional, and dumpFolderFor is asked only when one was typed. If it
        // refuses the name, the branch ends with the reply and nothing is saved.
        if (line.getArgCount() > 0 && !dumpFolderFor(line.getArg(0), folder)) {
            reply = kReplyBadFolder;
        } else if (command.isNamed(L"RP_HDR_SaveAll")) {
            m_hdrRenderer.saveAll(folder);
            reply = L"gespeichert!";
        } else {
            reply = kReplyDeferredMissing;
        }
    } else if (startsWith(command.getNameLowerCase(), L"rp_hdr")) {
        // The lower-case form of the name is needed because startsWith compares case exactly.
        // RP_HDR itself matches as well as its longer relatives.
        handleHDRCommand(command, line);
    } else if (startsWith(command.getNameLowerCase(), L"rp_def")) {
        reply = kReplyDeferredMissing;
    }
}

// Completes the first argument only and appends to candidates without clearing them. Commands not
// named here add nothing.
void RenderManager::completeArguments(const TypedConsoleCommand& line, std::vector<std::wstring>& candidates) {
    const std::wstring typed = line.getArg(0);
    // The text to compare with is a parameter because names are matched as typed, while the
    // quality words are matched against the lowered argument.
    auto offer = [&](const std::wstring& candidate, const std::wstring& against) {
        if (startsWith(candidate, against)) {
            candidates.push_back(candidate);
        }
    };
    if (line.isNamed(L"RP_POST_setParamFloat")) {
        for (const PostEffectParamInfo& info : getMappedParamList()) {
            // Everything that is neither vector nor matrix counts as a float here, with no check
            // of the numeric range that the parameter list applies.
            if (info.kind != PEM_VECTOR && info.kind != PEM_MATRIX) {
                offer(info.mappingString, typed);
            }
        }
    } else if (line.isNamed(L"RP_POST_setParamVector")) {
        for (const PostEffectParamInfo& info : getMappedParamList()) {
            if (info.kind == PEM_VECTOR) {
                offer(info.mappingString, typed);
            }
        }
    } else if (line.isNamed(L"RP_POST_addActiveEffect")) {
        for (PostEffect* e : m_postEffects) {
            offer(e->getName(), typed);
        }
    } else if (line.isNamed(L"RP_POST_removeActiveEffect")) {
        // Offers the active effects instead of all loaded ones, since only those can be taken out.
        for (PostEffect* e : getActivePostEffects()) {
            offer(e->getName(), typed);
        }
    } else if (line.isNamed(L"RP_setShadowQuality") || line.isNamed(L"RP_setWaterQuality")) {
        // The words are lower case, so the typed part is lowered too: "ME" becomes "me" and
        // completes to "med".
        for (const wchar_t* word : {L"off", L"low", L"med", L"high"}) {
            offer(word, line.getArgLowerCase(0));
        }
    }
}

} // namespace Ostrel
