#!/usr/bin/env bash
# A player's first start on a real X display (Xvfb), driven by xdotool as a
# player drives it: the loading bar advances, the start menu appears, clicks
# and typing create the first profile and reach the main menu, F7 writes a
# screenshot of the window, and closing the window ends the program cleanly
# with its configuration and the new profile written. The screens are
# checked against the colours of the windows they show. The game is killed
# when a step runs out of time; nothing is left running.
#
#   first_start.sh GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE
set -uo pipefail

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
e2e_arguments -- "$@"
e2e_prepare ostrel_e2e
cp -r "$run_source/branding" "$run/branding"
# The name the player gives the first profile.
player="Erika"
e2e_start_xvfb 1280x1024

# Where the data lays the windows out on this screen; the first start runs
# full screen at the display's only mode.
size=$(xdotool getdisplaygeometry | tr ' ' x)
screen_h=${size#*x}
e2e_places LS_SplashProgress SM_Weiter SM_Titel \
    NP_Panel NP_ProfilName_LABEL NP_OKButton HM_Panel HM_FreiesSpiel T_Weiter T_HELP_SCROLL \
    T_SOLITAIREHELP_SCROLL

# Sets cx cy (the centre) and left top right bottom of a window by name.
window_at() {
    read -r cx cy left top right bottom <<<"$(rect_of "$1")"
}

# A pixel of a grabbed screen, at X Y, against an expected colour; says what
# differs in $mismatch.
mismatch=""
expect_colour() {
    local picture=$1 x=$2 y=$3 colour=$4 tolerance=$5 what=$6 found
    found=$("$probe" png "$picture" "$x" "$y" "$colour" "$tolerance") && return 0
    mismatch="$what: at $x,$y of $(basename "$picture") the colour is ${found:-unreadable}, not about $colour"
    return 1
}

# Grabs the screen into FILE until CHECK (a function given the file) passes;
# the game draws slowly on a loaded machine, so a screen may still be
# blending in at the first look.
screen_shows() {
    local check=$1 file=$2 deadline=$((SECONDS + 90))
    until "$probe" grab "$file" && "$check" "$file"; do
        [ $SECONDS -ge $deadline ] && fail "$mismatch"
        sleep 0.5
    done
}

# The colours of the known screens, at points of their windows: the felt
# behind every menu, the gold title plates, the teal buttons and panels.
felt=1F6B3A
check_start_menu() {
    expect_colour "$1" 40 "$((screen_h / 2))" $felt 12 "the felt of the start menu" &&
        window_at SM_Titel &&
        expect_colour "$1" $((left + 30)) $((top + 22)) E0C57D 40 "the title plate of the start menu" &&
        window_at SM_Weiter &&
        expect_colour "$1" $((left + 20)) $((top + 13)) 397D86 40 "the start menu's button"
}
check_new_profile() {
    expect_colour "$1" 40 "$((screen_h / 2))" $felt 12 "the felt behind the new-profile dialog" &&
        window_at NP_Panel &&
        expect_colour "$1" $((left + 34)) $((bottom - 50)) 133036 30 "the new-profile dialog's panel"
}
check_main_menu() {
    expect_colour "$1" 40 "$((screen_h / 2))" $felt 12 "the felt of the main menu" &&
        window_at HM_Panel &&
        expect_colour "$1" $((left + 34)) $((bottom - 40)) 122E34 30 "the main menu's panel" &&
        window_at HM_FreiesSpiel &&
        expect_colour "$1" $((left + 20)) "$cy" 1E5962 40 "the main menu's first button"
}
# The tutorial menu over the main menu explains the tips in two texts;
# neither may be empty (a plain panel shows a handful of colours, text
# dozens).
check_tip() {
    local box count
    for box in T_HELP_SCROLL T_SOLITAIREHELP_SCROLL; do
        window_at $box
        count=$("$probe" busy "$1" "$left" "$top" "$right" "$bottom" 24) || {
            mismatch="the tutorial menu's $box shows no text ($count)"
            return 1
        }
    done
}

step "the game starts on $DISPLAY"
# The bar of the loading screen is watched from before the start: each new
# filled share it shows is one line.
window_at LS_SplashProgress
"$probe" bar "$left" "$top" "$right" "$bottom" 600 >"$work/bar.txt" &
watch_pid=$!
e2e_start_game

step "the loading bar advanced"
kill -TERM "$watch_pid" 2>/dev/null
wait "$watch_pid" 2>/dev/null
watch_pid=""
mapfile -t shares <"$work/bar.txt"
[ "${#shares[@]}" -ge 3 ] ||
    fail "the loading bar showed ${shares[*]:-nothing} (percent filled); it should fill step by step"
previous=-1
for share in "${shares[@]}"; do
    [ "$share" -gt "$previous" ] || fail "the loading bar went back: ${shares[*]} (percent filled)"
    previous=$share
done
[ "$previous" -ge 50 ] || fail "the loading bar stopped at $previous percent: ${shares[*]}"
echo "    filled: ${shares[*]} (percent)"

step "the start menu appears"
# Once the data is loaded the first menu stands on the screen: a settled
# picture of several colours (the splash pictures are over by then).
wait_for 120 "$probe" drawn 3 || fail "no settled menu screen: $("$probe" drawn 3)"
screen_shows check_start_menu "$work/start.png"

step "a click on the start menu opens the new-profile dialog"
click_window SM_Weiter "$work/start.png" 4
screen_shows check_new_profile "$work/newprofile.png"

step "the player types a name and creates the first profile"
# The first press in the dialog lets the held-back tutorials through; the
# name field takes the typed letters.
window_at NP_ProfilName_LABEL
click_at "$cx" "$cy"
settled_shot "$work/field.png" "after clicking the name field"
xdotool type --delay 120 "$player"
# The pointer stays off the field's text, which is all that changes.
wait_for 120 "$probe" changed "$work/field.png" "$left" "$top" "$cx" "$bottom" ||
    fail "typing the name changed nothing in the name field"
wait_for 60 "$probe" drawn 3 || fail "no settled screen after typing the name"
"$probe" grab "$work/named.png" || fail "the screen cannot be read"
click_window NP_OKButton "$work/named.png" 4

step "the first tip comes up over the main menu, with its text"
screen_shows check_tip "$work/tip.png"

step "a click on its button leads to the main menu's own tip, Escape to the main menu"
click_window T_Weiter "$work/tip.png" 4
"$probe" grab "$work/maintip.png" || fail "the screen cannot be read"
xdotool key Escape
wait_for 60 "$probe" differs "$work/maintip.png" 4 || fail "Escape left the main menu's tip standing"
screen_shows check_main_menu "$work/main.png"

step "F7 writes a screenshot of the window"
xdotool key F7
shot="$run/Screenshot_0.png"
wait_for 30 test -s "$shot" || fail "F7 wrote no screenshot into $run"
window_size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: *//p' | tr x ' ')
shot_size=$("$probe" pngsize "$shot") || fail "the screenshot $shot is no readable PNG picture"
[ "$shot_size" = "$window_size" ] || fail "the screenshot is $shot_size, the window $window_size"
"$probe" same "$shot" 24 || fail "the screenshot does not show what the window shows"
check_main_menu "$shot" || fail "the screenshot: $mismatch"

step "closing the window ends the program cleanly"
stop_game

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
grep -q -- "$player" <<<"$text" || fail "the profile file has no profile named $player"

echo "PASS"
