/*
 * Gathers the names the game asks for into one flat list, and reads which arguments a format text
 * consumes. The tables hold names as blank-separated words under a kind; the first request splits
 * them, marks the ones the game can do without, and appends the texts with their argument letters.
 * The finished list is kept and shared by later calls. The format reader uses the same letters as
 * the text table, so what a text consumes can be set against what the code passes.
 */
#include "tools/datacheck/CodeNames.h"

#include <sstream>

namespace Solitaire {

namespace {

// Names by kind, separated by blanks.
struct Group {
    // The label is passed on unchanged to each entry made from the group. Several groups may carry
    // the same label; they are not merged, and the split into groups only keeps the table
    // readable.
    const wchar_t* kind;
    // The compiler joins adjacent literals with nothing between them, so each piece that is
    // continued on the next line has to end in a blank. Without it the last name of one line and
    // the first of the next would become a single name that exists nowhere.
    const wchar_t* names;
};

// Everything here is listed as required. A name may stand under more than one kind, as
// TUTORIALMENU does for a menu and a strip, or GOD_0_READY for a cue and a strip, so an entry is
// identified by kind and name together. Nothing removes duplicates: a name written twice under a
// kind is listed twice. A name cannot contain a blank, which is why goals are joined to their
// window by a colon.
const Group kGroups[] = {
    {L"menu",
     L"STARTMENU HAUPTMENU PROFILMENU NEUESPROFIL INGAMEMENU PAUSEMENU AUSWERTUNGMENU STATISTIKENMENU "
     L"STATISTIKENGAMEMENU HIGHSCOREEDITMENU OPTIONENMENU USE_SETTINGS_MENU WARNINGMENU HILFEMENU CREDITSMENU "
     L"TUTORIALMENU LEVELAUSWAHLMENU FREIESSPIELMENU SHOPMENU MINIGAMEMENU ACHIVEMENTS_MENU EXTRASMENUW_SAVED"},
    // Loading screen.
    {L"window", L"LoadingScreens LS_SplashProgress L_SplashScreen"},
    // Free play.
    {L"window",
     L"FG_FreiesSpielFrame FG_KategoriePanel FG_GamePanel FG_VariantenPanel FG_Preview FG_StartButton FG_HIGHSCORES "
     L"FG_SEED"},
    {L"template",
     L"FG_KategorieVorlage FG_KategorieBannerVorlage FG_GameVorlage FG_GameVorlage2 FG_GameBannerVorlage "
     L"FG_GameBannerVorlage2 FG_VarianteVorlage FG_VarianteBannerVorlage"},
    // Profiles.
    {L"window",
     L"P_ProfileMenue P_ProfilePanel P_NEUButton P_DELButton P_Back NP_ProfilName_LABEL NP_OKButton "
     L"NP_CancelButton NP_HELP_CHECKBOX_3"},
    {L"template", L"P_ProfilNameVorlage"},
    // In game.
    {L"window",
     L"I_DRAW I_RenderWindow I_RenderWindowOverlay TMPWINDOW I_Points I_Points2 I_Time I_Multiplier I_Combo "
     L"I_Item I_GesMed I_TIPP I_PointsANI I_ComboANI I_ItemANI I_GODS I_GODS_1 I_GODS_2 I_GODS_3 I_GODS_4 "
     L"I_END_GAME I_Statistiken I_Statistiken_TZ I_Help I_Help_TZ I_GameName I_LevelName I_HG I_Shuffle "
     L"I_Undo_Step I_Redo_Step I_Undo_Start I_Redo_End I_Load I_Save I_Shop I_Info I_PROGRESS_BAR "
     L"I_PROGRESS_BAR2 I_PROGRESS_BRONZE I_PROGRESS_SILBER I_PROGRESS_GOLD I_ABSCHLUSS_NIX I_ABSCHLUSS_BRONZE "
     L"I_ABSCHLUSS_SILBER I_ABSCHLUSS_GOLD I_ABSCHLUSS_PERFEKT I_BRONZE_STERN I_SILBER_STERN I_GOLD_STERN "
     L"I_PERFEKT_STERN R_RANDCENTER R_RANDMENU"},
    // Pause.
    {L"window", L"P_BUTTONS P_NEUSTART P_HILFE P_ENDE"},
    // Evaluation.
    {L"window",
     L"A_STORY A_FREIES_SPIEL A_ST_Zeit A_ST_Points A_ST_Points_Lose A_ST_Undos A_ST_Combo A_ST_Combo_Lose "
     L"A_ST_Combo2 A_ST_Multi A_ST_Rohstoff A_ST_Rohstoff_Lose A_ST_Rohstoffbild A_FG_Zeit A_FG_Points "
     L"A_FG_Undos A_FG_Mix A_AUSWERTUNG_RESULT A_BACK A_NEXT A_RESTART A_HIGHSCORES A_Titel"},
    // Statistics and highscores.
    {L"window",
     L"ST_STATISTIKEN ST_RESET STG_StatistikenGameFrame STG_HIGHSCORE_SCROLL STG_GAMESTATISTIKEN STG_RESET "
     L"HSE_COPYSEED HSE_DELETE HSE_SPIELEN"},
    {L"template", L"STG_HighscoreVorlage"},
    // Achievements.
    {L"window", L"ACHIVE_TEXT_BOX SOLITAIRE_ACHIVEMENT SOLITAIRE_ACHIVEMENT_PIC SOLITAIRE_ACHIVEMENT_PARTIKEL"},
    // Help and credits.
    {L"window",
     L"H_Hilfemenue HILFE_PANEL H_HilfeLabel H_HELP_CREDITS H_HELP_FENSTER H_PREV H_NEXT H_C_Credits "
     L"H_C_Version H_HELP_CHECKBOX_2 H_ResetTut H_Exit ResetStory C_Version"},
    // Tutorial screen.
    {L"window",
     L"T_HELP_SCROLL T_SOLITAIREHELP_SCROLL T_TutorialBaseFrame T_HELP_TEXT T_SOLITAIREHELP_TEXT "
     L"T_HELP_CHECKBOX_1 T_STORY_BILD T_STORY_CLICK T_END_STORY_CLICK"},
    {L"animation", L"T_PFEIL_ANI I_ABSCHLUSS_STERN"},
    // Options.
    {L"window",
     L"FullscreenSlider O_Fullscreen AufloesungSlider SoundSlider MusicSlider ScaleSlider RandomSlider "
     L"O_Cursor0 O_Cursor1 O_Cursor2 O_Cursor3 O_C0 O_C1 O_C2 O_C3 O_CARDSETSET0 O_CARDSETSET1 O_CARDSETSET2 "
     L"O_OptionenFrame O_OptionsPanel O_Back O_UPDATE US_OK US_CANCEL US_LABEL"},
    // Campaign map.
    {L"window", L"LA_AuswahlFrame LA_LEVELAUSWAHL LA_LEVELAUSWAHL_SCORE LA_INFO LA_PARTIKEL_EBENE LA_CLOSE"},
    // Shop and extras.
    {L"window", L"S_WILDCARD S_WILDCARD_NEXT S_WILDCARD_PREV S_JOKER S_MONEY S_PRICE_JOKER S_PRICE_WILDCARD"},
    {L"window", L"EWS_STATUS"},
    {L"texture", L"R_LEFT R_RIGHT R_TOP R_BOTTOM RECTS"},
    // Fonts and their styles.
    {L"font",
     L"PauseFont SolKategorieFont SolGameFont SolVariantFont ActiveSolKategorieFont ActiveSolGameFont "
     L"ActiveSolVariantFont ProfilFont ActiveProfilFont default"},
    {L"style",
     L"PauseText ACTIVE_FG_NORMAL ACTIVE_FG_MARKED INACTIVE_FG_NORMAL INACTIVE_FG_MARKED ACTIVE_PROFIL_NORMAL "
     L"ACTIVE_PROFIL_MARKED INACTIVE_PROFIL_NORMAL INACTIVE_PROFIL_MARKED NP_FontStyle_OK NP_FontStyle_ERR "
     L"HighscoreStyleWon default"},
    // Cursor animations.
    {L"animation",
     L"PFEIL_LT PFEIL_CT PFEIL_RT PFEIL_LC PFEIL_CC PFEIL_RC PFEIL_LB PFEIL_CB PFEIL_RB MOUSE_CURSOR1 "
     L"MOUSE_CURSOR2 MOUSE_CURSOR3 MOUSE_CURSOR4 MOUSE_GOD0 MOUSE_GOD1 MOUSE_GOD2 MOUSE_GOD3"},
    // Particles.
    {L"particle",
     L"GOD_READY_EMITTER GOD_READY_EMITTER_ERINNERN TIPP_READY_EMITTER TIPP_READY_EMITTER_ERINNERN "
     L"SOLITAIRE_ACHIVE_PARTIKEL_BRONZE SOLITAIRE_ACHIVE_PARTIKEL_SILBER SOLITAIRE_ACHIVE_PARTIKEL_GOLD FIREWORKS"},
    // Sound.
    {L"soundbank", L"Soundbank_Music"},
    {L"cue", L"MENU INGAME AUSWAHL COUNT_POINTS KLICK KLICK2 OverButton ACHIVEMENT_UNLOCKED"},
    // Shop and special powers.
    {L"cue", L"BUY_JOKER BUY_WILDCARDS GOD_0_READY GOD_1_READY GOD_2_READY GOD_3_READY"},
    {L"sound variable",
     L"IngameMusikVolume AuswahlMusikVolume MenuMusikVolume STDMusikVolume StoryMusikVolume MusicVolume "
     L"SoundVolume IN_INGAME"},
    // Tutorial strips the game asks for by name.
    {L"strip",
     L"TUTORIALMENU INGAMEMENU_STORY INGAMEMENU_FG STATISTIKENGAMEMENU_STORY STATISTIKENGAMEMENU_FG "
     L"AUSWERTUNGMENU_STORY AUSWERTUNGMENU_STORY_VERSUCH AUSWERTUNGMENU_FG STORY GOD_0_READY GOD_1_READY GOD_2_READY GOD_3_READY EXTRACARD_FOUND "
     L"JOKER_FOUND WILDCARD_FOUND"},
    // The campaign.
    {L"category", L"KAMPAGNE"},
    // Achievements the game counts by name.
    {L"achievement",
     L"SHUFFLE_USED TIPP_USED UNDO_USED UNDOSTART_USED REDO_USED REDOEND_USED GOD0_USED GOD1_USED GOD2_USED GOD3_USED"},
    // Tooltip parameters of the windows that show a tooltip.
    {L"tooltip", L"DEF KARTEN_TOOLTIP LEVEL_TOOLTIP KAPITEL_TOOLTIP"},
    // Goals the game blends windows to, as "window:goal".
    {L"goal",
     L"FG_VariantenPanel:NORMAL FG_VariantenPanel:AUS FG_Preview:NORMAL FG_Preview:FULL I_GesMed:NIX "
     L"I_GesMed:BRONZE I_GesMed:SILBER I_GesMed:GOLD I_PointsANI:NIX I_PointsANI:BRONZE I_PointsANI:SILBER "
     L"I_PointsANI:GOLD I_PointsANI:WEG I_ComboANI:NIX I_ComboANI:BRONZE I_ComboANI:SILBER I_ComboANI:GOLD "
     L"I_ComboANI:WEG I_ItemANI:NIX I_ItemANI:BRONZE I_ItemANI:SILBER I_ItemANI:GOLD I_ItemANI:WEG I_GODS_1:AN "
     L"I_GODS_1:AUS I_GODS_2:AN I_GODS_2:AUS I_GODS_3:AN I_GODS_3:AUS I_GODS_4:AN I_GODS_4:AUS I_END_GAME:AN "
     L"I_END_GAME:AUS I_Help:CENTER I_Help:AN I_Help:AUS I_GameName:AN I_GameName:AUS I_HG:ST_ALT I_HG:ST "
     L"I_HG:FG I_ABSCHLUSS_NIX:AN I_ABSCHLUSS_NIX:WEG I_ABSCHLUSS_NIX:AUS I_ABSCHLUSS_BRONZE:AN "
     L"I_ABSCHLUSS_BRONZE:WEG I_ABSCHLUSS_BRONZE:AUS I_ABSCHLUSS_SILBER:AN I_ABSCHLUSS_SILBER:WEG "
     L"I_ABSCHLUSS_SILBER:AUS I_ABSCHLUSS_GOLD:AN I_ABSCHLUSS_GOLD:WEG I_ABSCHLUSS_GOLD:AUS "
     L"I_ABSCHLUSS_PERFEKT:AN I_ABSCHLUSS_PERFEKT:WEG I_ABSCHLUSS_PERFEKT:AUS A_AUSWERTUNG_RESULT:NEUTRAL "
     L"A_AUSWERTUNG_RESULT:BRONZE A_AUSWERTUNG_RESULT:SILBER A_AUSWERTUNG_RESULT:GOLD A_BACK:AN A_BACK:AN_C "
     L"A_BACK:AUS A_HIGHSCORES:AN A_HIGHSCORES:AUS SOLITAIRE_ACHIVEMENT:AN SOLITAIRE_ACHIVEMENT:AUS LA_LEVELAUSWAHL:AUS I_Multiplier:ST "
     L"I_Multiplier:FG I_Shuffle:ST I_Shuffle:FG I_Undo_Step:ST I_Undo_Step:FG I_Redo_Step:ST I_Redo_Step:FG "
     L"I_Undo_Start:ST I_Undo_Start:FG I_Redo_End:ST I_Redo_End:FG I_Load:ST I_Load:FG I_Save:ST I_Save:FG"},
    // The effect everything 2D is drawn with.
    {L"effect", L"Sprite"},
    // The warning box's text, set to the notice shown.
    {L"window", L"W_Text"},
    // The mini-games' shared screens (the second skip button leaves the tree
    // when the mini-games load, so it is not found afterwards).
    {L"window",
     L"MINISPIEL_SCREEN MINISPIEL_GAMESCREEN MINISPIEL_GAMESCREEN_DUNKEL MINISPIEL_Hilfemenue "
     L"MINISPIEL_H_HilfeLabel MINISPIEL_H_OKButton MINISPIEL_H_SkipButton"},
};

// Names the game looks up but goes on without (nothing is shown).
const Group kOptional[] = {
    {L"texture", L"PUBLISHER_SPLASH"},
};

// Texts with the kinds of the arguments the code formats them with.
const CodeName kTexts[] = {
    {L"text", L"VERSION", L"ii"},
    {L"text", L"PAUSE", nullptr},
    {L"text", L"PLAYERNAME", L"i"},
    {L"text", L"NEUES_PROFIL", nullptr},
    {L"text", L"INGAME_LEVELNAME_STORY", L"ss"},
    {L"text", L"INGAME_LEVELNAME_FG", L"ss"},
    {L"text", L"INGAME_POINTS_TIPP_STORY", L"ddd"},
    {L"text", L"INGAME_POINTS_TIPP_SCORING", L"ddddddd"},
    {L"text", L"I_UNDO_TIPP_KOSTEN", L"d"},
    {L"text", L"I_UNDO_START_TIPP_KOSTEN", L"d"},
    {L"text", L"I_REDO_TIPP_KOSTEN", L"d"},
    {L"text", L"I_REDO_END_TIPP_KOSTEN", L"d"},
    {L"text", L"I_MISCHEN_TIPP_KOSTEN", L"d"},
    {L"text", L"I_TIPP_TIPP_KOSTEN", L"d"},
    {L"text", L"O_SOUND_VOLUME_PERC", L"i"},
    {L"text", L"O_MUSIC_VOLUME_PERC", L"i"},
    {L"text", L"O_SCALE_PERC", L"i"},
    {L"text", L"O_RANDOM_PERC", L"i"},
    {L"text", L"O_AN", nullptr},
    {L"text", L"O_AUS", nullptr},
    {L"text", L"LA_KAPITEL_INFO", L"ssiiiiiiiii"},
    {L"text", L"LA_KAPITEL_INFO_LOCKED", L"ss"},
    {L"text", L"LA_KAPITEL_INFO_GOLD", L"ssiiiii"},
    {L"text", L"LA_LEVEL_INFO_LOCKED", L"sss"},
    {L"text", L"LA_LOCKED", nullptr},
    {L"text", L"LA_UNLOCKED", nullptr},
    {L"text", L"LA_BRONZE", nullptr},
    {L"text", L"LA_SILBER", nullptr},
    {L"text", L"LA_GOLD", nullptr},
    // The records screens: each label's own text id is its template.
    {L"text", L"A_ST_Zeit", L"s"},
    {L"text", L"A_ST_Points", L"s"},
    {L"text", L"A_ST_Points_Lose", L"s"},
    {L"text", L"A_ST_Undos", L"is"},
    {L"text", L"A_ST_Combo", L"i"},
    {L"text", L"A_ST_Combo_Lose", L"i"},
    {L"text", L"A_ST_Combo2", L"i"},
    {L"text", L"A_ST_Multi", L"d"},
    {L"text", L"A_ST_Rohstoff", L"ii"},
    {L"text", L"A_ST_Rohstoff_Lose", L"ii"},
    {L"text", L"A_FG_Zeit", L"s"},
    // The in-game clock, its label's own text id.
    {L"text", L"I_ZEIT", L"s"},
    {L"text", L"A_FG_Points", L"s"},
    {L"text", L"A_FG_Undos", L"ii"},
    {L"text", L"A_FG_Mix", L"i"},
    {L"text", L"STG_HighscoreVorlage", L"isssiiiiiii"},
    {L"text", L"STG_GAMESTATISTIKEN", L"iiisii"},
    {L"text", L"ST_STATISTIKEN", L"siiiiiiiiiii"},
    {L"text", L"ACHIVEMENTS_LOCKED", nullptr},
    {L"text", L"ACHIVEMENTS_LOCKED2", nullptr},
    {L"text", L"ACHIVEMENTS_PRE_NIX", nullptr},
    {L"text", L"ACHIVEMENTS_PRE_BRONZE", nullptr},
    {L"text", L"ACHIVEMENTS_PRE_SILBER", nullptr},
    {L"text", L"ACHIVEMENTS_PRE_GOLD", nullptr},
    {L"text", L"ACHIVEMENTS_POST_NIX", nullptr},
    {L"text", L"ACHIVEMENTS_POST_BRONZE", nullptr},
    {L"text", L"ACHIVEMENTS_POST_SILBER", nullptr},
    {L"text", L"ACHIVEMENTS_POST_GOLD", nullptr},
    {L"text", L"ACH_CUP_TIPP", L"d"},
    {L"text", L"LA_INFO", L"ss"},
    {L"text", L"LA_LEVEL_INFO_P", L"sssiiddd"},
    {L"text", L"LA_LEVEL_INFO_P_C", L"sssiidididi"},
    {L"text", L"LA_LEVEL_INFO_P_I", L"sssiidididi"},
    {L"text", L"LA_LEVEL_INFO_P_C_I", L"sssiidiidiidii"},
    // The notices about the profile file, in the warning box "W_Text".
    {L"text", L"WARNUNG_NICHT_GESPEICHERT", nullptr},
    {L"text", L"WARNUNG_PROFIL_WIEDERHERGESTELLT", nullptr},
    {L"text", L"WARNUNG_PROFIL_BESCHAEDIGT", nullptr},
};

// Works in two passes: first split all the groups into words, then make the entries that refer to
// them. It is meant to run once, from codeNames(). A second run would append to the same static
// words and could move strings that the first list still points to.
std::vector<CodeName> build() {
    // The names live as long as the program: keep the split words in static storage.
    static std::vector<std::wstring> words;
    // Remembers a word by its index, not by its address. The vector of words moves its strings
    // when it grows, and a short string usually keeps its characters inside the string object, so
    // a pointer taken during the split could go stale with the next word.
    struct Pending {
        const wchar_t* kind;
        size_t word;
        bool optional;
    };
    // Gets one record for each word, in table order, and is needed only until the entries are
    // made.
    std::vector<Pending> pending;
    // Adds the words of one group to both lists. The optional mark is given by the caller for the
    // whole group, so a single name can be made optional only by moving it to the other table.
    auto split = [&](const Group& g, bool optional) {
        std::wistringstream in(g.names);
        std::wstring w;
        // Extraction skips any run of blanks and ends with the text, so a doubled or trailing
        // blank adds no empty name. "P_BUTTONS P_NEUSTART P_HILFE P_ENDE" gives four words.
        while (in >> w) {
            words.push_back(w);
            // The word has to be pushed first, as size() - 1 is then its own index.
            pending.push_back({g.kind, words.size() - 1, optional});
        }
    };
    // Required names come first, then the optional ones, then the texts; within each table the
    // written order is kept.
    for (const Group& g : kGroups)
        split(g, false);
    for (const Group& g : kOptional)
        split(g, true);
    // From here on no word is added, so the character pointers taken below stay valid. Any new
    // source of names has to be split before this point.
    std::vector<CodeName> out;
    // The null says that no argument letters belong to the name: these are looked up, not
    // formatted.
    for (const Pending& p : pending)
        out.push_back({p.kind, words[p.word].c_str(), nullptr, p.optional});
    // The texts need no splitting, because their strings are literals that last as long as the
    // program. A text may share its name with a window, such as A_ST_Zeit, and differs from it by
    // kind. Its letters stand in the order of the arguments, and null means that none are passed.
    for (const CodeName& t : kTexts)
        out.push_back(t);
    return out;
}

} // namespace

// The list is built on the first call, and the language makes sure that this happens once even if
// several threads arrive together. Callers get a reference to the same list each time. The static
// words are finished before this list is, so at exit they are destroyed after it.
const std::vector<CodeName>& codeNames() {
    static const std::vector<CodeName> names = build();
    return names;
}

// Walks a printf-style text and writes one letter for each argument it consumes, in order: i for
// integers and characters, d for floating point, s for strings. These are not the conversion
// letters themselves: "%d" gives i and "%.1f" gives d, so "%ls: %d, %.1f" gives "sid". Returns
// false for a specification it cannot read, and kinds then holds just the letters found before it.
bool formatArgumentKinds(const std::wstring& text, std::wstring& kinds) {
    // Drops what the caller's string held before. It must not be the same string as the text,
    // which would be emptied here.
    kinds.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%')
            continue;
        // Steps onto the character after the percent sign. If the text ends there, the checks
        // below fall through to the false return.
        ++i;
        // A doubled percent prints one sign and takes no argument, so "100%%" gives no letter. The
        // loop's own step then passes the second sign.
        if (i < text.size() && text[i] == L'%')
            continue;
        // Flags, width, precision and length prefixes up to the conversion.
        while (i < text.size() && std::wstring_view(L"-+ #0123456789.*hlLIw").find(text[i]) != std::wstring::npos) {
            // A star takes its width or precision from an integer argument that comes before the
            // value, so "%*d" gives "ii" and "%.*f" gives "id".
            if (text[i] == L'*')
                kinds.push_back(L'i');
            ++i;
        }
        // The text ended inside a specification, as in "50%" or "%-5".
        if (i >= text.size())
            return false;
        // The prefixes skipped above leave no trace, so "%d", "%lld" and "%I64d" all give i; a
        // difference in argument size does not show. A blank counts as a flag, so "5% diamonds" is
        // read as "% d" and gives i: a plain percent sign in a text has to be doubled. Conversions
        // outside the three sets, such as "%p" or "%n", are refused.
        const wchar_t c = text[i];
        if (std::wstring_view(L"diuxXoc").find(c) != std::wstring::npos)
            kinds.push_back(L'i');
        else if (std::wstring_view(L"eEfgG").find(c) != std::wstring::npos)
            kinds.push_back(L'd');
        else if (c == L's' || c == L'S')
            kinds.push_back(L's');
        else
            return false;
    }
    // Also the result for a text without any percent sign, or an empty one, with kinds left empty.
    return true;
}

} // namespace Solitaire
