#!/usr/bin/env bash
# A player's first start on a real X display (Xvfb): the window appears and
# shows the menus, and closing the window (xdotool) ends the program cleanly
# with its configuration and profiles written. The game is killed when a
# step runs out of time; nothing is left running.
#
#   first_start.sh GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE
set -uo pipefail

game_binary=$1
run_source=$2
probe=$3
windowplace=$4

title="Ostrel Solitaire"

work=$(mktemp -d "${TMPDIR:-/tmp}/ostrel_e2e.XXXXXX")
run="$work/run"
xdg="$work/xdg"
user_dir="$xdg/ostrel-solitaire"
mkdir -p "$run/logs" "$xdg"
ln -s "$run_source/vexar.gob" "$run/vexar.gob"
cp -r "$run_source/branding" "$run/branding"
log="$run/logs/logfile.log"

xvfb_pid=""
game_pid=""
failed=0

cleanup() {
    [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    if [ "$failed" = 0 ]; then
        rm -rf "$work"
    else
        echo "kept for a look: $work"
    fi
}
trap cleanup EXIT

fail() {
    failed=1
    echo "FAIL: $*"
    if [ -f "$log" ]; then
        echo "--- the game's log (last lines) ---"
        tail -n 40 "$log"
    fi
    exit 1
}

step() { echo "--- $*"; }

# Polls a command every tenth of a second until it succeeds; false after SECONDS.
wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -ge $deadline ] && return 1
        if [ -n "$game_pid" ] && ! kill -0 "$game_pid" 2>/dev/null; then
            return 1
        fi
        sleep 0.1
    done
}

# A display number of our own, clear of those xvfb-run and the other tests pick.
display=""
for n in $(seq $((500 + $$ % 300)) 999); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        display=":$n"
        break
    fi
done
[ -n "$display" ] || fail "no free display number"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
wait_for 30 xdotool getdisplaygeometry || fail "Xvfb did not start on $display"

step "the game starts on $display"
(
    cd "$run" || exit 126
    export XDG_DATA_HOME="$xdg" SDL_VIDEODRIVER=x11
    exec "$game_binary" -LOG_MISC 0 2>"$run/stderr.txt"
) &
game_pid=$!

window=""
find_window() { window=$(xdotool search --name "^$title\$" | head -n 1); [ -n "$window" ]; }
wait_for 180 find_window || fail "no window \"$title\" appeared"
wait_for 180 grep -q "Main loop running" "$log" || fail "the main loop did not start"

step "the menus are drawn"
# Once the data is loaded the first menu stands on the screen: a settled
# picture of several colours (the splash pictures are over by then).
wait_for 120 "$probe" drawn 3 || fail "no settled menu screen: $("$probe" drawn 3)"
"$probe" grab "$work/start.png" || fail "the screen cannot be read"

# Clicks the window (by NAME or USER_ID) where the data lays it out, as a
# player would, then waits for the next screen to settle.
click_window() {
    local name=$1 before=$2
    local place
    place=$(grep "^$name " <<<"$places") || fail "the data has no window $name"
    # shellcheck disable=SC2086
    set -- $place
    xdotool mousemove "$2" "$3" click 1
    wait_for 30 "$probe" differs "$before" 8 || fail "clicking $name changed nothing on the screen"
    wait_for 30 "$probe" drawn 3 || fail "no settled screen after clicking $name"
}

# The start screen waits for its button (SM_Weiter, the window the menu
# file's start link is clicked by); a data set without it moves on by itself.
places=$("$windowplace" "$run_source/vexar.gob" 1280x1024 SM_Weiter 2>/dev/null)
if grep -q "^SM_Weiter " <<<"$places"; then
    step "a click on the start screen leads on"
    click_window SM_Weiter "$work/start.png"
    "$probe" grab "$work/next.png" || fail "the screen cannot be read"
fi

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

step "the configuration was written"
config="$user_dir/config.cfg"
[ -f "$config" ] || fail "no configuration in $user_dir"
[ "$(head -c 2 "$config" | od -An -tx1 | tr -d ' ')" = "fffe" ] || fail "the configuration is not UTF-16 with its mark"
text=$(tr -d '\000' <"$config")
for section in "<API_PARAMS" "<ENGINE_PARAMS>" "<D3DINITPARAMS>"; do
    grep -q -- "$section" <<<"$text" || fail "the configuration has no $section"
done

step "the profiles were written"
profile="$user_dir/profile.prf"
[ -f "$profile" ] || fail "no profile file in $user_dir"
[ "$(head -c 2 "$profile" | od -An -tx1 | tr -d ' ')" = "fffe" ] || fail "the profile file is not UTF-16 with its mark"
text=$(tr -d '\000' <"$profile")
for element in "<PROFILE" "<HIGHSCORES"; do
    grep -q -- "$element" <<<"$text" || fail "the profile file has no $element"
done

echo "PASS"
