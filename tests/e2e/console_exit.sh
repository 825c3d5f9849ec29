#!/usr/bin/env bash
# The in-game console on a real X display (Xvfb), typed into as a developer
# types: the key left of 1 opens it, "E_Exit 0" and Return keep the program
# running, "E_Exit 1" and Return end it with status 0. The typed lines hold
# capitals, "_" and blanks, so every kind of printable key has to reach the
# console's line. The game is killed when a step runs out of time.
#
#   console_exit.sh GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE
set -uo pipefail

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
e2e_arguments -- "$@"
e2e_prepare ostrel_console
e2e_start_xvfb 1024x768

step "the game starts with the in-game console allowed"
(
    cd "$run" || exit 126
    export XDG_DATA_HOME="$xdg" SDL_VIDEODRIVER=x11
    exec "$game_binary" -LOG_MISC 0 -ENABLE_INGAME_CONSOLE 1 2>>"$run/stderr.txt"
) &
game_pid=$!
window=""
find_window() { window=$(xdotool search --name "^Ostrel Solitaire\$" | head -n 1); [ -n "$window" ]; }
wait_for 180 find_window || fail "no window \"Ostrel Solitaire\" appeared"
wait_for 180 grep -q "Main loop running" "$log" || fail "the main loop did not start"
wait_for 120 "$probe" drawn 3 || fail "no settled screen: $("$probe" drawn 3)"

# Keys one at a time, each held a moment, as a hand types.
type_line() {
    xdotool type --delay 60 "$1"
    xdotool key --delay 60 Return
}

step "the console opens; \"E_Exit 0\" keeps the program running"
xdotool key --delay 60 grave
type_line "E_Exit 0"
# The program answers the line and goes on: it still draws a settled screen.
wait_for 60 "$probe" drawn 3 || fail "the program stopped drawing after \"E_Exit 0\""
kill -0 "$game_pid" 2>/dev/null || fail "the program ended on \"E_Exit 0\""

step "\"E_Exit 1\" ends it"
type_line "E_Exit 1"
ended() { ! kill -0 "$game_pid" 2>/dev/null; }
deadline=$((SECONDS + 120))
until ended; do
    [ $SECONDS -ge $deadline ] && fail "the program did not end after \"E_Exit 1\" was typed into its console"
    sleep 0.1
done
wait "$game_pid"
status=$?
game_pid=""
[ "$status" = 0 ] || fail "the program ended with status $status: $(tail -n 20 "$run/stderr.txt")"
step "the program ended on the typed command"
