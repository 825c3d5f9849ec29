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

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
size=1280x1024
e2e_arguments tableplace -- "$@"
e2e_begin ostrel_e2e
cp -r "$run_source/branding" "$run/branding"

step "where the dealt table shows its cards (headless)"
# The pointer rests on the felt below the cards, where it neither marks a
# card nor scrolls the table.
park_x=640
park_y=900
seed=4711
mkdir -p "$work/probe" "$work/probe_xdg"
table=$(cd "$work/probe" && XDG_DATA_HOME="$work/probe_xdg" "$tableplace" "$run_source/vexar.gob" "$size" \
    KLONDIKE_1 "$seed" "$park_x" "$park_y" 2>"$work/tableplace.txt") ||
    fail "the table cannot be probed: $(tail -n 5 "$work/tableplace.txt")"
echo "$table"
table_place() { grep "^$1 " <<<"$table" | head -n 1 | cut -d' ' -f2-; }
from=$(table_place FROM)
to=$(table_place TO)
[ -n "$from" ] && [ -n "$to" ] || fail "the probe named no move"

step "the game starts on $DISPLAY"
e2e_start_game

step "the menus are drawn"
wait_for 120 "$probe" drawn 3 || fail "no settled menu screen: $("$probe" drawn 3)"
settled_grab start

e2e_places SM_Weiter NP_HELP_CHECKBOX_3 NP_OKButton HM_FreiesSpiel FG_StartButton I_Undo_Step
echo "$places"

step "a first player is made, without tips"
new_player_without_tips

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

step "a card held mid-drag shows what a whole frame shows"
# The card is taken partway and held there: the frames of the drag drew only
# the places that changed, over the table held beneath the card. A key that
# types nothing then makes the game draw whole frames; the table between the
# header and the bottom bar must stay as it was, but for a box about the held
# card and the card beneath the pointer, which keep swinging. The card is let
# go where it was picked up.
# shellcheck disable=SC2086
set -- $from $to
xdotool mousemove $(($1 + 1)) "$2"
xdotool mousemove "$1" "$2"
wait_for 30 "$probe" drawn 2 || true
xdotool mousedown 1
for ((i = 1; i <= 12; ++i)); do
    xdotool mousemove $(($1 + 160 * i / 12)) $(($2 + 90 * i / 12))
    sleep 0.05
done
settled_grab held_partial
xdotool key shift
sleep 1
wait_for 30 "$probe" drawn 2 || true
# The whole frame is grabbed once it has settled; both grabs are compared, so
# nothing the game shows later can count against the partial frames.
settled_grab held_whole
px=$(($1 + 160))
py=$(($2 + 90))
# The card the held one was lifted from lies open now and swings under the
# pointer's path too: the rows of its top are left out above the held card.
top=$(($2 - 130))
[ "$top" -lt $((py - 170)) ] || top=$((py - 170))
for box in "0 110 1280 $top" "0 $((py + 170)) 1280 920" "0 $((py - 170)) $((px - 110)) $((py + 170))" \
    "$((px + 110)) $((py - 170)) 1280 $((py + 170))"; do
    # shellcheck disable=SC2086
    "$probe" pngchanged "$work/held_partial.png" "$work/held_whole.png" $box 1 >"$work/held_diff.txt"
    [ $? = 1 ] || fail "the table about the held card drawn whole differs from its partial frames in $box: $(cat "$work/held_diff.txt")"
done
xdotool mousemove "$1" "$2"
sleep 0.3
xdotool mouseup 1
park
sleep 1
wait_for 30 "$probe" drawn 3 || fail "no settled table after the card went back"

step "a card is dragged to a place the rules accept"
# shellcheck disable=SC2086
set -- $from $to
drag "$1" "$2" "$3" "$4"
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
stop_game

# The screens stay for a look when a folder is named for them.
if [ -n "${OSTREL_E2E_SHOTS:-}" ]; then
    mkdir -p "$OSTREL_E2E_SHOTS" && cp "$work"/*.png "$OSTREL_E2E_SHOTS"/
fi

echo "PASS"
