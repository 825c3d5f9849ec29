#!/usr/bin/env bash
# The screens behind the main menu on a real X display (Xvfb), in German and
# in English: the main menu, options, help, credits, statistics, achievements,
# the profile list and its new-profile dialog are opened with real clicks
# (xdotool) and left with Escape or their cancel button; each is saved as a
# screenshot (SHOT_DIR/de_options.png ...) and checked for the colours of
# windows whose look is known: the felt, the gold title plate, a button, the
# panel, the help page's picture and frame, the options' check box; the
# caption of each screen's button stands inside the button. Every English
# screen must show other words than the German one.
#
#   secondary_screens.sh GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE GENDATA_DIR SHOT_DIR [WIDTHxHEIGHT [LANGUAGES]]
#
# The screen is 1024 x 768 unless a size is given (the game runs full screen
# at the display's only mode); LANGUAGES is "de en" unless given ("de": German
# only). Pictures of another size than 1024 x 768 are named SIZE_de_....
set -uo pipefail

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
e2e_arguments gendata shots size=1024x768 languages="de en" -- "$@"
e2e_begin ostrel_e2e_screens

# The pictures of the smallest screen keep their old names.
prefix=""
[ "$size" = 1024x768 ] || prefix="${size}_"

# Where the data lays the windows out on a screen of this size.
names="SM_Weiter NP_ProfilName_LABEL NP_OKButton NP_CancelButton T_HELP_CHECKBOX_1_BUTTON T_Weiter HM_Optionen
       HM_Hilfe HM_Credits HM_Statistik HM_Erfolge HM_Profile P_NEUButton H_HELP_FENSTER H_HELP_RAHMEN O_Fullscreen
       HM_Titel HM_Panel O_Titel O_Back O_Panel H_Titel H_Zurueck H_Panel C_Titel C_Zurueck C_Panel
       ST_Titel ST_BACK ACH_Titel ACH_BACK P_Titel P_Back P_Panel NP_Titel NP_Panel"
# shellcheck disable=SC2086
e2e_places $names

# A pixel of the screen at an offset from a window's centre has the colour
# EXPECTED (RRGGBB) within TOLERANCE.
expect_colour() {
    local name=$1 dx=$2 dy=$3 expected=$4 tolerance=$5 what=$6
    local cx cy
    read -r cx cy <<<"$(place_of "$name")"
    "$probe" screen $((cx + dx)) $((cy + dy)) "$expected" "$tolerance" >/dev/null ||
        fail "$what: $name at +$dx,+$dy shows $("$probe" screen $((cx + dx)) $((cy + dy)) "$expected" "$tolerance"), not $expected"
}

# Opens a screen from the main menu, saves it, runs its checks, and goes back
# with Escape to the main menu's picture.
visit() {
    local lang=$1 button=$2 screen=$3 checks=$4
    step "$lang: $screen"
    click_window "$button" "$work/${lang}_main.png"
    shot="$shots/${prefix}${lang}_${screen}.png"
    "$probe" grab "$shot" || fail "the screen cannot be read"
    [ "$lang" = de ] || differs_from_german "$shots/${prefix}de_${screen}.png" "$screen"
    [ -z "$checks" ] || "$checks" "$lang"
    xdotool key Escape
    wait_for 30 "$probe" same "$work/${lang}_main.png" 12 || fail "Escape did not lead back from $screen"
}

check_help() {
    check_look "the help" H_Titel H_Zurueck H_Panel
    # The first page's picture, painted at build time, stands in its window
    # as painted (400 x 300, centred on the window).
    local picture="$gendata/GUI/Screens/help_s0_p0.png"
    [ -f "$picture" ] || fail "no help picture $picture"
    local point
    for point in "0 0" "-150 -100" "150 100" "-190 140" "120 -130"; do
        set -- $point
        expect_colour H_HELP_FENSTER "$1" "$2" "$(png_colour "$picture" $((200 + $1)) $((150 + $2)))" 28 "help picture"
    done
    # The frame around the picture is its own deep teal.
    expect_colour H_HELP_RAHMEN -290 0 0c2126 12 "help frame"
}

