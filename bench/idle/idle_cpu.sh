#!/usr/bin/env bash
# Processor use of the game at rest and in motion, on its own Xvfb as a
# player runs it: 10 s in the main menu, the deal's flight (3 s from the
# press on the start button), 10 s in a dealt game untouched (the hint bar
# fills and sparkles once), the 10 s after them, 10 s with a card held and
# dragged about, and 10 s of an ace sent home by a double click and brought
# back by the undo button, again and again. For each it reports the game's
# processor time per second (all threads; 100% is one core), the X server's
# beside it, and the frames presented per second (counted by a stand-in for
# SDL_GL_SwapWindow loaded into the game), with the peak resident memory so
# far. When Aisleriot is installed
# (/usr/games/sol) its dealt window is measured the same way, untouched and
# with a card dragged (its frames are not counted: it draws without SDL).
# The machine's load is printed with the figures.
#
#   idle_cpu.sh GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE TABLEPLACE PRESENTCOUNT_SO [SECONDS]
set -uo pipefail

game_binary=$1
run_source=$2
probe=$3
windowplace=$4
tableplace=$5
present_so=$6
span=${7:-10}

# shellcheck source=../../tests/e2e/common.sh
source "$(dirname "$0")/../../tests/e2e/common.sh"
e2e_prepare ostrel_idle
cp -r "$run_source/branding" "$run/branding" 2>/dev/null
e2e_start_xvfb 1280x1024
counter="$work/presents"
# Screenshots of the measured screens, kept for a look.
shots=${OSTREL_IDLE_SHOTS:-$work}
mkdir -p "$shots"

# Processor ticks (user + system) of a process so far.
ticks_of() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
presents_now() { [ -s "$counter" ] && od -An -t u8 -N 8 "$counter" | tr -d ' ' || echo 0; }
hz=$(getconf CLK_TCK)

# measure LABEL PID SECONDS [COMMAND...]: runs COMMAND in the background for
# the span (or just waits), then prints the figures of the span.
measure() {
    local label=$1 pid=$2 seconds=$3
    shift 3
    local t0 x0 p0 start
    t0=$(ticks_of "$pid")
    x0=$(ticks_of "$xvfb_pid")
    p0=$(presents_now)
    start=$(date +%s.%N)
    if [ $# -gt 0 ]; then
        "$@" "$seconds"
    else
        sleep "$seconds"
    fi
    local t1 x1 p1 end
    t1=$(ticks_of "$pid")
    x1=$(ticks_of "$xvfb_pid")
    p1=$(presents_now)
    end=$(date +%s.%N)
    local peak
    peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
    awk -v l="$label" -v peak="${peak:-0}" -v a="$t0" -v b="$t1" -v xa="$x0" -v xb="$x1" -v pa="$p0" -v pb="$p1" \
        -v s="$start" -v e="$end" -v hz="$hz" -v load="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
        d = e - s
        printf "%-28s %6.1f%% of a core   Xvfb %6.1f%%   %6.1f presents/s   peak %6.1f MiB   load %s\n", l,
            (b - a) / hz / d * 100, (xb - xa) / hz / d * 100, (pb - pa) / d, peak / 1024, load
    }'
}

# Holds the left button down at X Y and moves about there for SECONDS.
drag_about() {
    local x=$1 y=$2 seconds=$3 end
    xdotool mousemove "$x" "$y" mousedown 1
    end=$(($(date +%s) + seconds))
    local i=0
    while [ "$(date +%s)" -lt "$end" ]; do
        i=$((i + 1))
        xdotool mousemove $((x + 60 + (i % 20) * 6)) $((y + 40 + (i % 7) * 8))
        sleep 0.02
    done
    xdotool mouseup 1
}

# Double-clicks the card at X Y, which flies home, and 1.5 s later the
# undo button, which brings it back, for SECONDS.
send_home_and_back() {
    local x=$1 y=$2 seconds=$3 end
    end=$(($(date +%s) + seconds))
    while [ "$(date +%s)" -lt "$end" ]; do
        xdotool mousemove "$x" "$y" click --repeat 2 --delay 60 1
        park
        sleep 1.5
        # The first flight home is kept for a look and checked after the span.
        [ -e "$shots/sent_home.png" ] || "$probe" grab "$shots/sent_home.png"
        # shellcheck disable=SC2046
        xdotool mousemove $(place_of I_Undo_Step) click 1
        park
        sleep 1
    done
}

# Presses the start button and waits out the deal's flight for SECONDS.
press_start() {
    # shellcheck disable=SC2046
    xdotool mousemove $(place_of FG_StartButton) click 1
    park
    sleep "$1"
}

step "where the dealt table shows its cards (headless)"
park_x=640
park_y=900
seed=4711
mkdir -p "$work/probe" "$work/probe_xdg"
table=$(cd "$work/probe" && XDG_DATA_HOME="$work/probe_xdg" "$tableplace" "$run_source/vexar.gob" 1280x1024 \
    KLONDIKE_1 "$seed" "$park_x" "$park_y" 2>/dev/null) || fail "the table cannot be probed"
