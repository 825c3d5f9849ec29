#!/usr/bin/env bash
# A game of Golf played to its real end with real clicks on a real X display
# (Xvfb): a first player is made, Golf is chosen in the free-play list, a seed
# typed and the deal started; then every action is a click where the cards
# lie: the stock deals, the tableau cards go to the waste, until the game
# ends. The evaluation screen must open and say what the table shows (won or
# no move left). Where to click is asked of playplan, which plays the same
# seed headless with the same code. The game is killed when a step runs out
# of time.
#
#   play_golf.sh GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE PLAYPLAN [SHOTS_DIR [WIDTHxHEIGHT]]
set -uo pipefail

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
e2e_arguments playplan shots= size=1280x1024 -- "$@"
e2e_begin "ostrel_golf_$size"
cp -r "$run_source/branding" "$run/branding" 2>/dev/null

# The pointer rests on the button bar between clicks, clear of the table,
# in the gap between the save and hint buttons.
park_x=$((width * 59 / 100))
park_y=$((height - 24))
seed=${OSTREL_GOLF_SEED:-12}

step "the game worked out headless (seed $seed)"
mkdir -p "$work/probe" "$work/probe_xdg"
plan=$(cd "$work/probe" && XDG_DATA_HOME="$work/probe_xdg" "$playplan" "$run_source/vexar.gob" "$size" \
    GOLF "$seed" "$park_x" "$park_y" play 2>"$work/playplan.txt") ||
    fail "the game cannot be worked out: $(tail -n 5 "$work/playplan.txt")"
point_of() { grep "^$1 " <<<"$plan" | head -n 1 | cut -d' ' -f2,3; }
outcome=$(grep "^END " <<<"$plan" | cut -d' ' -f2)
clicks=$(grep -c "^CLICK " <<<"$plan")
stock_clicks=$(grep -c "^CLICK [0-9]* [0-9]* stock " <<<"$plan")
echo "$clicks clicks, $stock_clicks on the stock, the game is $outcome"
[ -n "$outcome" ] && [ "$clicks" -gt 0 ] || fail "the plan names no game"
[ "$stock_clicks" -gt 0 ] || fail "the plan never deals from the stock: pick another seed"

e2e_places SM_Weiter NP_HELP_CHECKBOX_3 NP_OKButton HM_FreiesSpiel FG_StartButton

step "the game starts on $DISPLAY"
e2e_start_game
wait_for 120 "$probe" drawn 3 || fail "no settled menu screen"
settled_grab start

step "a first player is made, without tips"
new_player_without_tips

step "free play opens; Golf is chosen and the seed typed"
click_window HM_FreiesSpiel "$work/main.png"
sleep 2
settled_grab freeplay
# Golf has one variant, marked with the game: a click on the marked variant
# would start it at once, so only the game is clicked.
# shellcheck disable=SC2046
click_at $(point_of GAME)
sleep 1.5
settled_grab golf_chosen
xdotool type --delay 120 "$seed"
sleep 0.5
settled_grab seed_typed

step "the start button deals the game"
click_window FG_StartButton "$work/seed_typed.png"
sleep 3
settled_grab dealt_tip
# A player without tips still gets the game's one-line rules in a box over
# the upper table; a click on the box closes it (Escape would pause).
xdotool mousemove $((width * 49 / 100)) $((height * 39 / 100)) click 1
park
wait_for 60 "$probe" differs "$work/dealt_tip.png" 4 || fail "a click on the game's short rules left them standing"
settled_grab dealt

step "the game is played with $clicks clicks"
n=0
previous="$work/dealt.png"
# The move shows where the plan says the card settles (or on the clicked
# pile): that place of the settled table differs from the screen before the
# click, and still does a moment later (a hover highlight fades away).
shows_move() {
    "$probe" drawn 3 && "$probe" changed "$previous" "$@" && "$probe" drawn 3 && "$probe" changed "$previous" "$@"
}
while read -r kind x y what left top right bottom; do
    [ "$kind" = CLICK ] || continue
    n=$((n + 1))
    click_at "$x" "$y"
    wait_for 60 shows_move "$left" "$top" "$right" "$bottom" ||
        fail "click $n ($what at $x,$y) did not show on the table at $left,$top-$right,$bottom"
    shot="$work/click_$((n % 2)).png"
    "$probe" grab "$shot" || fail "the screen cannot be read"
    table_before=$previous
    previous=$shot
    if [ "$what" = stock ] && [ -z "${stock_shot:-}" ]; then
        cp "$shot" "$work/stock_dealt.png"
        stock_shot=1
    fi
done <<<"$plan"

step "the game ends as the table shows: $outcome"
case $outcome in
won) expected="Game over: won" ;;
*) expected="Game over: lost, no move left" ;;
esac
wait_for 60 grep -q "$expected" "$log" || fail "the game did not end as \"$outcome\": $(grep 'Game over' "$log")"
# The evaluation comes after a pause (and the flight of the cards after a
# win) over the table, which the last move changed in one place only.
wait_for 60 "$probe" differs "$table_before" 20 || fail "no evaluation screen after the end"
sleep 2
settled_grab evaluation

if [ -n "$shots" ]; then
    mkdir -p "$shots"
    for f in "$work"/*.png; do cp "$f" "$shots/golf_${size}_$(basename "$f")"; done
fi

step "closing the window ends the program cleanly"
stop_game

echo "PASS"
