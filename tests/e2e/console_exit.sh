#!/usr/bin/env bash
# The in-game console on a real X display (Xvfb), typed into as a developer
# types: the key left of 1 opens it, "E_Exit 0" and Return keep the program
# running; a world file typed into "OBJ_LoadFile" is built by the running
# game, and "OBJ_SaveObject" writes one of its meshes; "E_Exit 1" and Return
# end it with status 0. The typed lines hold capitals, "_", "\", "." and
# blanks, so every kind of printable key has to reach the console's line.
# The game is killed when a step runs out of time.
#
#   console_exit.sh GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE
set -uo pipefail

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
e2e_arguments -- "$@"
e2e_prepare ostrel_console
e2e_start_xvfb 1024x768

step "the game starts with the in-game console allowed"
game_options="-ENABLE_INGAME_CONSOLE 1"
start_game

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

step "the running game builds the objects of a world file typed on its console"
# Its object manager knows the kinds of world object from the start: the
# sample file's meshes are built, and one of them is saved where world saves go.
type_line 'OBJ_LoadFile data\World\Formen.xml'
type_line "OBJ_SaveObject block Block"
saved="$user_dir/world/block.xml"
wait_for 60 test -s "$saved" || fail "no saved object $saved: the typed lines built nothing"
text=$(iconv -f UTF-16 -t UTF-8 "$saved") || fail "the saved object is not UTF-16"
grep -q 'NAME="Block"' <<<"$text" && grep -q 'TYPE="MESH"' <<<"$text" && grep -q '<MESH_DATA' <<<"$text" ||
    fail "the saved object is no mesh object: $text"
grep -q "cannot be built yet" "$log" && fail "the game skipped kinds of world object: $(grep "cannot be built yet" "$log")"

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
