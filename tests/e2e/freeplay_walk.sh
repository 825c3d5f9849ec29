#!/usr/bin/env bash
# The whole free-play list walked as a player walks it, on a real X display
# (Xvfb) with real clicks and keys (xdotool), in one start of the program:
#  - every game of the list (as many as the catalogue's free-play category
#    holds) scrolled to with the list's arrow, its caption drawn inside its
#    entry and, once clicked, its preview drawn;
#  - every game whose stock acts on a click dealt from a typed seed, its
#    stock clicked where it lies, and the deal shown where the new cards go
#    (and on the stock's top where the stock shows it);
#  - back to the list after each game by giving it up from the pause menu.
# Where to click and what the table must show is asked of freeplayplan,
# which walks the same list headless with the same code; it starts with the
# program and the walk follows it line by line. Screenshots in
# SHOT_DIR/freeplay_<size>_*.png.
#
#   freeplay_walk.sh GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE FREEPLAYPLAN SHOT_DIR [WIDTHxHEIGHT]
set -uo pipefail

game_binary=$1
run_source=$2
probe=$3
windowplace=$4
planner=$5
shots=$6
size=${7:-1024x768}
width=${size%x*}
height=${size#*x}

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
e2e_prepare ostrel_freeplay_$size
mkdir -p "$shots"
e2e_start_xvfb "$size"
started_at=$SECONDS

# The pointer rests on the button bar between clicks, clear of the table.
park_x=$((width * 59 / 100))
park_y=$((height - 24))
seed=12

# The walk is worked out headless while the program starts; its lines are
# read as they come.
mkdir -p "$work/probe" "$work/probe_xdg"
exec 3< <(cd "$work/probe" && exec env XDG_DATA_HOME="$work/probe_xdg" "$planner" "$run_source/vexar.gob" "$size" \
    "$seed" "$park_x" "$park_y" 2>"$work/plan.txt")
watch_pid=$!
# Time spent waiting for the planner, and the time of the walk's own steps.
planner_wait=0
next_step() {
    local before=${EPOCHREALTIME/./} status
    IFS=' ' read -r -t 900 -u 3 "$@"
    status=$?
    planner_wait=$((planner_wait + ${EPOCHREALTIME/./} - before))
    return $status
}

places=$("$windowplace" "$run_source/vexar.gob" "$size" SM_Weiter NP_HELP_CHECKBOX_3 NP_OKButton \
    HM_FreiesSpiel FG_StartButton I_Menue P_ENDE 2>/dev/null)

now="$work/now.png"
settled_grab() {
    sleep 0.3
    wait_for 60 "$probe" drawn 3 || fail "no settled screen: $1"
    "$probe" grab "$now" || fail "the screen cannot be read"
}
keep() { cp "$now" "$shots/freeplay_${size}_$1.png"; }
# A click that must change the screen somewhere.
# With a rectangle: the settled screen must differ there (a marked entry's
# caption, a scrolled list), once the pointer has left and its glow faded.
click_changing() {
    local x=$1 y=$2 what=$3
    cp "$now" "$work/before.png"
    click_at "$x" "$y"
    if [ $# -ge 7 ]; then
        shift 3
        changed_there() { "$probe" drawn 3 && "$probe" changed "$work/before.png" "$@"; }
        sleep 0.5
        wait_for 60 changed_there "$@" || fail "clicking $what at $x,$y changed nothing at $1,$2-$3,$4"
    else
        wait_for 60 "$probe" differs "$work/before.png" 4 || fail "clicking $what at $x,$y changed nothing on the screen"
    fi
    settled_grab "after clicking $what"
}
click_window() {
    # shellcheck disable=SC2046
    click_changing $(place_of "$1") "$1"
}

step "$size: the game starts; a first player is made without tips"
e2e_start_game
settled_grab start
click_window SM_Weiter
xdotool key shift
sleep 0.5
box=$(rect_of NP_HELP_CHECKBOX_3)
# shellcheck disable=SC2086
set -- $box
xdotool mousemove $(($1 - 186)) "$2" click 1
park
settled_grab unchecked
click_window NP_OKButton
xdotool key shift
settled_grab main

# The list's games as the catalogue file names them, whatever their number.
listed=$(sed -n '/<KATEGORIE NAME="FREIESSPIEL"/,/<\/KATEGORIE>/p' "$(dirname "$0")/../../data/Level/Level.dat" |
    grep -c '<GAME ')
[ "$listed" -gt 0 ] || fail "the catalogue lists no free-play game"

step "$size: free play"
click_window HM_FreiesSpiel
sleep 1.5
settled_grab freeplay
keep list_first

n=0
ended=""
marked=0
deals=0
stock_clicks=0
stock_tops=0
current=""
preview_before="$work/preview_before.png"
cp "$now" "$preview_before"
while next_step kind a b c d e f g h i j k l; do
    case $kind in
    STOCKS)
        [ -n "$a" ] || fail "no free-play game has a stock that acts on a click"
        echo "games with a stock: $a $b $c $d $e $f $g $h $i $j $k $l"
        ;;
    SCROLL)
        click_changing "$a" "$b" "the list's arrow" "$c" "$d" "$e" "$f"
        ;;
    GAME)
        n=$((n + 1))
        current=$a
        # The caption stands in its entry: the text's box holds drawn letters.
        "$probe" busy "$now" "$h" "$i" "$j" "$k" 4 >/dev/null ||
            fail "the caption of $a shows no letters at $h,$i-$j,$k"
        cp "$now" "$work/list_$n.png"
        marked=$l
        if [ "$marked" = 1 ]; then
            click_at "$b" "$c"
        else
            click_changing "$b" "$c" "the entry $a" "$d" "$e" "$f" "$g"
        fi
        sleep 0.5
        settled_grab "the preview of $a"
        [ $((n % 4)) = 1 ] && keep "list_$n"
        ;;
    PREVIEW)
        "$probe" busy "$now" "$a" "$b" "$c" "$d" 40 >/dev/null ||
            fail "the preview of $current is not drawn at $a,$b-$c,$d ($("$probe" busy "$now" "$a" "$b" "$c" "$d" 40) colours)"
        [ "$marked" = 1 ] ||
            "$probe" changed "$preview_before" "$((a + 20))" "$((b + 20))" "$((c - 20))" "$((d - 20))" >/dev/null ||
            fail "the preview did not change for $current"
        cp "$now" "$preview_before"
        ;;
    VARIANT)
        click_changing "$b" "$c" "the variant $a" "$((b - 80))" "$((c - 12))" "$((b + 80))" "$((c + 12))"
        ;;
    DEAL)
        current=$a
        deals=$((deals + 1))
        # The seed field keeps what was typed before: cleared first.
        xdotool key --delay 60 BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
        xdotool type --delay 120 "$b"
        sleep 0.3
        settled_grab "the seed typed for $a"
        click_window FG_StartButton
        sleep 2
        settled_grab "the dealt table of $a"
        ;;
    BARE)
        # The game's short rules stand over the table until a click.
        click_changing "$a" "$b" "the cloth under the short rules of $current"
        sleep 0.5
        settled_grab "the table of $current"
        keep "${current}_dealt"
        ;;
    STOCK)
        stock_clicks=$((stock_clicks + 1))
        cp "$now" "$work/stock_before.png"
        click_at "$a" "$b"
        ;;
    CHANGE)
        # The deal shows where its cards go (or on the stock's top), and
        # still does a moment later.
        shows() {
            "$probe" drawn 3 && "$probe" changed "$work/stock_before.png" "$@" 30 &&
                "$probe" drawn 3 && "$probe" changed "$work/stock_before.png" "$@" 30
        }
        wait_for 60 shows "$a" "$b" "$c" "$d" || {
            "$probe" grab "$shots/freeplay_${size}_${current}_stock.png"
            fail "a click on the stock of $current did not show on the $e at $a,$b-$c,$d (see ${current}_stock.png)"
        }
        [ "$e" = stock ] && stock_tops=$((stock_tops + 1))
        settled_grab "the deal of $current"
        keep "${current}_stock"
        ;;
    LEAVE)
        click_window I_Menue
        click_window P_ENDE
        sleep 1
        settled_grab "the list after $current"
        ;;
    END) ended=$a ;;
    *) fail "the plan says \"$kind\"" ;;
    esac
done

[ -n "$ended" ] || fail "the walk cannot be worked out: $(tail -n 5 "$work/plan.txt")"
watch_pid=""
echo "$n games in the walk, $listed in the catalogue"
[ "$n" = "$listed" ] || fail "the walk meets $n games, the catalogue lists $listed"

echo "$n games of the list shown and clicked, $deals dealt, $stock_clicks stocks clicked ($stock_tops showed on the stock's top)"
[ "$stock_clicks" -gt 0 ] || fail "no stock was clicked"

step "closing the window ends the program cleanly"
stop_game
echo "the walk at $size took $((SECONDS - started_at)) s, $((planner_wait / 1000000)) s of it waiting for the planner"
echo "PASS"
