#!/usr/bin/env bash
# A new player's first visit to the campaign map on a real X display (Xvfb),
# in German and in English: the player is made, the map is opened from the
# main menu, the opening story scene plays (its picture and its first text
# panel are shot) and is skipped with its button, the first level it deals
# is left through the pause menu, and the map shows. The
# screenshots (SHOT_DIR/de_story.png, de_map.png ...) are checked for what
# the data puts there: the story's text on its paper panel clear of the skip
# button, the painted map, every level marker at its place on the trail, the
# first one open and pulsing, the others locked or hidden, the gold title
# plate, the info band with its button and, on a screen larger than the
# map, the frame around it. The German player then has the first chapter
# done as the story tells it: the map shows the first chapter's building
# (SHOT_DIR/de_map_chapter1.png) and not yet the last one's.
# Every English screen must show other words than the German one.
#
#   campaign_map.sh GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE GENDATA_DIR SHOT_DIR [WIDTHxHEIGHT]
set -uo pipefail

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
e2e_arguments gendata shots size=1024x768 -- "$@"
e2e_begin ostrel_e2e_campaign

levels="LA_KAP_0_LEVEL_0 LA_KAP_0_LEVEL_1 LA_KAP_0_LEVEL_2 LA_KAP_0_LEVEL_3
        LA_KAP_1_LEVEL_0 LA_KAP_1_LEVEL_1 LA_KAP_1_LEVEL_2 LA_KAP_1_LEVEL_3"
names="SM_Weiter NP_ProfilName_LABEL NP_OKButton T_HELP_CHECKBOX_1_BUTTON T_Weiter HM_Kampagne LA_KartenRahmen LA_LEVELAUSWAHL_SCORE
       T_END_STORY_CLICK T_STORY_BILD P_ENDE LA_KARTE LA_Titel LA_InfoBand LA_CLOSE LA_INFO
       BUILDING_0_MUEHLE BUILDING_1_BURG $levels"
# shellcheck disable=SC2086
e2e_places $names

story() {
    local lang=$1
    step "$lang: the campaign opens with the opening story scene"
    # shellcheck disable=SC2046
    xdotool mousemove $(place_of HM_Kampagne) click 1
    park
    wait_for 60 "$probe" differs "$work/${lang}_main.png" 8 || fail "the campaign button changed nothing"
    # The picture fades in, the paper panel rises and its first text shows;
    # the clouds drift, so the screen never stands still while it plays.
    sleep 3
    wait_for 20 story_text_shown "$lang" || fail "the story's panel shows no text"
    [ "$lang" = de ] || differs_from_german "$shots/de_story.png" "story scene"
    check_story "$lang"
    step "$lang: the scene is skipped and the first level is dealt"
    click_window T_END_STORY_CLICK "$shots/${lang}_story.png"
    sleep 3
    wait_for 30 "$probe" drawn 3 || fail "no settled table"
    "$probe" grab "$shots/${lang}_level.png" || fail "the screen cannot be read"
    step "$lang: the level is left through the pause menu for the map"
    leave_level_for_map "$shots/${lang}_level.png" "$shots/${lang}_pause.png" "$shots/${lang}_map.png"
    [ "$lang" = de ] || differs_from_german "$shots/de_map.png" "campaign map"
    check_map "$lang"
}

# Grabs the scene until its paper panel holds text.
story_text_shown() {
    local cx cy left top right bottom count
    "$probe" grab "$shots/$1_story.png" || return 1
    read -r cx cy left top right bottom <<<"$(rect_of T_STORY_BILD)"
    "$probe" dark "$shots/$1_story.png" $((left + (right - left) * 20 / 100)) $((top + (bottom - top) * 66 / 100)) \
        $((left + (right - left) * 80 / 100)) $((top + (bottom - top) * 87 / 100)) 100 150
}

