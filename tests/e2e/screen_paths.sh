#!/usr/bin/env bash
# What a new player meets on the way between the screens, on a real X display
# (Xvfb) with real clicks and keys (xdotool):
#  - a first player with screen tips gets "how to play" once: over the first
#    screen before its tip, and never again after a restart;
#  - a player without tips deals a game, reads its rules from the pause menu,
#    gives the game up and leaves free play with Escape for the main menu;
#  - switching full screen off asks to keep the mode, and one click on "Ja"
#    keeps it.
# Each screen is saved as a picture (SHOT_DIR/<size>_<name>.png).
#
#   screen_paths.sh GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE SHOT_DIR [WIDTHxHEIGHT]
set -uo pipefail

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
e2e_arguments shots size=1024x768 -- "$@"
e2e_begin ostrel_e2e_paths

names="SM_Weiter NP_ProfilName_LABEL NP_HELP_CHECKBOX_3 NP_OKButton T_Weiter T_Panel HM_FreiesSpiel HM_Panel
       FG_StartButton FG_BACK I_Menue P_ENDE P_HILFE TUT_BOX HM_Optionen O_Fullscreen O_Back US_OK"
# shellcheck disable=SC2086
e2e_places $names

shot() { "$probe" grab "$shots/${size}_$1.png" || fail "the screen cannot be read"; }
key() {
    local name=$1 before=$2
    xdotool key "$name"
    wait_for 60 "$probe" differs "$before" 8 || fail "the key $name changed nothing on the screen"
    settled "after the key $name"
}
# The cream box of a tip or of a game's rules, at the top of the screen or at
# its bottom (whichever its arrows leave free), a corner away from its text.
tip_box_colour=F0E0B0
tip_box_shown() {
    local cx cy left top right bottom
    read -r cx cy left top right bottom <<<"$(rect_of TUT_BOX)"
    "$probe" screen $((left + 12)) $((top + 8)) $tip_box_colour 24 >/dev/null && return 0
    "$probe" screen $((left + 12)) $((height - 24 - (bottom - top) + 8)) $tip_box_colour 24 >/dev/null
}
# The panel's own dark teal at a point of a window, or not.
panel_colour=133036
panel_at() {
    local cx cy left top right bottom
    read -r cx cy left top right bottom <<<"$(rect_of "$1")"
    "$probe" screen $((left + 34)) $((bottom - 50)) $panel_colour 14 >/dev/null
}

step "$size: a first player with screen tips"
start_game
shot start
click_window SM_Weiter "$shots/${size}_start.png"
# shellcheck disable=SC2046
click_at $(place_of NP_ProfilName_LABEL)
settled "the name dialog"
shot name
click_window NP_OKButton "$shots/${size}_name.png"
# The first input after the first player lets the held-back tips go.
xdotool key shift
wait_for 60 panel_at T_Panel || fail "\"how to play\" is not shown over the first screen"
settled "the first screen"
shot howto

step "$size: the main menu's tip waits behind \"how to play\""
click_window T_Weiter "$shots/${size}_howto.png"
shot maintip
panel_at T_Panel && fail "\"how to play\" stands over the main menu's tip"
tip_box_shown || fail "the main menu's tip shows no box (see ${size}_maintip.png)"
# Escape closes the tip.
key Escape "$shots/${size}_maintip.png"
shot main
stop_game

step "$size: after a restart the main menu shows alone"
start_game
shot restart
click_window SM_Weiter "$shots/${size}_restart.png"
wait_for 30 "$probe" same "$shots/${size}_main.png" 12 ||
    fail "the main menu after a restart is not the one without tips (\"how to play\" came again?)"

stop_game

step "$size: a second player without tips"
rm -rf "$xdg"
mkdir -p "$xdg"
start_game
settled_grab start
new_player_without_tips
cp "$work/unchecked.png" "$shots/${size}_notips.png"
cp "$work/main.png" "$shots/${size}_main2.png"

step "$size: a dealt game shows its rules from the pause menu"
click_window HM_FreiesSpiel "$shots/${size}_main2.png"
shot freeplay
click_window FG_StartButton "$shots/${size}_freeplay.png"
sleep 3
settled "the dealt table"
shot dealt
click_window I_Menue "$shots/${size}_dealt.png"
shot pause
click_window P_HILFE "$shots/${size}_pause.png"
sleep 1
settled "the rules"
shot rules
"$probe" differs "$shots/${size}_dealt.png" 8 >/dev/null || fail "the rules show nothing over the table"
tip_box_shown || fail "the rules show no box over the table (see ${size}_rules.png)"
key Escape "$shots/${size}_rules.png"

step "$size: the game is given up; Escape leads from free play to the main menu"
click_window I_Menue "$shots/${size}_dealt.png"
shot pause2
click_window P_ENDE "$shots/${size}_pause2.png"
shot abandoned
key Escape "$shots/${size}_abandoned.png"
shot back
wait_for 30 "$probe" same "$shots/${size}_main2.png" 12 ||
    fail "Escape from free play after giving up did not reach the main menu"
# Escape on the main menu leads nowhere, least of all into the abandoned game.
xdotool key Escape
sleep 2
settled "Escape on the main menu"
"$probe" same "$shots/${size}_main2.png" 12 >/dev/null || fail "Escape on the main menu opened another screen"

step "$size: the display-mode question takes its first click"
# Full screen off, then back: the new mode comes with its question, which
# reverts by itself after ten seconds. The pointer waits where "Ja" will be
# and clicks once the question shows; a machine too slow to click in time
# gets one more try (a click that falls through fails every try).
ja_shown() {
    local cx cy left top right bottom
    read -r cx cy left top right bottom <<<"$(rect_of US_OK)"
    # Its teal, or the lighter teal under the pointer.
    "$probe" screen $((left + 20)) $((top + 13)) 337680 30 >/dev/null ||
        "$probe" screen $((left + 20)) $((top + 13)) 4A9AA3 30 >/dev/null
}
keep_mode() {
    # A try that ran out of time left the options open.
    if ! "$probe" same "$shots/${size}_main2.png" 12 >/dev/null; then
        xdotool key Escape
        wait_for 60 "$probe" same "$shots/${size}_main2.png" 12 || fail "the options did not lead back"
    fi
    click_window HM_Optionen "$shots/${size}_main2.png"
    shot options
    # shellcheck disable=SC2046
    xdotool mousemove $(place_of O_Fullscreen) click 1
    settled "full screen switched off"
    shot unticked
    # shellcheck disable=SC2046
    xdotool mousemove $(place_of O_Back) click 1
    # The pointer stays on "Zurück" until the click has taken.
    wait_for 60 "$probe" differs "$shots/${size}_unticked.png" 8 || fail "leaving the options changed nothing"
    # shellcheck disable=SC2046
    xdotool mousemove $(place_of US_OK)
    wait_for 60 ja_shown || fail "no question after the display mode changed"
    xdotool click 1
    shot keepmode
    park
    sleep 1
    settled "after \"Ja\""
    shot kept
    "$probe" same "$shots/${size}_main2.png" 12 >/dev/null
}
keep_mode || keep_mode || fail "the first click on \"Ja\" did not keep the mode and lead to the main menu"

stop_game
echo "PASS"
