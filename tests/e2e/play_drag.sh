#!/usr/bin/env bash
# A player's first game on a real X display (Xvfb), with real clicks: a first
# player is made, free play opens, a seed is typed and the start button
# deals Klondike; the screen shows the dealt table, a card is dragged to a
# place the rules accept and the undo button takes the move back. Where the
# cards lie is asked of tableplace, which deals the same seed headless with
# the same code. The game is killed when a step runs out of time.
#
#   play_drag.sh GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE TABLEPLACE
set -uo pipefail

game_binary=$1
run_source=$2
probe=$3
windowplace=$4
tableplace=$5

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
e2e_prepare ostrel_e2e
cp -r "$run_source/branding" "$run/branding"
e2e_start_xvfb 1280x1024

step "where the dealt table shows its cards (headless)"
park_x=640
park_y=900
seed=4711
mkdir -p "$work/probe" "$work/probe_xdg"
table=$(cd "$work/probe" && XDG_DATA_HOME="$work/probe_xdg" "$tableplace" "$run_source/vexar.gob" 1280x1024 \
    KLONDIKE_1 "$seed" "$park_x" "$park_y" 2>"$work/tableplace.txt") ||
    fail "the table cannot be probed: $(tail -n 5 "$work/tableplace.txt")"
echo "$table"
place_of() { grep "^$1 " <<<"$table" | head -n 1 | cut -d' ' -f2-; }
from=$(place_of FROM)
to=$(place_of TO)
[ -n "$from" ] && [ -n "$to" ] || fail "the probe named no move"

step "the game starts on $DISPLAY"
e2e_start_game

step "the menus are drawn"
wait_for 120 "$probe" drawn 3 || fail "no settled menu screen: $("$probe" drawn 3)"
"$probe" grab "$work/start.png" || fail "the screen cannot be read"

places=$("$windowplace" "$run_source/vexar.gob" 1280x1024 SM_Weiter NP_HELP_CHECKBOX_3 NP_OKButton \
    HM_FreiesSpiel FG_StartButton I_Undo_Step 2>/dev/null)
echo "$places"

# Parks the pointer on the felt below the cards, where it neither marks a
# card nor scrolls the table.
park() { xdotool mousemove "$park_x" "$park_y"; }

# Clicks the window (by NAME or USER_ID) where the data lays it out, as a
# player would, then waits for the screen to change in at least MINPOINTS
# points of the probe's grid (8 unless given) and settle.
click_window() {
    local name=$1 before=$2 points=${3:-8}
    local place
    place=$(grep "^$name " <<<"$places") || fail "the data has no window $name"
    # shellcheck disable=SC2086
    set -- $place
    # The pointer rests on the window a moment before and after the click, as a hand does.
    xdotool mousemove "$2" "$3"
    sleep 1
    xdotool click 1
    sleep 0.5
    park
    wait_for 30 "$probe" differs "$before" "$points" || fail "clicking $name changed nothing on the screen"
    wait_for 30 "$probe" drawn 3 || fail "no settled screen after clicking $name"
}

settled_grab() {
    sleep 0.5
    wait_for 30 "$probe" drawn 3 || fail "no settled screen before $1"
    "$probe" grab "$work/$1.png" || fail "the screen cannot be read"
}

step "a first player is made, without tips"
click_window SM_Weiter "$work/start.png"
settled_grab dialog
# The first input in the dialog only lets the held-back tips go; a key that
# types nothing spends it, so the click below reaches the box.
xdotool key shift
sleep 0.5
# The box of "show tips" sits at the left end of its window.
box=$(grep "^NP_HELP_CHECKBOX_3 " <<<"$places") || fail "the data has no window NP_HELP_CHECKBOX_3"
# shellcheck disable=SC2086
set -- $box
xdotool mousemove $(($2 - 186)) "$3" click 1
park
sleep 0.5
settled_grab unchecked
click_window NP_OKButton "$work/unchecked.png"
# The first input after the first profile only lets held-back tips go.
xdotool key shift
settled_grab main

step "free play opens and the seed is typed"
click_window HM_FreiesSpiel "$work/main.png"
settled_grab freeplay
xdotool type --delay 120 "$seed"
sleep 0.5

step "the start button deals the game"
click_window FG_StartButton "$work/freeplay.png"
# The cards fly in; then the table stands still. The game's rules stand
# over it until the first key sends them away.
sleep 3
xdotool key shift
sleep 1
settled_grab dealt
while read -r kind name x y colour; do
    [ "$kind" = COLOUR ] || continue
    "$probe" png "$work/dealt.png" "$x" "$y" "$colour" 40 >/dev/null ||
        fail "the dealt table shows $("$probe" png "$work/dealt.png" "$x" "$y" "$colour" 40) at $x,$y, not the $name colour $colour"
done <<<"$table"

step "a card is dragged to a place the rules accept"
# shellcheck disable=SC2086
set -- $from $to
fx=$1 fy=$2 tx=$3 ty=$4
xdotool mousemove "$fx" "$fy"
sleep 0.3
xdotool mousedown 1
sleep 0.2
for i in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((fx + (tx - fx) * i / 8)) $((fy + (ty - fy) * i / 8))
    sleep 0.08
done
sleep 0.2
xdotool mouseup 1
sleep 0.3
park
sleep 2
settled_grab moved
"$probe" differs "$work/dealt.png" 4 >/dev/null || fail "the drag left the table as it was dealt"

step "undo takes the move back"
# One card going back changes few points of the grid.
click_window I_Undo_Step "$work/moved.png" 4
sleep 2
settled_grab undone
"$probe" same "$work/dealt.png" 24 >/dev/null || fail "after the undo the table is not the dealt one"

step "closing the window ends the program cleanly"
xdotool windowclose "$window" 2>/dev/null
deadline=$((SECONDS + 60))
while kill -0 "$game_pid" 2>/dev/null; do
    [ $SECONDS -ge $deadline ] && fail "the program did not end after its window was closed"
    sleep 0.1
done
wait "$game_pid"
status=$?
game_pid=""
[ "$status" = 0 ] || fail "the program ended with status $status: $(tail -n 20 "$run/stderr.txt")"

# The screens stay for a look when a folder is named for them.
if [ -n "${OSTREL_E2E_SHOTS:-}" ]; then
    mkdir -p "$OSTREL_E2E_SHOTS" && cp "$work"/*.png "$OSTREL_E2E_SHOTS"/
fi

echo "PASS"