# The scene's picture fills the screen; the paper panel shows its first text
# and stays clear of the frame's skip button, which shows its caption.
check_story() {
    local cx cy left top right bottom
    read -r cx cy left top right bottom <<<"$(rect_of T_STORY_BILD)"
    # The paper of the panel, 0.72 of the width wide, its foot at 0.895 of the height.
    local panel_left=$((left + (right - left) * 14 / 100)) panel_right=$((left + (right - left) * 86 / 100))
    local panel_bottom=$((top + (bottom - top) * 895 / 1000))
    "$probe" png "$shots/$1_story.png" $((panel_left + 30)) $((panel_bottom - 30)) F4E6C0 40 >/dev/null ||
        fail "the story's paper panel shows $("$probe" png "$shots/$1_story.png" $((panel_left + 30)) $((panel_bottom - 30)) F4E6C0 40)"
    read -r cx cy left top right bottom <<<"$(rect_of T_END_STORY_CLICK)"
    [ "$top" -gt "$panel_bottom" ] || [ "$left" -gt "$panel_right" ] ||
        fail "the skip button ($left,$top) lies over the story's panel (to $panel_right,$panel_bottom)"
    "$probe" png "$shots/$1_story.png" $((left + 20)) $((top + 13)) 337680 30 >/dev/null ||
        fail "the skip button shows $("$probe" png "$shots/$1_story.png" $((left + 20)) $((top + 13)) 337680 30)"
    # Its caption: white letters on the teal.
    local caption
    caption=$("$probe" busy "$shots/$1_story.png" $((left + 30)) $((top + 10)) $((right - 30)) $((bottom - 10)) 12 |
        grep -o '^[0-9]*')
    [ "${caption:-0}" -ge 12 ] || fail "the skip button shows no caption (${caption:-no} colours)"
}

# The painted map where the data lays it out, the markers of the first
# chapter at their places on the trail: the first one open and pulsing, the
# others locked and still; the second chapter's markers hidden until it
# opens; the title plate and the info band with its button.
check_map() {
    local cx cy left top right bottom name
    read -r cx cy left top right bottom <<<"$(rect_of LA_Titel)"
    expect_at $((left + 30)) $((top + 22)) D9BB70 30 "the map's title plate"
    read -r cx cy left top right bottom <<<"$(rect_of LA_CLOSE)"
    expect_at $((left + 20)) $((top + 13)) 337680 30 "the map's close button"
    # Where the screen is larger than the map, a gold-rimmed frame holds it.
    read -r cx cy left top right bottom <<<"$(rect_of LA_KartenRahmen)"
    if [ "$width" -ge $((right - left)) ] && [ "$width" -gt 1048 ] && [ "$height" -gt 792 ]; then
        expect_at $((left + 2)) "$cy" D9B45A 40 "the map frame's rim"
        expect_at $((left + 6)) "$cy" 15353C 24 "the map frame"
    fi
    local map map_left map_top
    map=$(art GUI/Screens/map)
    read -r cx cy map_left map_top right bottom <<<"$(rect_of LA_KARTE)"
    local locked ring
    locked=$(art GUI/Screens/level_locked)
    ring=$(png_colour "$locked" 10 30)
    for name in $levels; do
        [ "$name" = LA_KAP_0_LEVEL_0 ] && continue
        read -r cx cy left top right bottom <<<"$(rect_of "$name")"
        case $name in
        LA_KAP_0_*) expect_at $((left + 10)) "$cy" "$ring" 30 "the locked marker $name" ;;
        *) expect_at $((left + 10)) "$cy" "$(png_colour "$map" $((left + 10 - map_left)) $((cy - map_top)))" 30 \
            "the map under the hidden marker $name" ;;
        esac
    done
    # The first level is open: its marker pulses, so two looks differ there
    # while the locked markers keep still.
    local open
    open=$(art GUI/Screens/level_unlocked)
    "$probe" png "$open" 10 30 "$ring" 12 >/dev/null && fail "the open and the locked marker look alike"
    read -r cx cy left top right bottom <<<"$(rect_of LA_KAP_0_LEVEL_0)"
    local first="$work/$1_pulse.png" changed=""
    "$probe" grab "$first" || fail "the screen cannot be read"
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        sleep 0.15
        if "$probe" changed "$first" "$left" "$top" "$right" "$bottom" >/dev/null; then
            changed=1
            break
        fi
    done
    [ -n "$changed" ] || fail "the first level's marker does not pulse"
    read -r cx cy left top right bottom <<<"$(rect_of LA_KAP_0_LEVEL_3)"
    "$probe" changed "$first" "$left" "$top" "$right" "$bottom" >/dev/null &&
        fail "the fourth level's marker moves though it is locked"
    # The chapter's medal in the info band, a star in a ring, answers the
    # pointer with the chapter's progress beside it.
    read -r cx cy left top right bottom <<<"$(rect_of LA_LEVELAUSWAHL_SCORE)"
    "$probe" grab "$work/$1_band.png" || fail "the screen cannot be read"
    xdotool mousemove "$cx" "$cy"
    sleep 0.2
    xdotool mousemove $((cx + 1)) $((cy + 1))
    wait_for 20 "$probe" changed "$work/$1_band.png" $((right + 4)) $((cy - 10)) $((right + 200)) "$bottom" ||
        fail "the chapter's medal on the map shows nothing when the pointer rests on it"
    "$probe" grab "$shots/$1_medal.png" || fail "the screen cannot be read"
    xdotool mousemove 2 2
    return 0
}

