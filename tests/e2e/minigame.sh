#!/usr/bin/env bash
# A campaign player meets the mini-game after the first chapter, on a real X
# display (Xvfb): a new player opens the campaign (the opening scene is
# skipped, the first level dealt) and the program is closed; the
# player's profile is then given the finished first chapter, as playing its
# levels would. Back in the game the map opens, the scene that closes the
# chapter is skipped, and the mini-game the data names for it starts behind
# its help screen. The help is closed with its button, the game is played
# with real clicks to its end (its lit items checked on the screen), and the
# map returns; the profile then holds the mini-game's reward and the second
# chapter. Screenshots: SHOT_DIR/minigame_help_WxH.png, minigame_play_WxH.png,
# minigame_map_WxH.png.
#
#   minigame.sh GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE GENDATA_DIR SHOT_DIR [WIDTHxHEIGHT]
set -uo pipefail

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
e2e_arguments gendata shots size=1024x768 -- "$@"
e2e_begin ostrel_e2e_minigame

names="SM_Weiter NP_ProfilName_LABEL NP_OKButton T_HELP_CHECKBOX_1_BUTTON T_Weiter HM_Kampagne
       T_END_STORY_CLICK P_ENDE LA_KARTE"
# shellcheck disable=SC2086
e2e_places $names

# The mini-game's windows are centred on the screen: its picture is 800 x 560.
cx=$((width / 2))
cy=$((height / 2))
# Item centres on the picture (x y, picture pixels), as the data places them.
lanterns=(198 410 348 365 468 315 568 270 658 230)
stars=(400 230 260 160 540 140 150 300 660 310)

# A click at X Y that must change the screen from BEFORE, which then settles.
click_changing() {
    local x=$1 y=$2 before=$3 what=$4
    click_at "$x" "$y"
    wait_for 60 "$probe" differs "$before" 8 || fail "clicking $what changed nothing on the screen"
    settled "after clicking $what"
}

# Which alternative the run drew: the screen shows that game's picture.
which_game() {
    local lane="$gendata/Games/ClickOn/laternen_gasse.png" sky="$gendata/Games/ClickOn/sterne_himmel.png"
    [ -f "$lane" ] && [ -f "$sky" ] || fail "no pictures of the click-in-order games in $gendata"
    # Two points of the picture where the two differ most: the lane's cobbles and the castle.
    local hits=0 x y
    for p in "60 540" "660 260" "120 480"; do
        read -r x y <<<"$p"
        "$probe" png "$1" $((cx - 400 + x)) $((cy - 280 + y)) "$(png_colour "$lane" "$x" "$y")" 24 >/dev/null &&
            hits=$((hits + 1))
    done
    if [ "$hits" -ge 2 ]; then echo lanterns; else echo stars; fi
}

first_chapter_player
step "the map opens with the scene that closes the chapter; skipping it starts the mini-game"
open_campaign_and_skip_scene chapter "$work/main2.png"
sleep 3
help="$shots/minigame_help_${width}x${height}.png"
settled_shot "$help"
grep -q "no mini-game" "$log" && fail "the data have no mini-game for the scene"
# The help screen: its paper panel in the middle, text on it, the two buttons below.
count=$("$probe" busy "$help" $((cx - 270)) $((cy - 116)) $((cx + 270)) $((cy + 104)) 12 | grep -o '^[0-9]*')
[ "${count:-0}" -ge 12 ] || fail "the help screen shows no text (${count:-no} colours)"
expect_at $((cx - 145 - 90)) $((cy + 158)) 337680 40 "the help screen's OK button"
# Above its caption: the caption grows with the screen and fills the middle.
expect_at $((cx + 145 + 90)) $((cy + 158 - 12)) 337680 40 "the help screen's skip button"

step "the help is closed and the game played with real clicks"
click_changing $((cx - 145)) $((cy + 158)) "$help" "the help's OK button"
sleep 1
settled_shot "$work/game.png"
game=$(which_game "$work/game.png")
step "this run plays the $game"
if [ "$game" = lanterns ]; then items=("${lanterns[@]}"); else items=("${stars[@]}"); fi
# A click on the fourth item first: not its turn, nothing lights.
before="$work/game.png"
xdotool mousemove $((cx - 400 + items[6])) $((cy - 280 + items[7])) click 1
sleep 1
xdotool mousemove 2 2
settled_shot "$work/wrong.png"
"$probe" changed "$before" $((cx - 400 + items[6] - 20)) $((cy - 280 + items[7] - 20)) \
    $((cx - 400 + items[6] + 20)) $((cy - 280 + items[7] + 20)) >/dev/null &&
    fail "an item lit out of turn"
play="$shots/minigame_play_${width}x${height}.png"
for i in 0 1 2 3 4; do
    x=$((cx - 400 + items[i * 2]))
    y=$((cy - 280 + items[i * 2 + 1]))
    "$probe" grab "$work/before_$i.png" || fail "the screen cannot be read"
    xdotool mousemove "$x" "$y" click 1
    xdotool mousemove 2 2
    if [ "$i" -lt 4 ]; then
        # The item lights where it stands.
        wait_for 30 "$probe" changed "$work/before_$i.png" $((x - 20)) $((y - 20)) $((x + 20)) $((y + 20)) ||
            fail "item $((i + 1)) did not light"
        sleep 0.6
        [ "$i" = 2 ] && settled_shot "$play"
    fi
done
step "the game ends and the map returns"
map="$shots/minigame_map_${width}x${height}.png"
sleep 3
settled_shot "$map"
grep -q "There is no mini-game" "$log" && fail "the mini-game was not found"
"$probe" png "$map" $((cx - 400 + items[0])) $((cy - 280 + items[1])) \
    "$(png_colour "$work/game.png" $((cx - 400 + items[0])) $((cy - 280 + items[1])))" 8 >/dev/null &&
    fail "the mini-game still shows"
stop_game

step "the profile holds the reward"
profile_has MINIGAME_0_FINISHED || fail "the profile has no MINIGAME_0_FINISHED"

echo "PASS"
