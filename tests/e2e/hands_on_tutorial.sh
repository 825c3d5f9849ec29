#!/usr/bin/env bash
# A new player's first free Klondike on a real X display (Xvfb), with real
# clicks: a first player is made with the tips on, the tips of the menus are
# read and closed with their button, free play deals Klondike, and the
# hands-on tutorial explains it: its first page (the stock) shows its box and
# an arrow once the screen's own tip is closed, a real click on the stock
# turns to its second page (the aces), whose box shows another text. Where
# the stock lies is asked of tableplace, which deals the same variant
# headless. The screenshots (SHOT_DIR/tutorial_*_SIZE.png) are kept.
#
#   hands_on_tutorial.sh GAME_BINARY RUN_DIR SCREENPROBE WINDOWPLACE TABLEPLACE SHOT_DIR [WIDTHxHEIGHT]
set -uo pipefail

# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
e2e_arguments tableplace shots size=1280x1024 -- "$@"
e2e_begin ostrel_e2e_tutorial

step "where the stock lies (headless)"
park_x=$((width / 2))
park_y=$((height * 880 / 1024))
mkdir -p "$work/probe" "$work/probe_xdg"
table=$(cd "$work/probe" && XDG_DATA_HOME="$work/probe_xdg" "$tableplace" "$run_source/vexar.gob" "$size" \
    KLONDIKE_1 4711 "$park_x" "$park_y" 2>"$work/tableplace.txt") ||
    fail "the table cannot be probed: $(tail -n 5 "$work/tableplace.txt")"
stock=$(grep "^STOCK " <<<"$table" | cut -d' ' -f2-)
[ -n "$stock" ] || fail "the probe named no stock"

e2e_places SM_Weiter NP_OKButton HM_FreiesSpiel FG_StartButton T_Weiter

# The tip frame shows its teal button "T_Weiter" at the bottom of the screen.
tip_shown() {
    local cx cy left top right bottom
    read -r cx cy left top right bottom <<<"$(rect_of T_Weiter)"
    "$probe" screen $((left + 20)) $((top + 13)) 337680 30
}
# Reads every tip the screen shows: each is closed with its button.
read_tips() {
    local what=$1 n=0
    while tip_shown; do
        n=$((n + 1))
        [ $n -le 8 ] || fail "the tips of $what do not end"
        settled_grab "${what}_tip$n"
        click_window T_Weiter "$work/${what}_tip$n.png"
        settled_grab "${what}_after$n"
    done
}

step "the game starts on $DISPLAY"
e2e_start_game
settled_grab start

step "a first player is made, with the tips on"
click_window SM_Weiter "$work/start.png"
settled_grab dialog
# The first input in the dialog only lets the held-back tips go.
xdotool key shift
wait_for 30 "$probe" drawn 3 || true
click_window NP_OKButton "$work/dialog.png"
xdotool key shift
settled_grab main
read_tips main
# The main menu's own tip follows the first ones; Escape closes it.
"$probe" grab "$work/main_strip.png" || fail "the screen cannot be read"
xdotool key Escape
wait_for 60 "$probe" differs "$work/main_strip.png" 4 || fail "Escape left the main menu's tip standing"
settled_grab main_read

# A page of the hands-on tutorial shows its text on a light paper box, at the
# top of the screen or, when its arrows need the top, at the bottom.
box_x=$((width / 2 - 260))
box_top_y=40
box_bottom_y=$((height - 40))
text_left=$((width / 2 - 240))
text_right=$((width / 2 + 260))
page_shown() {
    "$probe" screen "$box_x" "$box_top_y" F0E0B0 30 || "$probe" screen "$box_x" "$box_bottom_y" F0E0B0 30
}
page_shown_in() {
    "$probe" png "$1" "$box_x" "$box_top_y" F0E0B0 30 || "$probe" png "$1" "$box_x" "$box_bottom_y" F0E0B0 30
}
# The text area of the box a screenshot shows: "LEFT TOP RIGHT BOTTOM".
text_area_in() {
    if "$probe" png "$1" "$box_x" "$box_top_y" F0E0B0 30 >/dev/null; then
        echo "$text_left 30 $text_right 130"
    else
        echo "$text_left $((box_bottom_y - 90)) $text_right $((box_bottom_y + 10))"
    fi
}
# A box shows whose text differs from the one in the screenshot FILE.
other_page_shown() {
    page_shown || return 1
    "$probe" grab "$work/now.png" || return 1
    # shellcheck disable=SC2046
    "$probe" changed "$1" $(text_area_in "$work/now.png") && "$probe" changed "$1" $(text_area_in "$1")
}

step "free play deals Klondike"
click_window HM_FreiesSpiel "$work/main_read.png"
settled_grab freeplay
read_tips freeplay
# So does the free-play screen's own tip.
"$probe" grab "$work/freeplay_strip.png" || fail "the screen cannot be read"
xdotool key Escape
wait_for 60 "$probe" differs "$work/freeplay_strip.png" 4 || fail "Escape left the free-play screen's tip standing"
settled_grab freeplay_read_settled
"$probe" grab "$work/freeplay_read.png" || fail "the screen cannot be read"
click_window FG_StartButton "$work/freeplay_read.png"
settled_grab dealt
read_tips ingame
# The game's rules stand over the table until the first key sends them away.
"$probe" grab "$work/rules.png" || fail "the screen cannot be read"
xdotool key shift
wait_for 60 "$probe" differs "$work/rules.png" 4 || true
settled_grab rules_read
# The table's own tip comes first, in the same box as the tutorial's pages;
# Escape closes it, and the tutorial's first page follows on the game clock.
"$probe" grab "$work/ingame_strip.png" || fail "the screen cannot be read"
cp "$work/ingame_strip.png" "$shots/tutorial_table_tip_$size.png"
page_shown_in "$work/ingame_strip.png" || fail "the table's own tip shows no box"
xdotool key Escape
wait_for 60 "$probe" differs "$work/ingame_strip.png" 4 || fail "Escape left the table's tip standing"

step "the hands-on tutorial's first page: the stock"
wait_for 60 other_page_shown "$work/ingame_strip.png" || fail "the hands-on tutorial shows no page"
settled_grab page1
cp "$work/page1.png" "$shots/tutorial_page1_$size.png"
page_shown_in "$work/page1.png" >/dev/null || fail "the first page's box went away"
# shellcheck disable=SC2046
"$probe" dark "$work/page1.png" $(text_area_in "$work/page1.png") 100 40 >/dev/null ||
    fail "the first page's box shows no text"
# The player reads it and clicks the box, which closes it.
# shellcheck disable=SC2046
set -- $(text_area_in "$work/page1.png")
click_at $((width / 2 + 20)) $((($2 + $4) / 2))
wait_for 60 "$probe" differs "$work/page1.png" 8 || fail "a click on the box does not close the first page"
settled_grab page1_read

step "a real click on the stock turns to the second page: the aces"
# shellcheck disable=SC2086
set -- $stock
click_at "$1" "$2"
wait_for 60 "$probe" differs "$work/page1_read.png" 4 || fail "the click on the stock changed nothing"
wait_for 60 other_page_shown "$work/page1.png" || fail "the second page shows no box of its own"
settled_grab page2
cp "$work/page2.png" "$shots/tutorial_page2_$size.png"
page_shown_in "$work/page2.png" >/dev/null || fail "the second page's box went away"

step "closing the window ends the program cleanly"
stop_game
echo "PASS"