run_language() {
    local lang=$1
    start_game
    new_player "${lang}_"
    story "$lang"
    stop_game
}

run_language de

# The first chapter done as the story tells it: its closing scene played,
# which raises the chapter's building on the map, and the mini-game after it.
step "de: the map after the first chapter shows its building"
profile="$user_dir/profile.prf"
[ -f "$profile" ] || fail "no profile file in $user_dir"
text=$(iconv -f UTF-16 -t UTF-8 "$profile") || fail "the profile file is not UTF-16"
done_unlocks='"|BUILDING_0_MUEHLE|" "|KAPITEL_0_FINISHED|" "|STORY_KAPITEL_0_ENDE|" "|MINIGAME_0_FINISHED|"'
{
    printf '\xff\xfe'
    sed -e "s#<UNLOCKS/>#<UNLOCKS>$done_unlocks</UNLOCKS>#" -e "s#<UNLOCKS>#<UNLOCKS>$done_unlocks #" \
        -e 's#KAPITEL="0" RESULT="[0-9]"#KAPITEL="0" RESULT="2"#' \
        -e 's#KAPITEL="1" RESULT="[0-9]"#KAPITEL="1" RESULT="1"#' <<<"$text" | iconv -f UTF-8 -t UTF-16LE
} >"$profile.new" && mv "$profile.new" "$profile"
grep -q BUILDING_0_MUEHLE <(iconv -f UTF-16 -t UTF-8 "$profile") || fail "the profile file could not be edited"
start_game
settled_shot "$work/de_start2.png"
click_window SM_Weiter "$work/de_start2.png"
settled_shot "$work/de_main2.png"
# shellcheck disable=SC2046
xdotool mousemove $(place_of HM_Kampagne) click 1
park
wait_for 60 "$probe" differs "$work/de_main2.png" 8 || fail "the campaign button changed nothing"
wait_for 60 "$probe" drawn 3 || fail "no settled map"
"$probe" grab "$shots/de_map_chapter1.png" || fail "the screen cannot be read"
read -r cx cy left top right bottom <<<"$(rect_of BUILDING_0_MUEHLE)"
mill=$(png_colour "$shots/de_map_chapter1.png" "$cx" "$cy")
"$probe" png "$shots/de_map.png" "$cx" "$cy" "$mill" 24 >/dev/null &&
    fail "the mill at $cx,$cy looks as the map did before the first chapter ($mill)"
read -r cx cy left top right bottom <<<"$(rect_of BUILDING_1_BURG)"
castle=$(png_colour "$shots/de_map_chapter1.png" "$cx" "$cy")
"$probe" png "$shots/de_map.png" "$cx" "$cy" "$castle" 24 >/dev/null ||
    fail "the castle of the last chapter shows at $cx,$cy before its time"
stop_game

step "a new player in English"
config="$user_dir/config.cfg"
[ -f "$config" ] || fail "no configuration in $user_dir"
text=$(iconv -f UTF-16 -t UTF-8 "$config") || fail "the configuration is not UTF-16"
{
    printf '\xff\xfe'
    sed 's/<API_PARAMS/<API_PARAMS LANGUAGE="EN"/' <<<"$text" | iconv -f UTF-8 -t UTF-16LE
} >"$config.new" && mv "$config.new" "$config"
rm -f "$user_dir"/profile.prf*

run_language en

echo "PASS"
