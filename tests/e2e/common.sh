# Shared by the end-to-end runs: a scratch run folder linked to the built
# archive, a display of their own on Xvfb, clean-up of every process they
# started, and small helpers. Source it after setting run_source, then call
# e2e_prepare and e2e_start_xvfb. The game's process id goes in game_pid, a
# background watcher's in watch_pid; both are ended on exit.

xvfb_pid=""
game_pid=""
watch_pid=""
failed=0
work=""
log=""

cleanup() {
    [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
    [ -n "$watch_pid" ] && kill -TERM "$watch_pid" 2>/dev/null && wait "$watch_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    [ -n "$work" ] || return 0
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
    if [ -n "$log" ] && [ -f "$log" ]; then
        echo "--- the game's log (last lines) ---"
        tail -n 40 "$log"
    fi
    exit 1
}

step() { echo "--- $*"; }

# Polls a command every tenth of a second until it succeeds; false after SECONDS
# or when the game has ended.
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

# e2e_prepare NAME: a scratch folder $work with the run folder $run (the
# archive linked in, $log its log file) and the user data folder $user_dir
# below $xdg.
e2e_prepare() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    run="$work/run"
    xdg="$work/xdg"
    user_dir="$xdg/ostrel-solitaire"
    mkdir -p "$run/logs" "$xdg"
    ln -s "$run_source/vexar.gob" "$run/vexar.gob"
    log="$run/logs/logfile.log"
}

# e2e_start_xvfb WIDTHxHEIGHT: Xvfb on a display number of its own choosing
# (it takes the first free one and says which), so runs started at the same
# moment never share a server; DISPLAY is set to it.
e2e_start_xvfb() {
    local number="$work/xvfb.display"
    : >"$number"
    # -noreset: a run that closes the game and starts it again must find the
    # server as it was, not in the middle of its reset after the last client.
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$number" >/dev/null 2>&1 &
    xvfb_pid=$!
    xvfb_named() { [ -s "$number" ] && grep -q '^[0-9][0-9]*$' "$number"; }
    wait_for 30 xvfb_named || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$number")"
    wait_for 30 xdotool getdisplaygeometry || fail "Xvfb did not answer on $DISPLAY"
}

# e2e_start_game: the game ($game_binary) started in $run on $DISPLAY with its
# user data in $xdg, its errors appended to $run/stderr.txt; waits for its
# window (its id in $window) and its main loop.
e2e_start_game() {
    (
        cd "$run" || exit 126
        export XDG_DATA_HOME="$xdg" SDL_VIDEODRIVER=x11
        exec "$game_binary" -LOG_MISC 0 2>>"$run/stderr.txt"
    ) &
    game_pid=$!
    window=""
    find_window() { window=$(xdotool search --name "^Ostrel Solitaire\$" | head -n 1); [ -n "$window" ]; }
    wait_for 180 find_window || fail "no window \"Ostrel Solitaire\" appeared"
    wait_for 180 grep -q "Main loop running" "$log" || fail "the main loop did not start"
}

# Helpers of the runs that find windows by name: $places holds the lines of
# windowplace ("NAME CX CY LEFT TOP RIGHT BOTTOM"), $probe the screen probe and
# $window the game's window.
place_of() {
    local line
    line=$(grep "^$1 " <<<"$places") || fail "the data has no window $1"
    cut -d' ' -f2,3 <<<"$line"
}
# "CX CY LEFT TOP RIGHT BOTTOM" of a window.
rect_of() {
    local line
    line=$(grep "^$1 " <<<"$places") || fail "the data has no window $1"
    cut -d' ' -f2- <<<"$line"
}
# A pixel of the screen at X Y has the colour EXPECTED (RRGGBB) within TOLERANCE.
expect_at() {
    local x=$1 y=$2 expected=$3 tolerance=$4 what=$5
    "$probe" screen "$x" "$y" "$expected" "$tolerance" >/dev/null ||
        fail "$what at $x,$y shows $("$probe" screen "$x" "$y" "$expected" "$tolerance"), not $expected"
}
start_game() {
    : >"$log"
    e2e_start_game
    wait_for 120 "$probe" drawn 3 || fail "no settled screen: $("$probe" drawn 3)"
}
stop_game() {
    xdotool windowclose "$window" 2>/dev/null
    local deadline=$((SECONDS + 60))
    while kill -0 "$game_pid" 2>/dev/null; do
        [ $SECONDS -ge $deadline ] && fail "the program did not end after its window was closed"
        sleep 0.1
    done
    wait "$game_pid"
    local status=$?
    game_pid=""
    [ "$status" = 0 ] || fail "the program ended with status $status"
}

# The colour of a PNG file's pixel as RRGGBB.
png_colour() {
    "$probe" png "$1" "$2" "$3" 000000 255 | grep -o '[0-9a-fA-F]\{6\}' | head -n 1
}

# The profile file with one more unlock for the active player.
add_unlock() {
    local profile="$user_dir/profile.prf" text
    [ -f "$profile" ] || fail "no profile file in $user_dir"
    text=$(iconv -f UTF-16 -t UTF-8 "$profile") || fail "the profile is not UTF-16"
    grep -q "<UNLOCKS>" <<<"$text" || fail "the profile holds no unlocks"
    {
        printf '\xff\xfe'
        sed "s/<UNLOCKS>/<UNLOCKS>\"|$1|\" /" <<<"$text" | iconv -f UTF-8 -t UTF-16LE
    } >"$profile.new" && mv "$profile.new" "$profile"
}

profile_has() {
    iconv -f UTF-16 -t UTF-8 "$user_dir/profile.prf" | grep -q "|$1|"
}

# The white letters of a button's caption in a picture: their bounds within
# the button, which must hold them with a margin of two pixels (nothing cut,
# nothing over the edge); their height in caption_rows.
caption_rows=0
check_caption() {
    local picture=$1 name=$2 cx cy left top right bottom ink l t r b
    read -r cx cy left top right bottom <<<"$(rect_of "$name")"
    # Looked for beyond the button too: letters over its edge show up.
    ink=$("$probe" ink "$picture" $((left - 12)) $((top - 12)) $((right + 12)) $((bottom + 12)) FFFFFF 24) ||
        fail "no caption on $name in $picture"
    read -r l t r b <<<"$ink"
    [ "$l" -ge $((left + 2)) ] && [ "$t" -ge $((top + 2)) ] && [ "$r" -le $((right - 2)) ] &&
        [ "$b" -le $((bottom - 2)) ] ||
        fail "the caption of $name ($l,$t-$r,$b) does not lie inside its button ($left,$top-$right,$bottom) in $picture"
    caption_rows=$((b - t))
}