check_options() {
    check_look "the options" O_Titel O_Back O_Panel
    # Full screen is on: the box shows the skin's ticked look.
    local tick="$gendata/GUI/Skin/check_on.png"
    [ -f "$tick" ] || tick=$(find "$gendata" -iname 'check_on.png' | head -n 1)
    [ -n "$tick" ] && [ -f "$tick" ] || fail "no skin picture of the ticked check box"
    local size cx
    size=$("$probe" pngsize "$tick")
    cx=$(( ${size% *} / 2 ))
    expect_colour O_Fullscreen 0 0 "$(png_colour "$tick" "$cx" "$(( ${size#* } / 2 ))")" 40 "full-screen check box"
}

# The look every screen shares: the felt beside the panel, the gold title
# plate, the teal of a button with its caption inside, and, where the screen
# has one, the dark teal of its panel (in the picture $shot).
felt=1F6B3A
check_look() {
    local what=$1 title=$2 button=$3 panel=${4:-}
    local cx cy left top right bottom
    "$probe" screen 40 $((height / 2)) $felt 12 >/dev/null ||
        fail "$what: the felt at 40,$((height / 2)) shows $("$probe" screen 40 $((height / 2)) $felt 12), not $felt"
    read -r cx cy left top right bottom <<<"$(rect_of "$title")"
    expect_at $((left + 30)) $((top + 22)) D9BB70 30 "$what: the title plate $title"
    read -r cx cy left top right bottom <<<"$(rect_of "$button")"
    expect_at $((left + 20)) $((top + 13)) 337680 30 "$what: the button $button"
    check_caption "$shot" "$button"
    echo "$what: the caption of $button stands inside, $caption_rows rows high"
    if [ -n "$panel" ]; then
        read -r cx cy left top right bottom <<<"$(rect_of "$panel")"
        expect_at $((left + 34)) $((bottom - 50)) 133036 12 "$what: the panel $panel"
    fi
}
check_main() { check_look "the main menu" HM_Titel HM_Optionen HM_Panel; }
check_credits() { check_look "the credits" C_Titel C_Zurueck C_Panel; }
check_statistics() { check_look "the statistics" ST_Titel ST_BACK; }
check_achievements() { check_look "the achievements" ACH_Titel ACH_BACK; }
check_profiles() {
    local lang=$1
    check_look "the profiles" P_Titel P_Back P_Panel
    # The new-profile dialog opens from the list and is left with its
    # cancel button, back to the list.
    step "$lang: new profile"
    click_window P_NEUButton "$shots/${prefix}${lang}_profiles.png"
    shot="$shots/${prefix}${lang}_newprofile.png"
    "$probe" grab "$shot" || fail "the screen cannot be read"
    [ "$lang" = de ] || differs_from_german "$shots/${prefix}de_newprofile.png" "new-profile dialog"
    check_look "the new-profile dialog" NP_Titel NP_OKButton NP_Panel
    check_caption "$shot" NP_CancelButton
    click_window NP_CancelButton "$shots/${prefix}${lang}_newprofile.png"
    "$probe" same "$shots/${prefix}${lang}_profiles.png" 12 >/dev/null || fail "cancelling the new profile did not lead back to the list"
}

run_language() {
    local lang=$1
    start_game
    if [ ! -f "$user_dir/profile.prf" ]; then
        step "$lang: the first player"
        new_player "${lang}_"
    else
        settled_shot "$work/${lang}_start.png"
        step "$lang: the start screen leads on"
        click_window SM_Weiter "$work/${lang}_start.png"
    fi
    settled_shot "$work/${lang}_main.png"
    shot="$shots/${prefix}${lang}_main.png"
    cp "$work/${lang}_main.png" "$shot"
    check_main "$lang"
    [ "$lang" = de ] || differs_from_german "$shots/${prefix}de_main.png" "main menu"
    visit "$lang" HM_Optionen options check_options
    visit "$lang" HM_Hilfe help check_help
    visit "$lang" HM_Credits credits check_credits
    visit "$lang" HM_Statistik statistics check_statistics
    visit "$lang" HM_Erfolge achievements check_achievements
    visit "$lang" HM_Profile profiles check_profiles
    stop_game
}

run_language de

if [ "$languages" != de ]; then
    step "the language is set in the configuration"
    config="$user_dir/config.cfg"
    [ -f "$config" ] || fail "no configuration in $user_dir"
    text=$(iconv -f UTF-16 -t UTF-8 "$config") || fail "the configuration is not UTF-16"
    grep -q "<API_PARAMS" <<<"$text" || fail "the configuration has no API_PARAMS"
    {
        printf '\xff\xfe'
        sed 's/<API_PARAMS/<API_PARAMS LANGUAGE="EN"/' <<<"$text" | iconv -f UTF-8 -t UTF-16LE
    } >"$config.new" && mv "$config.new" "$config"

    run_language en

    step "the language stays chosen"
    iconv -f UTF-16 -t UTF-8 "$config" | grep -q 'LANGUAGE="EN"' || fail "the configuration lost its language"
fi

echo "PASS"
