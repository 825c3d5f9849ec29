# Shared by the end-to-end runs: their arguments, a scratch run folder linked
# to the built archive, a display of their own on Xvfb, clean-up of every
# process they started, and the hand's clicks, drags and looks at the screen.
# Source it, read the arguments with e2e_arguments, then call e2e_begin (or
# e2e_prepare and e2e_start_xvfb). The game's process id goes in game_pid, a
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

# e2e_arguments NAME[=DEFAULT]... -- ARGUMENTS...: every run takes the game's
# binary, the run folder, screenprobe and windowplace first (into
# game_binary, run_source, probe, windowplace); each NAME takes the next
# argument in turn, a missing one its DEFAULT (no default: it must be
# given). A NAME "size" (WIDTHxHEIGHT) also sets width and height.
e2e_arguments() {
    local wanted=() spec
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        wanted+=("$1")
        shift
    done
    [ "${1:-}" = -- ] || fail "e2e_arguments: no -- before the arguments"
    shift
    [ $# -ge 4 ] || fail "usage: $(basename "$0") GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE ${wanted[*]}"
    game_binary=$1 run_source=$2 probe=$3 windowplace=$4
    shift 4
    for spec in "${wanted[@]}"; do
        if [ $# -gt 0 ]; then
            printf -v "${spec%%=*}" '%s' "$1"
            shift
        elif [[ $spec == *=* ]]; then
            printf -v "${spec%%=*}" '%s' "${spec#*=}"
        else
            fail "usage: $(basename "$0") GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE ${wanted[*]}"
        fi
    done
    if [ -n "${size:-}" ]; then
        width=${size%x*}
        height=${size#*x}
    fi
}

# e2e_begin NAME: the scratch folders (e2e_prepare), the screenshot folder
# $shots where one is named, and Xvfb at $size where one is set.
e2e_begin() {
    e2e_prepare "$1"
    [ -z "${shots:-}" ] || mkdir -p "$shots"
    [ -z "${size:-}" ] || e2e_start_xvfb "$size"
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
    # -ardelay: a key that xdotool holds a moment too long on a loaded machine
    # must not repeat into a typed field ("4711" becoming "47111").
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset -ardelay 30000 -arinterval 30000 3>"$number" >/dev/null 2>&1 &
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

# e2e_places NAME...: where the data lays these windows out on a screen of
# $size, into $places.
e2e_places() {
    places=$("$windowplace" "$run_source/vexar.gob" "$size" "$@" 2>/dev/null)
}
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
    [ "$status" = 0 ] || fail "the program ended with status $status: $(tail -n 20 "$run/stderr.txt")"
}

# --- the hand: the pointer, clicks and drags, and looks at the settled screen

# Between clicks the pointer rests at park_x park_y (a run sets its own
# place: the screen's corner unless set).
park_x=2
park_y=2
park() { xdotool mousemove "$park_x" "$park_y"; }

# settled [WHAT]: waits for the screen to stand still (a settled picture).
settled() {
    wait_for 60 "$probe" drawn 3 || fail "no settled screen${1:+: $1}"
}
# settled_shot FILE [WHAT]: the settled screen saved as FILE.
settled_shot() {
    settled "${2:-for $(basename "$1")}"
    "$probe" grab "$1" || fail "the screen cannot be read"
}
# settled_grab NAME: the settled screen saved as $work/NAME.png.
settled_grab() { settled_shot "$work/$1.png" "before $1"; }

# click_at X Y: a click as a hand makes it: the pointer rests on the place
# until the screen has drawn it there, then the click, and the pointer goes
# back to its resting place.
click_at() {
    xdotool mousemove "$1" "$2"
    # A screen that keeps moving (a story scene, which may end by itself and
    # give way to another screen) is clicked as it stands, after a moment.
    wait_for 2 "$probe" drawn 2 || true
    xdotool click 1
    park
}

# click_window NAME BEFORE [MINPOINTS]: a click on the window NAME where the
# data lays it out; the screen must then differ from the picture BEFORE in
# at least MINPOINTS points of the probe's grid (8 unless given) and settle.
click_window() {
    local name=$1 before=$2 points=${3:-8}
    # shellcheck disable=SC2046
    click_at $(place_of "$name")
    wait_for 120 "$probe" differs "$before" "$points" || fail "clicking $name changed nothing on the screen"
    settled "after clicking $name"
}

# drag FX FY TX TY [STEPS]: a drag as a hand makes it: the pointer rests on
# the place until the screen has drawn it there, the button is pressed, the
# pointer moves in STEPS (8 unless given) at a hand's pace, rests until what
# it carries has followed, and lets go.
drag() {
    local fx=$1 fy=$2 tx=$3 ty=$4 steps=${5:-8} i
    # A move onto the place, so the game sees the press where the pointer is.
    xdotool mousemove $((fx + 1)) "$fy"
    xdotool mousemove "$fx" "$fy"
    wait_for 30 "$probe" drawn 2 || true
    xdotool mousedown 1
    for ((i = 1; i <= steps; ++i)); do
        xdotool mousemove $((fx + (tx - fx) * i / steps)) $((fy + (ty - fy) * i / steps))
        sleep 0.05
    done
    wait_for 30 "$probe" drawn 2 || true
    xdotool mouseup 1
    park
}

# --- a first player

# new_player [PREFIX]: a first player made from the start menu with the
# proposed name; the first tip over the main menu gets its "show tips" box
# unticked, and its button leads to the main menu. The screens on the way
# are saved in $work as PREFIXstart.png, PREFIXnewplayer.png, PREFIXtip.png,
# PREFIXtip2.png, the main menu as PREFIXmain.png. Needs the places of
# SM_Weiter, NP_ProfilName_LABEL, NP_OKButton, T_HELP_CHECKBOX_1_BUTTON and
# T_Weiter.
new_player() {
    local prefix=${1:-} cx cy left top right bottom
    step "a first player"
    settled_shot "$work/${prefix}start.png"
    click_window SM_Weiter "$work/${prefix}start.png"
    # The first press in the dialog lets the held-back screen tips through;
    # the name field takes it, and the proposed name is kept.
    # shellcheck disable=SC2046
    click_at $(place_of NP_ProfilName_LABEL)
    settled_shot "$work/${prefix}newplayer.png" "after clicking the name field"
    click_window NP_OKButton "$work/${prefix}newplayer.png"
    step "the screen tips are switched off"
    settled_shot "$work/${prefix}tip.png"
    read -r cx cy left top right bottom <<<"$(rect_of T_HELP_CHECKBOX_1_BUTTON)"
    click_at "$cx" "$cy"
    wait_for 60 "$probe" changed "$work/${prefix}tip.png" "$left" "$top" "$right" "$bottom" ||
        fail "the tips' check box did not change"
    settled_shot "$work/${prefix}tip2.png" "after switching the tips off"
    click_window T_Weiter "$work/${prefix}tip2.png"
    settled_shot "$work/${prefix}main.png"
}

# new_player_without_tips: a first player made from the start menu (a
# settled $work/start.png) with the dialog's "show tips" box unticked; the
# main menu ends settled in $work/main.png. Needs the places of SM_Weiter,
# NP_HELP_CHECKBOX_3 and NP_OKButton.
new_player_without_tips() {
    local cx cy left top right bottom
    click_window SM_Weiter "$work/start.png"
    # The first input in the dialog only lets the held-back tips go; a key
    # that types nothing spends it, so the click below reaches the box.
    xdotool key shift
    settled "the new-player dialog"
    # The box sits at the left end of its window.
    read -r cx cy left top right bottom <<<"$(rect_of NP_HELP_CHECKBOX_3)"
    settled_grab ticked
    click_at $((left + 14)) "$cy"
    wait_for 60 "$probe" changed "$work/ticked.png" "$left" "$top" $((left + 28)) "$bottom" ||
        fail "the \"show tips\" box did not change"
    settled_grab unchecked
    click_window NP_OKButton "$work/unchecked.png"
    # The first input after the first player only lets held-back tips go.
    xdotool key shift
    settled_grab main
}

# --- the campaign

# open_campaign_and_skip_scene WHAT BEFORE: from the main menu (the picture
# BEFORE) to the campaign; the due story scene plays and is skipped.
open_campaign_and_skip_scene() {
    local what=$1 before=$2
    # shellcheck disable=SC2046
    xdotool mousemove $(place_of HM_Kampagne) click 1
    park
    wait_for 60 "$probe" differs "$before" 8 || fail "the campaign button changed nothing"
    # The scene's pictures pan and fade; it is skipped as it stands.
    wait_for 30 "$probe" drawn 3 || step "the scene still moves; taken as it stands"
    "$probe" grab "$work/scene_$what.png" || fail "the screen cannot be read"
    click_window T_END_STORY_CLICK "$work/scene_$what.png"
}

# campaign_player: a new player (new_player) opens the campaign, the
# opening scene is skipped and the first level dealt ($work/level.png), and
# the program is closed. Needs the places new_player needs, HM_Kampagne and
# T_END_STORY_CLICK.
campaign_player() {
    step "a new player opens the campaign"
    start_game
    new_player
    open_campaign_and_skip_scene opening "$work/main.png"
    settled_shot "$work/level.png"
    stop_game
}

# first_chapter_player: a campaign_player whose profile is then given the
# finished first chapter, as playing its levels would, and the program
# started again to the main menu (a settled $work/main2.png). Needs the
# places of campaign_player and SM_Weiter.
first_chapter_player() {
    campaign_player

    step "the player has finished the first chapter"
    add_unlock KAPITEL_0_FINISHED
    start_game
    settled_shot "$work/start2.png"
    click_window SM_Weiter "$work/start2.png"
    settled_shot "$work/main2.png"
}

# leave_level_for_map LEVEL PAUSE MAP: from a dealt campaign level (the
# picture LEVEL) through the pause menu (saved as PAUSE) to the map, saved
# settled as MAP. Needs the place of P_ENDE.
leave_level_for_map() {
    local level=$1 pause=$2 map=$3 cx cy left top right bottom
    xdotool key Escape
    wait_for 60 "$probe" differs "$level" 8 || fail "Escape did not pause the level"
    # The level's short rules may go first; the pause menu's dimming layer
    # and buttons fade in after: its button's teal is waited for.
    read -r cx cy left top right bottom <<<"$(rect_of P_ENDE)"
    wait_for 60 "$probe" screen $((left + 20)) $((top + 13)) 337680 30 || fail "Escape did not open the pause menu"
    settled_shot "$pause" "the pause menu"
    click_window P_ENDE "$pause"
    settled_shot "$map" "the map"
}

# meet_campaign_minigame UNLOCK NUMBER WHICH: a new player opens the campaign
# (the opening scene skipped) and the program is closed; the profile is given
# the won level UNLOCK, as playing it would. Then, up to sixteen times from
# that profile: the campaign opens with the level's scene, skipping it starts
# MINIGAME_NUMBER behind its help, and the help's OK button (at the middle
# of the screen less 145, plus 158) is clicked. The game draws one of the
# slot's alternatives per start: WHICH SHOT names the kind the settled screen
# SHOT shows, "other" for one the run does not play, and such a start is
# closed. Ends with the kind in $got, the game's screen in $work/game.png.
meet_campaign_minigame() {
    local unlock=$1 number=$2 which=$3 saved="$work/saved_user" attempt
    local mx=$((width / 2 - 145)) my=$((height / 2 + 158))
    campaign_player

    step "the player has won the level before MINIGAME_$number"
    add_unlock "$unlock"
    cp -a "$user_dir" "$saved"
    got=other
    for attempt in $(seq 1 16); do
        rm -rf "$user_dir"
        cp -a "$saved" "$user_dir"
        step "start $attempt: the campaign opens with the level's scene; skipping it starts the mini-game"
        start_game
        settled_shot "$work/start2.png"
        click_window SM_Weiter "$work/start2.png"
        settled_shot "$work/main2.png"
        open_campaign_and_skip_scene "level_$attempt" "$work/main2.png"
        grep -q "There is no mini-game" "$log" && fail "the data have no mini-game MINIGAME_$number"
        settled_shot "$work/help.png"
        click_at "$mx" "$my"
        wait_for 60 "$probe" changed "$work/help.png" $((mx - 200)) $((my - 200)) $((mx + 200)) $((my + 200)) ||
            fail "clicking the help's OK button at $mx,$my changed nothing there"
        settled_shot "$work/game.png"
        got=$("$which" "$work/game.png")
        [ "$got" != other ] && break
        step "this start drew another alternative; the program is closed and started again"
        stop_game
    done
    [ "$got" != other ] || fail "sixteen starts never drew the kind this run plays"
    step "this start plays the $got"
}

# A picture the build generated ($gendata/PATH.png).
art() {
    local file="$gendata/$1.png"
    [ -f "$file" ] || fail "no picture $file"
    echo "$file"
}

# differs_from_german SHOT WHAT: the screen shows other words than the
# German picture SHOT: text is thin, so every pixel is compared (the
# pointer's corner left out) and a few hundred must differ.
differs_from_german() {
    local shot=$1 what=$2 size count
    size=$("$probe" pngsize "$shot") || fail "the German $what cannot be read"
    # shellcheck disable=SC2086
    count=$("$probe" changed "$shot" 40 40 $size | grep -o '^[0-9]*')
    [ "${count:-0}" -ge 300 ] || fail "the English $what looks like the German one (${count:-no} pixels differ)"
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
