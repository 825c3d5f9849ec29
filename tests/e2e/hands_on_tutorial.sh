#!/usr/bin/env bash
# A new player's first free Klondike on a real X display (Xvfb), with real
# clicks: a first player is made with the tips on, the tips of the menus are
# read and closed with their button, free play deals Klondike, and the
# hands-on tutorial explains it: its first page (the stock) shows its box and
# an arrow once the screen's own tip is closed, a real click on the stock
# turns to its second page (the aces), whose box shows another text. Where
# the stock lies is asked of tableplace, which deals the same variant
# headless. The screenshots (SHOT_DIR/tutorial_*.png) are kept.
#
#   hands_on_tutorial.sh GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE TABLEPLACE SHOT_DIR
set -uo pipefail

game_binary=$1
run_source=$2
probe=$3
windowplace=$4
tableplace=$5
shots=$6

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
e2e_prepare ostrel_e2e_tutorial
mkdir -p "$shots"
e2e_start_xvfb 1280x1024

step "where the stock lies (headless)"
park_x=640
park_y=900
mkdir -p "$work/probe" "$work/probe_xdg"
table=$(cd "$work/probe" && XDG_DATA_HOME="$work/probe_xdg" "$tableplace" "$run_source/vexar.gob" 1280x1024 \
    KLONDIKE_1 4711 "$park_x" "$park_y" 2>"$work/tableplace.txt") ||
    fail "the table cannot be probed: $(tail -n 5 "$work/tableplace.txt")"
stock=$(grep "^STOCK " <<<"$table" | cut -d' ' -f2-)
[ -n "$stock" ] || fail "the probe named no stock"

places=$("$windowplace" "$run_source/vexar.gob" 1280x1024 SM_Weiter NP_OKButton HM_FreiesSpiel FG_StartButton \
    T_Weiter 2>/dev/null)

park() { xdotool mousemove "$park_x" "$park_y"; }
settled() {
    wait_for 60 "$probe" drawn 3 || fail "no settled screen before $1"
    "$probe" grab "$work/$1.png" || fail "the screen cannot be read"
}
# Clicks a window where the data lays it out, then waits for the screen to change and settle.
click_window() {
    local name=$1 before=$2
    # shellcheck disable=SC2046
    xdotool mousemove $(place_of "$name")
    wait_for 30 "$probe" drawn 2 || true
    xdotool click 1
    park
    wait_for 60 "$probe" differs "$before" 8 || fail "clicking $name changed nothing on the screen"
}
# The tip frame shows its teal button "T_Weiter" at the bottom of the screen.
tip_shown() {
    local cx cy left top right bottom
    read -r cx cy left top right bottom <<<"$(rect_of T_Weiter)"
    "$probe" screen $((left + 20)) $((top + 13)) 337680 30
}
# Reads every tip the screen shows: each is closed with its button.
read_tips() {
    local what=$1 n=0
    while tip_shown; do
        n=$((n + 1))
        [ $n -le 8 ] || fail "the tips of $what do not end"
        settled "${what}_tip$n"
        click_window T_Weiter "$work/${what}_tip$n.png"
        settled "${what}_after$n"
    done
}

step "the game starts on $DISPLAY"
e2e_start_game
settled start

step "a first player is made, with the tips on"
click_window SM_Weiter "$work/start.png"
settled dialog
# The first input in the dialog only lets the held-back tips go.
xdotool key shift
wait_for 30 "$probe" drawn 3 || true
click_window NP_OKButton "$work/dialog.png"
xdotool key shift
settled main
read_tips main
# The main menu's own tip follows the first ones; Escape closes it.
"$probe" grab "$work/main_strip.png" || fail "the screen cannot be read"
xdotool key Escape
wait_for 60 "$probe" differs "$work/main_strip.png" 4 || fail "Escape left the main menu's tip standing"
settled main_read

step "free play deals Klondike"
click_window HM_FreiesSpiel "$work/main_read.png"
settled freeplay
read_tips freeplay
# So does the free-play screen's own tip.
"$probe" grab "$work/freeplay_strip.png" || fail "the screen cannot be read"
xdotool key Escape
wait_for 60 "$probe" differs "$work/freeplay_strip.png" 4 || fail "Escape left the free-play screen's tip standing"
settled freeplay_read_settled
"$probe" grab "$work/freeplay_read.png" || fail "the screen cannot be read"
click_window FG_StartButton "$work/freeplay_read.png"
settled dealt
read_tips ingame
# The game's rules stand over the table until the first key sends them away.
"$probe" grab "$work/rules.png" || fail "the screen cannot be read"
xdotool key shift
wait_for 60 "$probe" differs "$work/rules.png" 4 || true

# A page of the hands-on tutorial shows its text on a light paper box, at the
# top of the screen or, when its arrows need the top, at the bottom.
box_x=380
box_top_y=40
box_bottom_y=984
page_shown() {
    "$probe" screen "$box_x" "$box_top_y" F0E0B0 30 || "$probe" screen "$box_x" "$box_bottom_y" F0E0B0 30
}

step "the hands-on tutorial's first page: the stock"
wait_for 60 page_shown || fail "the hands-on tutorial shows no page"
settled page1
cp "$work/page1.png" "$shots/tutorial_page1.png"
"$probe" dark "$work/page1.png" 400 30 900 130 100 40 >/dev/null || fail "the first page's box shows no text"
# The player reads it and clicks the box, which closes it.
xdotool mousemove 660 80
wait_for 30 "$probe" drawn 2 || true
xdotool click 1
park
wait_for 60 "$probe" differs "$work/page1.png" 8 || fail "a click on the box does not close the first page"
settled page1_read

step "a real click on the stock turns to the second page: the aces"
# shellcheck disable=SC2086
set -- $stock
xdotool mousemove "$1" "$2"
wait_for 30 "$probe" drawn 2 || true
xdotool click 1
park
wait_for 60 "$probe" differs "$work/page1_read.png" 4 || fail "the click on the stock changed nothing"
wait_for 60 page_shown || fail "the second page shows no box"
settled page2
cp "$work/page2.png" "$shots/tutorial_page2.png"
"$probe" changed "$work/page1.png" 400 30 900 130 >/dev/null || fail "the second page shows the first one's text"

step "closing the window ends the program cleanly"
stop_game
echo "PASS"
