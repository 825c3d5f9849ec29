#!/usr/bin/env bash
# Makes the README's screenshot with the game's own screenshot key: the real
# program on an Xvfb display at 1024 x 768, a first player without tips, free
# play, Klondike dealt from the seed 4711, F7, and the picture it wrote copied
# to docs/screenshot.png.
#
#   bash tools/readme-shot.sh [BUILD_DIR]
#
# BUILD_DIR is a configured build with the tests on (build-test, as the test
# command leaves it, unless given); the program and the two probes are built
# there first.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build-test}" 2>/dev/null && pwd) || {
    echo "no build folder ${1:-$top/build-test}: run tools/test.sh first, or name a configured build" >&2
    exit 2
}
cmake --build "$build" --target ostrel-solitaire screenprobe windowplace vexar_gob || exit 1

# shellcheck source=../tests/e2e/common.sh
source "$top/tests/e2e/common.sh"
size=1024x768
e2e_arguments -- "$build/run/ostrel-solitaire" "$build/run" "$build/tests/e2e/screenprobe" \
    "$build/tests/e2e/windowplace"
e2e_begin ostrel_readme_shot
cp -r "$run_source/branding" "$run/branding"
# A sanitizer build keeps the X libraries' own allocations to the end.
export ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy OSTREL_NO_MESSAGEBOX=1
# The pointer rests on the felt right of the cards, away from buttons and tooltips.
park_x=960
park_y=560

step "the game starts on $DISPLAY"
e2e_start_game
settled_grab start
e2e_places SM_Weiter NP_HELP_CHECKBOX_3 NP_OKButton HM_FreiesSpiel FG_StartButton

step "a first player, free play, the seed"
new_player_without_tips
click_window HM_FreiesSpiel "$work/main.png"
xdotool type --delay 120 4711
settled_grab freeplay

step "Klondike is dealt"
click_window FG_StartButton "$work/freeplay.png"
# The game's one-line rules stand over the table until the first key.
xdotool key shift
settled_grab dealt

step "F7 takes the screenshot"
park
settled "with the pointer at rest"
xdotool key F7
shot_written() { ls "$run"/Screenshot_*.png; }
wait_for 60 shot_written || fail "F7 wrote no screenshot"
shot=$(ls "$run"/Screenshot_*.png | head -n 1)
# The picture is whole once the game has renamed it into place.
wait_for 30 "$probe" pngsize "$shot" || fail "the screenshot cannot be read"
mkdir -p "$top/docs"
cp "$shot" "$top/docs/screenshot.png" || fail "cannot write docs/screenshot.png"
stop_game
echo "written: docs/screenshot.png ($("$probe" pngsize "$top/docs/screenshot.png"))"
