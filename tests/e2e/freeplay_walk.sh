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
# Time spent waiting for the planner, and the time of the walk's own steps
# by the kind of step (seconds, printed at the end; each step's start is in
# the log as it goes).
planner_wait=0
declare -A spent=() count=()
step_kind=""
step_began=0
began_at=${EPOCHREALTIME/./}
took() {
    local now=${EPOCHREALTIME/./}
    if [ -n "$step_kind" ]; then
        spent[$step_kind]=$((${spent[$step_kind]:-0} + now - step_began))
        count[$step_kind]=$((${count[$step_kind]:-0} + 1))
    fi
    step_kind=$1
    step_began=$now
    [ -n "$1" ] && echo "[$(((now - began_at) / 1000000)) s] $*" >>"$shots/freeplay_${size}_steps.txt"
    return 0
}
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

: >"$shots/freeplay_${size}_steps.txt"
step "$size: the game starts; a first player is made without tips"
took start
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
took open
click_window HM_FreiesSpiel
sleep 1.5
settled_grab freeplay
keep list_first

# The walk's waits: one probe waits for what a click changes (CONDITION:
# "region BEFORE.png L T R B MIN" or "points BEFORE.png MIN") and for the
# screen to settle, and keeps the settled screen in $now.
settle_on() {
    local what=$1
    shift
    "$probe" settle "$now" 60 3 "$@" >"$work/settle.txt" ||
        fail "$what: $(cat "$work/settle.txt") (see $work/now.png)"
}
# A click that must change the screen somewhere (with L T R B: there).
click_settling() {
    local x=$1 y=$2 what=$3
    cp "$now" "$work/before.png"
    click_at "$x" "$y"
    if [ $# -ge 7 ]; then
        settle_on "clicking $what at $x,$y changed nothing at $4,$5-$6,$7" region "$work/before.png" "$4" "$5" "$6" "$7" 1
    else
        settle_on "clicking $what at $x,$y changed nothing on the screen" points "$work/before.png" 4
    fi
}

n=0
ended=""
marked=0
deals=0
stock_clicks=0
stock_tops=0
current=""
preview_before="$work/preview_before.png"
cp "$now" "$preview_before"
# The list's rectangle once an arrow was clicked since the last grab.
scrolled=""
typed=""
changes=()
change_names=""
while next_step kind a b c d e f g h i j k l; do
    took "$kind" "$a"
    case $kind in
    STOCKS)
        [ -n "$a" ] || fail "no free-play game has a stock that acts on a click"
        echo "games with a stock: $a $b $c $d $e $f $g $h $i $j $k $l"
        ;;
    SCROLL)
        # A page of arrow clicks; the list's change is waited for once, before
        # the next entry is looked at.
        [ -n "$scrolled" ] || cp "$now" "$work/before.png"
        click_at "$a" "$b"
        scrolled="$c $d $e $f"
        ;;
    GAME)
        if [ -n "$scrolled" ]; then
            # shellcheck disable=SC2086
            settle_on "clicking the list's arrow changed nothing at $scrolled" region "$work/before.png" $scrolled 1
            scrolled=""
        fi
        n=$((n + 1))
        current=$a
        # The caption stands in its entry: the text's box holds drawn letters.
        caption="$h $i $j $k"
        marked=$l
        entry_box="$d $e $f $g"
        cp "$now" "$work/before.png"
        click_at "$b" "$c"
        # The preview's place comes with the entry: one settled look after the
        # click shows both the entry marked and the preview drawn anew.
        next_step kind a b c d e f g h i j k l && [ "$kind" = PREVIEW ] ||
            fail "the plan gives no preview for $current"
        inner="$((a + 20)) $((b + 20)) $((c - 20)) $((d - 20))"
        # The settled screen shows the caption's letters, the preview drawn
        # (and, for an entry not marked before, both changed by the click).
        shown="colours $caption 4 colours $a $b $c $d 40"
        if [ "$marked" != 1 ]; then
            shown="$shown region $work/before.png $entry_box 1 region $preview_before $inner 1"
        else
            sleep 0.3
        fi
        # shellcheck disable=SC2086
        settle_on "the entry $current (caption at $caption, box $entry_box, preview at $a,$b-$c,$d)" $shown
        cp "$now" "$preview_before"
        [ $((n % 4)) = 1 ] && keep "list_$n"
        ;;
    VARIANT)
        click_settling "$b" "$c" "the variant $a" "$((b - 80))" "$((c - 12))" "$((b + 80))" "$((c + 12))"
        ;;
    DEAL)
        current=$a
        deals=$((deals + 1))
        # The seed field keeps what was typed (the list's screenshots show it):
        # typed into the cleared field for the first deal only.
        if [ "$typed" != "$b" ]; then
            xdotool key --delay 60 BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
            xdotool type --delay 120 "$b"
            sleep 0.3
            typed=$b
        fi
        # The table replaces the list (the typed seed is seen on the dealt
        # table, not on its own).
        cp "$now" "$work/before.png"
        # shellcheck disable=SC2046
        click_at $(place_of FG_StartButton)
        sleep 2
        settle_on "the start button did not deal $a" points "$work/before.png" 4
        ;;
    BARE)
        # The game's short rules stand over the table until a click.
        click_settling "$a" "$b" "the cloth under the short rules of $current"
        keep "${current}_dealt"
        ;;
    STOCK)
        stock_clicks=$((stock_clicks + 1))
        cp "$now" "$work/stock_before.png"
        click_at "$a" "$b"
        changes=()
        change_names=""
        ;;
    CHANGE)
        # The deal shows where its cards go (or on the stock's top): every
        # place the plan names is waited for at once, on the settled table.
        # The stock's top may keep its place to the pixel when its pile is one
        # card lower (the pile's layers are fractions of a pixel apart), so
        # there a few pixels of its edge are enough.
        least=30
        [ "$e" = stock ] && least=10
        changes+=(region "$work/stock_before.png" "$a" "$b" "$c" "$d" "$least")
        change_names="$change_names $e at $a,$b-$c,$d;"
        [ "$e" = stock ] && stock_tops=$((stock_tops + 1))
        ;;
    LEAVE)
        [ ${#changes[@]} -gt 0 ] || fail "the plan names no place where the deal of $current shows"
        "$probe" settle "$now" 60 3 "${changes[@]}" >"$work/settle.txt" || {
            keep "${current}_stock"
            fail "a click on the stock of $current did not show on the$change_names $(cat "$work/settle.txt") (see ${current}_stock.png)"
        }
        keep "${current}_stock"
        # shellcheck disable=SC2046
        click_settling $(place_of I_Menue) "the pause button"
        cp "$now" "$work/before.png"
        # shellcheck disable=SC2046
        click_at $(place_of P_ENDE)
        settle_on "giving up $current from the pause menu changed nothing" points "$work/before.png" 4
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
took ""
for kind in "${!spent[@]}"; do
    echo "  $kind: ${count[$kind]} steps, $((${spent[$kind]} / 1000000)) s"
done
echo "the walk at $size took $((SECONDS - started_at)) s, $((planner_wait / 1000000)) s of it waiting for the planner"
echo "PASS"