from=$(grep "^FROM " <<<"$table" | head -n 1 | cut -d' ' -f2-)
[ -n "$from" ] || fail "the probe named no card to drag"
ace=$(grep "^ACE " <<<"$table" | head -n 1 | cut -d' ' -f2-)
places=$("$windowplace" "$run_source/vexar.gob" 1280x1024 SM_Weiter NP_HELP_CHECKBOX_3 NP_OKButton HM_FreiesSpiel \
    FG_StartButton I_Undo_Step 2>/dev/null)

step "the game starts on $DISPLAY"
export LD_PRELOAD="$present_so" OSTREL_PRESENT_COUNT="$counter"
e2e_start_game
unset LD_PRELOAD
wait_for 120 "$probe" drawn 3 || fail "no settled menu screen"
park() { xdotool mousemove "$park_x" "$park_y"; }
click() {
    # shellcheck disable=SC2046
    xdotool mousemove $(place_of "$1") click 1
    sleep 0.5
    park
    sleep 1
    wait_for 30 "$probe" drawn 3 || fail "no settled screen after clicking $1"
}
click SM_Weiter
# The first input in the dialog only lets the held-back tips go; a key that
# types nothing spends it. Tips are switched off (the box sits at the left
# end of its window), so none stands over the measured screens.
xdotool key shift
sleep 0.5
# shellcheck disable=SC2046
set -- $(place_of NP_HELP_CHECKBOX_3)
xdotool mousemove $(($1 - 186)) "$2" click 1
park
sleep 0.5
click NP_OKButton
xdotool key shift
sleep 2
wait_for 30 "$probe" drawn 3 || fail "no settled main menu"
sleep 2

echo "Figures over ${span} s each, Xvfb 1280x1024, no window manager"
"$probe" grab "$shots/menu.png"
measure "game: main menu" "$game_pid" "$span"

click HM_FreiesSpiel
xdotool type --delay 120 "$seed"
sleep 0.5
# The cards fly in; the game's rules stand over the table until the first key.
measure "game: the deal's flight" "$game_pid" 3 press_start
xdotool key shift
sleep 2
wait_for 30 "$probe" drawn 3 || fail "no settled dealt table"
"$probe" grab "$shots/dealt.png"
while read -r kind name x y colour; do
    [ "$kind" = COLOUR ] || continue
    "$probe" png "$shots/dealt.png" "$x" "$y" "$colour" 40 >/dev/null ||
        fail "the dealt table shows $("$probe" png "$shots/dealt.png" "$x" "$y" "$colour" 40) at $x,$y, not the $name colour $colour"
done <<<"$table"
measure "game: dealt, untouched" "$game_pid" "$span"
# The next span: the hint bar is full; its reminder sparkles now and then and
# the clock ticks.
measure "game: dealt, at rest after" "$game_pid" "$span"
# shellcheck disable=SC2086
set -- $from
# Halfway through, the table about the held card must differ from the dealt one.
(sleep $((span / 2)) && "$probe" grab "$shots/dragged.png" &&
    "$probe" changed "$shots/dealt.png" $(($1 - 60)) $(($2 - 60)) $(($1 + 260)) $(($2 + 220)) 400 >/dev/null &&
    : >"$work/moved") &
look_pid=$!
measure "game: a card dragged" "$game_pid" "$span" drag_about "$1" "$2"
wait "$look_pid"
park
[ -e "$work/moved" ] || fail "the card was not dragged: the table stood as dealt"
sleep 2
if [ -n "$ace" ]; then
    # shellcheck disable=SC2086
    set -- $ace
    # Home 1.5 s after the double click, the ace covers the first goal pile.
    home=$(grep "^HOME " <<<"$table" | head -n 1 | cut -d' ' -f2-)
    rm -f "$shots/sent_home.png"
    measure "game: an ace sent home, back" "$game_pid" "$span" send_home_and_back "$1" "$2"
    # shellcheck disable=SC2086
    set -- $home
    empty=$("$probe" png "$shots/dealt.png" "$1" "$2" 000000 0)
    ! "$probe" png "$shots/sent_home.png" "$1" "$2" "$empty" 24 >/dev/null ||
        fail "the ace did not fly home: the goal pile stood empty"
else
    echo "game: the dealt table has no ace free, no card sent home"
fi
xdotool windowclose "$window" 2>/dev/null
wait_for 60 bash -c "! kill -0 $game_pid"
game_pid=""

if [ -x /usr/games/sol ]; then
    step "Aisleriot on the same server"
    (cd "$work" && HOME="$work" XDG_CONFIG_HOME="$work/sol" exec /usr/games/sol klondike >/dev/null 2>&1) &
    game_pid=$!
    find_sol() { xdotool search --onlyvisible --pid "$game_pid" >/dev/null 2>&1; }
    wait_for 60 find_sol || fail "no Aisleriot window"
    sleep 5
    rm -f "$counter"
    measure "aisleriot: dealt, untouched" "$game_pid" "$span"
    # A card of the tableau, about where Aisleriot lays the first column.
    sol_window=$(xdotool search --onlyvisible --pid "$game_pid" | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$sol_window")"
    measure "aisleriot: a card dragged" "$game_pid" "$span" drag_about $((X + WIDTH * 3 / 7)) $((Y + HEIGHT * 2 / 5))
else
    echo "aisleriot: not installed (/usr/games/sol), no comparison"
fi
echo "PASS"
